// The time zone file lookup on the real host: home and Roamer mode, the
// ZEN_TZFILE override and every way a lookup can fail.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "host/host_seam.h"
#include "host/host_tz.h"
#include "kit/faults.h"
#include "kit/product_home.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t PATH_BUFFER = 254;  // what the tool passes

// What one lookup gave. The path is empty unless the result is HOST_TZ_LOCATED, so compare the
// result first when a path looks wrong.
struct Located {
  int result;
  std::string path;
  std::uint32_t size;
};

Located locate(int which, std::size_t size = PATH_BUFFER) {
  // One byte more than the lookup is told about; it must still hold '#' afterwards.
  std::string buffer(size + 1, '#');
  // A value no test expects, so a size the lookup did not write cannot pass for a real one.
  std::uint32_t fileSize = 0xDEADBEEF;
  const int result = hostTzFileLocate(which, buffer.data(), size, &fileSize);
  EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
  // After a failure the buffer need not hold a terminated text, so its length is measured only on
  // success.
  buffer.resize(result == HOST_TZ_LOCATED ? std::strlen(buffer.c_str()) : 0);
  return {result, buffer, fileSize};
}

// A product home with both files, ZENTRA_HOME naming it and ZEN_TZFILE unset.
class HostTzTest : public testing::Test {
 protected:
  HostTzTest()
      : env{{"ZENTRA_HOME", home.path.string()}, {"ZEN_TZFILE", std::nullopt}},
        zoneinfo(home.path.string() + "\\zencore\\zoneinfo\\") {
    // The sizes differ, 1000 bytes for the large file, 7 for custom.dat and 5 for tzsmall.dat, so
    // a reported size also tells which file was found.
    rescatProductHome(home.path, {{RESCAT_TZ_LARGE_FILE, std::string(1000, 'L')},
                                  {"zencore/zoneinfo/custom.dat", "custom!"}});
  }
  // Must stay first: env and zoneinfo are both initialised from its path.
  rescatTempDir home;
  rescatScopedEnv env;
  std::string zoneinfo;  // the path text in front of every name
};

TEST_F(HostTzTest, HomeModeGivesTheHomeAsItStands) {
  Located small = locate(HOST_TZ_SMALL);
  EXPECT_EQ(small.result, HOST_TZ_LOCATED);
  EXPECT_EQ(small.path, zoneinfo + "tzsmall.dat");
  EXPECT_EQ(small.size, 5u);
  Located large = locate(HOST_TZ_LARGE);
  EXPECT_EQ(large.result, HOST_TZ_LOCATED);
  EXPECT_EQ(large.path, zoneinfo + "tzlarge.dat");
  EXPECT_EQ(large.size, 1000u);

  // A home with a trailing separator stays as typed, separator and all.
  env.set("ZENTRA_HOME", home.path.string() + "/");
  // The lookup adds its own backslash without looking at the end of the home, hence "/\" in the
  // middle of the path.
  EXPECT_EQ(locate(HOST_TZ_SMALL).path, home.path.string() + "/\\zencore\\zoneinfo\\tzsmall.dat");
}

TEST_F(HostTzTest, ZenTzFileChoosesTheSmallFileOnly) {
  env.set("ZEN_TZFILE", "custom.dat");
  Located small = locate(HOST_TZ_SMALL);
  EXPECT_EQ(small.result, HOST_TZ_LOCATED);
  EXPECT_EQ(small.path, zoneinfo + "custom.dat");
  EXPECT_EQ(small.size, 7u);
  EXPECT_EQ(locate(HOST_TZ_LARGE).path, zoneinfo + "tzlarge.dat");

  env.set("ZEN_TZFILE", "");  // empty: as if unset
  EXPECT_EQ(locate(HOST_TZ_SMALL).path, zoneinfo + "tzsmall.dat");

  // Each of these holds a separator or is a dot name. They are refused for their form, not
  // reported as missing, and the large file is found all the same.
  for (const char* bad : {"../tzsmall.dat", "sub\\x.dat", "/etc/passwd", ".", ".."}) {
    env.set("ZEN_TZFILE", bad);
    EXPECT_EQ(locate(HOST_TZ_SMALL).result, HOST_TZ_BAD_NAME) << bad;
    EXPECT_EQ(locate(HOST_TZ_LARGE).result, HOST_TZ_LOCATED) << bad;
  }
  env.set("ZEN_TZFILE", "absent.dat");
  EXPECT_EQ(locate(HOST_TZ_SMALL).result, HOST_TZ_MISSING);
  // 255 characters, one more than a value read from the environment may have.
  env.set("ZEN_TZFILE", std::string(255, 'n'));
  EXPECT_EQ(locate(HOST_TZ_SMALL).result, HOST_TZ_TOO_LONG);
}

