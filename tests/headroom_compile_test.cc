// Headroom on a real library: `rescat -c` with RESCAT_HEADROOM, the source
// compiled, then a file that grows, shrinks or is renamed stored by
// `rescat -s` alone; the library as a fresh build with the same reservation
// gives it, and served as the client finds its files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/layout.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"
#include "support/c_build.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

// In image order (see store_compile_test.cc for the order's rules).
const std::vector<rescatTreeFile> TREE = {
    {"data\\a.msb", "data/a.msb", "hello"},
    {"data\\big.msb", "data/big.msb", rescatPatterned(5000, 1)},
    {"data\\Zed.msb", "data/Zed.msb", "Zed...."},
    {"zencore\\zoneinfo\\tzlarge.dat", "zencore/zoneinfo/tzlarge.dat", std::string(40, 'L')},
    {"zencore\\zoneinfo\\tzsmall.dat", "zencore/zoneinfo/tzsmall.dat", "small zone"},
};
constexpr std::string_view DIRECTORY_LIST = "data\\*.msb zencore/zoneinfo";
constexpr std::string_view EXTENSIONS = ".msb .dat";

using envList = std::vector<std::pair<std::string, std::string>>;

rescatRunResult runIn(const rescatTempDir& home, std::vector<std::string> args,
                      const std::string& headroom) {
  args.push_back(std::string(DIRECTORY_LIST));
  args.push_back(std::string(EXTENSIONS));
  envList env = {{"ZENTRA_HOME", home.path.string()}};
  if (!headroom.empty()) {
    env.emplace_back("RESCAT_HEADROOM", headroom);
  }
  return rescatRunBinary(args, home.path, env);
}

// The library that `rescat -c` with headroom, the compiler and `rescat -s`
// make for the tree in home, built in dir (the same directory for every
// build, so that only the source can differ).  Check HasFailure() after.
std::string buildAndStore(const rescatTempDir& home, const rescatTempDir& dir,
                          const std::string& headroom, std::string* source = nullptr) {
  const rescatRunResult generated = runIn(home, {"-c"}, headroom);
  EXPECT_EQ(generated.status, 0) << generated.err;
  if (source != nullptr) {
    *source = generated.out;
  }
  const fs::path library = rescatCompileLibrary(dir, RESCAT_C_COMPILER, "", generated.out);
  const rescatRunResult stored = runIn(home, {"-s", library.string()}, headroom);
  EXPECT_EQ(stored.status, 0) << stored.out;
  return rescatReadFile(library);
}

// The loader finds every file of files (image order) with its bytes.
void expectServed(const fs::path& library, const std::vector<rescatTreeFile>& files) {
  ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  std::vector<std::string> names;
  std::string expected =
      "init=0 files=" + std::to_string(files.size()) + " small=tzsmall.dat large=tzlarge.dat\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    names.push_back(files[i].name);
    expected += "file " + std::to_string(i) + ": " + files[i].name + "\n";
  }
  for (const rescatTreeFile& file : files) {
    const std::string answer =
        ": " + std::to_string(file.bytes.size()) + " " + rescatHexBytes(file.bytes) + "\n";
    expected += file.name + answer + rescatAsciiUpper(file.name) + answer +
                rescatAsciiLower(file.name) + answer;
  }
  const rescatShellResult loaded = rescatRunLoader(library, "vtxei", names);
  EXPECT_EQ(loaded.status, 0) << loaded.output;
  EXPECT_TRUE(rescatSameBytes(loaded.output, expected));
}

// A change to TREE that keeps its number of files.
struct changeCase {
  std::string what;
  std::vector<rescatTreeFile> files;  // the tree after it, in image order
};

std::vector<changeCase> changes() {
  std::vector<changeCase> cases;
  std::vector<rescatTreeFile> grown = TREE;
  grown[0].bytes += rescatPatterned(1024, 7);
  cases.push_back({"a file grown by 1 KiB", grown});
  std::vector<rescatTreeFile> shrunk = TREE;
  shrunk[1].bytes.resize(shrunk[1].bytes.size() / 2);
  cases.push_back({"a file shrunk by half", shrunk});
  std::vector<rescatTreeFile> renamed = TREE;
  renamed[2] = {"data\\Zed_with_a_longer_name.msb", "data/Zed_with_a_longer_name.msb", "Zed...."};
  cases.push_back({"a file renamed to a longer name", renamed});
  return cases;
}

