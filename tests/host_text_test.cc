// The host's text helpers: the search for a pattern in the first bytes of a
// text, the comparison that folds A-Z and nothing else, and the split of a
// path into parts of HOST_PATH_PART bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_seam.h"
#include "host/host_text.h"
#include "kit/faults.h"
#include "kit/text.h"

namespace {

using namespace std::string_literals;

struct findCase {
  const char* name;
  std::string text;
  std::size_t length;  // of text, searched
  std::string pattern;
  int position;  // -1: none
};

TEST(HostText, StrFindGivesTheFirstMatchWithinTheLength) {
  const findCase cases[] = {
      {"at the start", "a.msb", 5, "a", 0},
      {"in the middle", "name.msb", 8, ".", 4},
      {"the first of two", "a.b.c", 5, ".", 1},
      {"at the very end", "abc.", 4, ".", 3},
      {"a pattern that ends the text", "readme.msb", 10, ".msb", 6},
      {"after a partial match", "aaab", 4, "aab", 1},
      {"the whole text", "same", 4, "same", 0},
      {"an empty pattern", "abc", 3, "", 0},
      {"an empty pattern in an empty text", "", 0, "", 0},
      {"none", "abc", 3, "x", -1},
      {"case counts", "ABC", 3, "b", -1},
      {"a pattern longer than the text", "ab", 2, "abc", -1},
      {"an empty text", "", 0, "a", -1},
      // The length ends the text, not a NUL; a match past it, or one it
      // cuts, is none.
      {"a NUL inside the text", "a\0b.c"s, 5, ".", 3},
      {"a pattern holding a NUL", "x\0y\0z"s, 5, "\0z"s, 3},
      {"a match past the length", "abc.def", 3, ".", -1},
      {"a match the length cuts", "abc.def", 6, "def", -1},
      {"a match that ends at the length", "abc.def", 7, "def", 4},
  };
  for (const findCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hostStrFind(c.text.data(), c.length, c.pattern.data(), c.pattern.size()), c.position);
  }
}

struct compareCase {
  std::string a;
  std::string b;
  std::size_t count;
  int sign;  // of the result for a against b
};

TEST(HostText, MemCaseCompareFoldsOnlyCapitalsAToZ) {
  const compareCase cases[] = {
      {"abc", "abc", 3, 0},
      {"Data\\A.MSB", "data\\a.msb", 10, 0},
      {"AZ", "az", 2, 0},
      {"a", "b", 0, 0},       // no bytes, no difference
      {"abX", "abY", 2, 0},   // only count bytes count
      {"abZ", "ACa", 3, -1},  // the first difference decides, after folding
      {"a", "B", 1, -1},
      {"Z", "a", 1, 1},
      {"A", "_", 1, 1},  // 'A' counts as 'a' (0x61), after '_' (0x5F)
      // The neighbours of A-Z and a-z are no pairs.
      {"@", "`", 1, -1},
      {"[", "{", 1, -1},
      // Bytes from 0x80 on are not folded, whatever the locale, and are
      // not negative.
      {"\xC4", "\xE4", 1, -1},
      {"\x80", "z", 1, 1},
      {"a\0b"s, "A\0c"s, 3, -1},  // a NUL is a byte like any other
  };
  for (const compareCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " against " + testing::PrintToString(c.b));
    ASSERT_GE(c.a.size(), c.count);
    ASSERT_GE(c.b.size(), c.count);
    EXPECT_EQ(rescatSign(hostMemCaseCompare(c.a.data(), c.b.data(), c.count)), c.sign);
    EXPECT_EQ(rescatSign(hostMemCaseCompare(c.b.data(), c.a.data(), c.count)), -c.sign);
  }
}

// The four parts of a split path.
struct pathParts {
  std::string base;
  std::string directory;
  std::string extension;
  std::string volume;
};