TEST_F(HostTzTest, FilesThatCannotServe) {
  fs::remove(home.path / "zencore/zoneinfo/tzsmall.dat");
  EXPECT_EQ(locate(HOST_TZ_SMALL).result, HOST_TZ_MISSING);
  // A directory under the right name is told apart from no entry at all.
  fs::create_directory(home.path / "zencore/zoneinfo/tzsmall.dat");
  EXPECT_EQ(locate(HOST_TZ_SMALL).result, HOST_TZ_NOT_FILE);

  // Sparse files: the size is all that counts.
  const fs::path large = home.path / "zencore/zoneinfo/tzlarge.dat";
  // The largest size that 32 bits can report; one byte more, below, is refused instead of wrapping
  // to 0.
  fs::resize_file(large, 0xFFFFFFFFULL);
  Located largest = locate(HOST_TZ_LARGE);
  EXPECT_EQ(largest.result, HOST_TZ_LOCATED);
  EXPECT_EQ(largest.size, 0xFFFFFFFFu);
  fs::resize_file(large, 0x100000000ULL);
  EXPECT_EQ(locate(HOST_TZ_LARGE).result, HOST_TZ_TOO_LARGE);
}

TEST_F(HostTzTest, AnUnreadableFileCannotServe) {
  const fs::path large = home.path / "zencore/zoneinfo/tzlarge.dat";
  fs::permissions(large, fs::perms::none);
  // Mode bits do not stop root, so the test tries a real read before it relies on them.
  if (rescatCanRead(large)) {
    GTEST_SKIP() << "permissions do not bind this user";
  }
  EXPECT_EQ(locate(HOST_TZ_LARGE).result, HOST_TZ_NOT_FILE);
}

TEST_F(HostTzTest, PathsThatDoNotFit) {
  // The length leaves out the terminator, so a buffer of this size is one byte short and length +
  // 1 is the smallest that serves.
  const std::size_t length = (zoneinfo + "tzsmall.dat").size();
  EXPECT_EQ(locate(HOST_TZ_SMALL, length).result, HOST_TZ_TOO_LONG);
  Located exact = locate(HOST_TZ_SMALL, length + 1);
  EXPECT_EQ(exact.result, HOST_TZ_LOCATED);
  EXPECT_EQ(exact.path, zoneinfo + "tzsmall.dat");

  // The environment buffer holds 254 characters and the terminator.
  env.set("ZENTRA_HOME", "/" + std::string(253, 'h'));
  EXPECT_EQ(locate(HOST_TZ_SMALL, 400).result, HOST_TZ_MISSING);
  EXPECT_EQ(locate(HOST_TZ_SMALL).result, HOST_TZ_TOO_LONG);
  // At 255 characters the home itself is too long, so even the 400-byte buffer, which could take
  // the whole path, does not help.
  env.set("ZENTRA_HOME", "/" + std::string(254, 'h'));
  EXPECT_EQ(locate(HOST_TZ_SMALL, 400).result, HOST_TZ_TOO_LONG);
}

TEST_F(HostTzTest, BadSelectorsAndArguments) {
  for (int which : {0, 3, -1}) {
    EXPECT_EQ(locate(which).result, HOST_TZ_BAD_SELECTOR) << which;
  }
  std::uint32_t size = 0;
  char buffer[PATH_BUFFER];
  // Called directly, because locate always passes valid pointers. A null argument shares the
  // result of a bad selector.
  EXPECT_EQ(hostTzFileLocate(HOST_TZ_SMALL, nullptr, PATH_BUFFER, &size), HOST_TZ_BAD_SELECTOR);
  EXPECT_EQ(hostTzFileLocate(HOST_TZ_SMALL, buffer, PATH_BUFFER, nullptr), HOST_TZ_BAD_SELECTOR);
}

