// Names as Windows reads them.  Win32 drops the points and spaces at the
// end of a name and takes CON, NUL, COM1 and the rest for devices, whatever
// follows them up to the first point, spaces included: the walk refuses
// such a name on Windows, with a message that says so, where it would
// otherwise be listed and then fail to open, or open a device.  Names are
// UTF-8 on Windows as on POSIX (the programs' manifest sets the code page),
// so one tree gives one image on both, and no name becomes '?'.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_names.h"
#include "kit/files.h"
#include "kit/library_bytes.h"
#include "kit/product_home.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

TEST(WindowsNamesTest, TellsANameAsWin32ReadsIt) {
  const struct {
    const char* name;
    hostWindowsName is;
  } cases[] = {
      {"CON.msb", hostWindowsName::device},
      {"nul .msb", hostWindowsName::device},  // the spaces before the point are dropped
      {"CON .msb", hostWindowsName::device},
      {"COM1 .msb", hostWindowsName::device},
      {"aux   .x.msb", hostWindowsName::device},
      {"lpt\xc2\xb9.msb", hostWindowsName::device},
      {"Clock$", hostWindowsName::device},
      {"con x.msb", hostWindowsName::fine},  // a space inside the stem is kept
      {"console.msb", hostWindowsName::fine},
      {"COM0.msb", hostWindowsName::fine},
      {"a.", hostWindowsName::pointOrSpace},
      {"a ", hostWindowsName::pointOrSpace},
      {"nul .", hostWindowsName::pointOrSpace},
      {"a?.msb", hostWindowsName::badByte},
      {"a:b.msb", hostWindowsName::badByte},
      {"\xe6\x97\xa5\xe6\x9c\xac.msb", hostWindowsName::fine},
      {"\xc3\x89.msb", hostWindowsName::fine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hostWindowsNameOf(c.name), c.is);
  }
}

// Writes bytes to dir/relative by the name exactly, also one that Win32
// would change: on Windows through a \\?\ path, which it takes as it is.
// The path written, which the test removes by the same spelling: the
// temporary directory's own clean-up reads names as Win32 does.
fs::path writeExactly(const rescatTempDir& dir, const std::string& relative,
                      const std::string& bytes) {
  fs::path path =
      fs::absolute(dir.path) / fs::path(std::u8string(relative.begin(), relative.end()));
  fs::create_directories(path.parent_path());
#ifdef _WIN32
  path = fs::path(L"\\\\?\\" + path.make_preferred().wstring());
#endif
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Every build mode refuses, on Windows, a name Windows cannot open, and
// says why; elsewhere the name is a name like any other.
TEST(WindowsNamesTest, ANameWindowsCannotOpenIsRefusedByEveryBuildMode) {
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"a.", "ends with a point or a space, which Win32 drops"},
      {"a ", "ends with a point or a space, which Win32 drops"},
      {"CON.msb", "is one that Win32 takes for a device"},
      {"nul .msb", "is one that Win32 takes for a device"},
      {"aux   .x.msb", "is one that Win32 takes for a device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const rescatTempDir dir;
    rescatProductHome(dir.path);
    const fs::path written = writeExactly(dir, std::string("m/") + c.name, "x");
    const std::vector<std::pair<std::string, std::string>> env = {
        {"ZENTRA_HOME", dir.path.string()}};
    const std::string said = std::string("Error: The file name m\\") + c.name + " " + c.why +
                             ", so Windows cannot open the file by its name; rename the file\n";
    const rescatRunResult listed = rescatRunBinary({"-d", "m\\*"}, dir.path, env);
    const rescatRunResult created = rescatRunBinary({"-c", "m\\*"}, dir.path, env);
    const fs::path library = dir.write("lib.so", "not stored into");
    const rescatRunResult stored = rescatRunBinary({"-s", "lib.so", "m\\*"}, dir.path, env);
    if (HOST_WINDOWS_NAMES) {
      EXPECT_EQ(listed.status, 1);
      EXPECT_NE(listed.out.find(said), std::string::npos) << listed.out;
      EXPECT_EQ(created.status, 1);
      EXPECT_EQ(created.out, "");
      EXPECT_NE(created.err.find(said), std::string::npos) << created.err;
      EXPECT_EQ(stored.status, 1);
      EXPECT_NE(stored.out.find(said), std::string::npos) << stored.out;
    } else {
      EXPECT_EQ(listed.status, 0) << listed.out;
      EXPECT_NE(listed.out.find(std::string("m\\") + c.name), std::string::npos) << listed.out;
      EXPECT_EQ(created.status, 0) << created.err;
    }
    EXPECT_EQ(rescatReadFile(library), "not stored into");
    EXPECT_TRUE(fs::remove(written));
  }
}

// Names outside ASCII (outside the ANSI code page too) are listed, measured
// and stored as their UTF-8 bytes, the image byte for byte the one a POSIX
// system stores from the same tree.
TEST(WindowsNamesTest, NamesAreStoredAsTheirUtf8BytesOnEveryPlatform) {
  const rescatTempDir dir;
  rescatProductHome(dir.path);
  const std::vector<rescatImageFile> files = {
      {"m\\\xc3\x89.msb", "capital e acute"},        // É, in Windows-1252 too
      {"m\\\xe6\x97\xa5\xe6\x9c\xac.msb", "nihon"},  // 日本, in no single-byte page
  };
  writeExactly(dir, "m/\xc3\x89.msb", files[0].bytes);
  writeExactly(dir, "m/\xe6\x97\xa5\xe6\x9c\xac.msb", files[1].bytes);
  const std::vector<std::pair<std::string, std::string>> env = {{"ZENTRA_HOME", dir.path.string()}};

  const rescatRunResult listed = rescatRunBinary({"-d", "m\\*"}, dir.path, env);
  EXPECT_EQ(listed.status, 0) << listed.out;
  for (const rescatImageFile& file : files) {
    EXPECT_NE(listed.out.find(file.name), std::string::npos) << listed.out;
  }
  EXPECT_EQ(listed.out.find('?'), std::string::npos) << listed.out;
  const rescatRunResult created = rescatRunBinary({"-c", "m\\*"}, dir.path, env);
  EXPECT_EQ(created.status, 0) << created.err;

  const std::string fresh = rescatLibraryFile(rescatShapeFor(files));
  dir.write("lib.so", fresh);
  const rescatRunResult stored = rescatRunBinary({"-s", "lib.so", "m\\*"}, dir.path, env);
  EXPECT_EQ(stored.status, 0) << stored.out;
  EXPECT_EQ(rescatReadFile(dir.path / "lib.so"),
            rescatStoredLibrary(fresh, RESCAT_ARRAY_AT, files));
}

}  // namespace