// hostPathSplit into buffers of HOST_PATH_PART bytes; a byte written past
// one, or a part left unterminated, fails the test.
pathParts split(const std::string& path) {
  constexpr std::size_t GUARD = 8;
  std::array<std::array<char, HOST_PATH_PART + GUARD>, 4> parts;
  for (auto& part : parts) {
    part.fill('#');
  }
  hostPathSplit(parts[0].data(), parts[1].data(), parts[2].data(), parts[3].data(), path.c_str());
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const char* part = parts[i].data();
    EXPECT_EQ(std::string(part + HOST_PATH_PART, GUARD), std::string(GUARD, '#'))
        << "part " << i << " written past its buffer";
    const void* end = std::memchr(part, '\0', HOST_PATH_PART);
    EXPECT_NE(end, nullptr) << "part " << i << " not terminated";
    texts[i] = end != nullptr ? std::string(part, static_cast<const char*>(end)) : "";
  }
  return {texts[0], texts[1], texts[2], texts[3]};
}

struct splitCase {
  std::string path;
  pathParts parts;  // base, directory, extension, volume
};

TEST(HostText, PathSplitGivesNameDirectoryExtensionAndVolume) {
  const std::string longest(HOST_PATH_PART - 1, 'n');
  const std::string tooLong(300, 'n');
  const splitCase cases[] = {
      {"a.msb", {"a", "", "msb", ""}},
      {"data\\mesg\\a.msb", {"a", "data\\mesg", "msb", ""}},
      {"data/mesg\\a.msb", {"a", "data/mesg", "msb", ""}},
      {"/opt/zt/zencore/zoneinfo/tzsmall.dat", {"tzsmall", "/opt/zt/zencore/zoneinfo", "dat", ""}},
      // The last point opens the extension, unless it opens the name.
      {"tz.v2.dat", {"tz.v2", "", "dat", ""}},
      {"d\\.hidden", {".hidden", "d", "", ""}},
      {"name.", {"name", "", "", ""}},
      {"a.b\\readme", {"readme", "a.b", "", ""}},
      // The separator in front of the name goes, but the root keeps its own.
      {"zencore\\zoneinfo\\", {"", "zencore\\zoneinfo", "", ""}},
      {"\\tz.dat", {"tz", "\\", "dat", ""}},
      // A volume is a letter's two bytes at the start.
      {"C:\\zt\\tz.dat", {"tz", "\\zt", "dat", "C:"}},
      {"C:tz.dat", {"tz", "", "dat", "C:"}},
      {"ab:c.dat", {"ab:c", "", "dat", ""}},
      {"", {"", "", "", ""}},
      // Each part is cut to its buffer: 254 bytes and the terminator.
      {longest + ".dat", {longest, "", "dat", ""}},
      {tooLong + ".dat", {longest, "", "dat", ""}},
      {tooLong + "\\a.dat", {"a", longest, "dat", ""}},
      {"a." + tooLong, {"a", "", longest, ""}},
  };
  for (const splitCase& c : cases) {
    SCOPED_TRACE(c.path);
    const pathParts parts = split(c.path);
    EXPECT_EQ(parts.base, c.parts.base);
    EXPECT_EQ(parts.directory, c.parts.directory);
    EXPECT_EQ(parts.extension, c.parts.extension);
    EXPECT_EQ(parts.volume, c.parts.volume);
  }
}

// A split has no failure: a seam counts it, and a fault planned for it
// changes nothing.
TEST(HostText, PathSplitIsOnlyCountedByASeam) {
  hostSeam seam;
  seam.faults_hostSeam = {hostSeamFault(hostCall::pathSplit, 1, 0)};
  pathParts parts;
  {
    hostSeamScope scope(seam);
    parts = split("d\\a.msb");
  }
  EXPECT_EQ(parts.base, "a");
  EXPECT_EQ(parts.directory, "d");
  EXPECT_EQ(parts.extension, "msb");
  EXPECT_EQ(rescatCalls(seam, hostCall::pathSplit), 1);
  EXPECT_EQ(seam.log_hostSeam, std::vector<hostCall>{hostCall::pathSplit});
}

}  // namespace