TEST(HeadroomCompileTest, AChangeWithinTheHeadroomIsStoredBySAloneAsAFreshBuildStoresIt) {
  const rescatTempDir home;
  rescatWriteTree(home, TREE);
  const rescatTempDir dir;
  std::string source;
  const std::string first = buildAndStore(home, dir, "25%", &source);
  ASSERT_FALSE(HasFailure());
  const rescatMarkerHits marker = rescatMarkerIn(first);
  ASSERT_EQ(marker.count, 1);
  const std::uint32_t arrSize = rescatHeaderWord(first, marker.first, RESCAT_HDR_ARRSIZE);
  const std::uint64_t need = rescatImageBytes(rescatImageFilesOf(TREE));
  const std::uint64_t reserved = 4 * std::uint64_t{arrSize};
  const std::uint64_t headroom = rescatRoundUp8((need * 25 + 99) / 100);
  ASSERT_EQ(reserved, need + headroom);
  EXPECT_NE(source.find("/* totalBytes = " + std::to_string(reserved) + ": " +
                        std::to_string(need) + " for the files, " + std::to_string(headroom) +
                        " headroom (RESCAT_HEADROOM=25%) */"),
            std::string::npos);

  for (const changeCase& c : changes()) {
    SCOPED_TRACE(c.what);
    const rescatTempDir changed;
    rescatWriteTree(changed, c.files);
    const fs::path library = dir.write("libkept.so", first);
    const rescatRunResult stored = runIn(changed, {"-s", library.string()}, "25%");
    ASSERT_EQ(stored.status, 0) << stored.out;
    const std::uint64_t total = rescatImageBytes(rescatImageFilesOf(c.files));
    std::string report;
    for (const rescatTreeFile& file : c.files) {
      report += "\"" + file.name + "\", size = " + std::to_string(file.bytes.size()) + "\n";
    }
    report += "totalBytes = " + std::to_string(total) + ", arrSize = " + std::to_string(total / 4) +
              " File=5\ntotalBytes rsvd = " + std::to_string(reserved) +
              ", arrSize rsvd =" + std::to_string(arrSize) +
              ", Files rsvd = 5\nheadroom = " + std::to_string(reserved - total) +
              " bytes free after the files, " + std::to_string(total) + " of " +
              std::to_string(reserved) + " bytes used\n";
    EXPECT_EQ(stored.out, report);
    EXPECT_EQ(stored.err, "");
    const std::string kept = rescatReadFile(library);
    // The rest of the array holds zeros, whatever the first store left there.
    EXPECT_EQ(kept.substr(marker.first + total, reserved - total),
              std::string(reserved - total, '\0'));
    expectServed(library, c.files);

    // A fresh -c, compile and -s with the same reservation gives the same
    // bytes: the library is a function of the tree and the reservation.
    const std::string fresh = buildAndStore(changed, dir, std::to_string(reserved - total));
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(rescatSameBytes(kept, fresh, marker.first));
  }
}

// A tree that outgrows the reservation, or that has another number of files,
// is refused before the first write, with the hint that says which and by
// how much.
TEST(HeadroomCompileTest, ATreeThatOutgrowsTheHeadroomOrChangesTheCountIsRefused) {
  const rescatTempDir home;
  rescatWriteTree(home, TREE);
  const rescatTempDir dir;
  const std::string first = buildAndStore(home, dir, "64");
  ASSERT_FALSE(HasFailure());
  const std::uint64_t need = rescatImageBytes(rescatImageFilesOf(TREE));
  const std::uint64_t reserved = need + 64;

  std::vector<rescatTreeFile> outgrown = TREE;
  outgrown[0].bytes += std::string(200, 'x');
  const std::uint64_t outgrownNeed = rescatImageBytes(rescatImageFilesOf(outgrown));
  std::vector<rescatTreeFile> more = TREE;
  more.insert(more.begin() + 1, {"data\\b.msb", "data/b.msb", "b"});
  struct refusalCase {
    std::string what;
    std::vector<rescatTreeFile> files;
    std::string hint;
  };
  const std::vector<refusalCase> cases = {
      {"outgrown", outgrown,
       "rescat: hint: the files need " + std::to_string(outgrownNeed) + " bytes, " +
           std::to_string(outgrownNeed - reserved) + " more than the " + std::to_string(reserved) +
           " bytes the array reserves, its headroom included"},
      {"another count", more,
       "rescat: hint: the library reserves 5 records and the tree has 6 files, 1 more: headroom "
       "takes files that grow, shrink or are renamed, never another number of them"},
  };
  for (const refusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const rescatTempDir changed;
    rescatWriteTree(changed, c.files);
    const fs::path library = dir.write("libkept.so", first);
    const rescatRunResult refused = runIn(changed, {"-s", library.string()}, "64");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(c.hint), std::string::npos) << refused.err;
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(library), first)) << "the library is unchanged";
  }
}

}  // namespace