// Roamer mode looks beside the running program: this test binary.  The file
// gets a name of its own, so nothing else that looks there is disturbed.
TEST(HostTz, RoamerModeLooksBesideTheProgram) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    GTEST_SKIP() << "the program's path cannot be seen here";
  }
  const fs::path dir = program.parent_path() / "zencore" / "zoneinfo";
  const std::string name = "tz-roamer-" + std::to_string(std::random_device()()) + ".dat";
  // Set up before anything is created, so it also tidies up when the test skips halfway. The
  // error_code overloads keep the destructor from throwing.
  struct Cleanup {
    ~Cleanup() {
      std::error_code ignored;
      fs::remove(file, ignored);
      fs::remove(file.parent_path(), ignored);  // only when empty
      fs::remove(file.parent_path().parent_path(), ignored);
    }
    fs::path file;
  } cleanup{dir / name};
  fs::create_directories(dir, error);
  // The stream is a temporary, closed when the condition has been evaluated, so the four bytes are
  // in the file before the lookup asks for its size.
  if (error || !(std::ofstream(dir / name) << "roam")) {
    GTEST_SKIP() << "cannot write beside the program " << program;
  }

  const std::string expected = program.parent_path().string() + "\\zencore\\zoneinfo\\" + name;
  // An empty ZENTRA_HOME and an unset one must both lead to Roamer mode.
  for (const std::optional<std::string>& home :
       {std::optional<std::string>(""), std::optional<std::string>()}) {
    // ZEN_TZFILE carries the random name to the lookup, which is why the small file is the one
    // asked for.
    rescatScopedEnv env{{"ZENTRA_HOME", home}, {"ZEN_TZFILE", name}};
    // The program may lie deep in a build tree, so the buffer is far larger than the tool's.
    Located small = locate(HOST_TZ_SMALL, 4096);
    EXPECT_EQ(small.result, HOST_TZ_LOCATED);
    EXPECT_EQ(small.path, expected);
    EXPECT_EQ(small.size, 4u);
  }
}

TEST(HostTz, SeamPlansTheAnswer) {
  hostSeam seam;
  hostFault located{hostCall::tzFileLocate};
  located.text_hostFault = "/home\\zencore\\zoneinfo\\tzsmall.dat";
  located.size_hostFault = 42;
  // Neither text nor result is set, so call 2 gets the default failure, HOST_TZ_MISSING; the third
  // fault names its own result.
  hostFault failed{hostCall::tzFileLocate, 2};
  hostFault planned{hostCall::tzFileLocate, 3};
  planned.result_hostFault = HOST_TZ_NO_HOME;
  seam.faults_hostSeam = {located, failed, planned};
  hostSeamScope scope(seam);

  // Ten bytes take nine characters and the terminator. A planned path is shortened and still
  // counts as located, where a real one would be HOST_TZ_TOO_LONG.
  Located first = locate(HOST_TZ_SMALL, 10);
  EXPECT_EQ(first.result, HOST_TZ_LOCATED);
  EXPECT_EQ(first.path, "/home\\zen");  // cut to fit
  EXPECT_EQ(first.size, 42u);
  EXPECT_EQ(locate(HOST_TZ_LARGE).result, HOST_TZ_MISSING);
  EXPECT_EQ(locate(HOST_TZ_LARGE).result, HOST_TZ_NO_HOME);
  EXPECT_EQ(rescatCalls(seam, hostCall::tzFileLocate), 3);
}

// The built program finds the files through the same lookup.
TEST_F(HostTzTest, TheToolCatalogsTheLocatedFiles) {
  // The tool runs in an empty directory, so the files it lists cannot come from there.
  rescatTempDir work;
  const rescatRunResult run =
      rescatRunBinary({"-d", "zencore\\zoneinfo\\*.dat", ".dat"}, work.path,
                      {{"ZENTRA_HOME", home.path.string()}, {"ZEN_TZFILE", "custom.dat"}});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::size_t custom = run.out.find("zencore\\zoneinfo\\custom.dat");
  const std::size_t large = run.out.find("zencore\\zoneinfo\\tzlarge.dat");
  EXPECT_NE(custom, std::string::npos) << run.out;
  EXPECT_NE(large, std::string::npos) << run.out;
  EXPECT_LT(custom, large) << run.out;
  // tzsmall.dat still lies in the home, so a plain listing of that directory would show it; its
  // absence proves that the override took its place.
  EXPECT_EQ(run.out.find("tzsmall.dat"), std::string::npos) << run.out;
}

}  // namespace
