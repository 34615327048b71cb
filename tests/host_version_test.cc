// The host's version texts, the start of its file-virtualisation layer, and
// the system description.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "host/host_seam.h"
#include "host/host_text.h"
#include "host/host_version.h"
#include "kit/faults.h"
#include "kit/scoped_env.h"

namespace {

// hostVfsInit's failure when Roamer mode has no program directory; also
// what a planned fault without a result gives.

std::string versionFromNumber(std::uint32_t v) {
  // The longest text, 255.15.255.15.255, takes 17 characters and its terminator, so 32 bytes hold
  // any number.
  char text[32];
  // The fields are 8, 4, 8, 4 and 8 bits wide from the top down: 0x02100000 gives 2 from the top
  // byte and 1 from the next four bits, so "2.1.0.0.0".
  std::snprintf(text, sizeof text, "%u.%u.%u.%u.%u", v >> 24, (v >> 20) & 0xFu, (v >> 12) & 0xFFu,
                (v >> 8) & 0xFu, v & 0xFFu);
  return text;
}

// The text is checked twice, as a literal and as derived from the number, so changing the number
// without the texts fails here.
TEST(HostVersion, TextsAgreeWithTheNumber) {
  EXPECT_EQ(hostLibVersion(), 0x01000000u);
  EXPECT_EQ(versionFromNumber(hostLibVersion()), "1.0.0.0.0");
  ASSERT_NE(hostVersionString(0), nullptr);
  EXPECT_STREQ(hostVersionString(0), "1.0.0.0.0");
  ASSERT_NE(hostVersionBanner(), nullptr);
  EXPECT_STREQ(hostVersionBanner(), "rescat host services, version 1.0.0.0.0\n");
  ASSERT_NE(hostLicenceText(), nullptr);
  EXPECT_STREQ(hostLicenceText(),
               "rescat is distributed under the MIT License (see the LICENSE file).");
  // The texts live for the whole run: callers keep the pointers.
  EXPECT_EQ(hostVersionBanner(), hostVersionBanner());
  EXPECT_EQ(hostVersionString(0), hostVersionString(0));
  // An index without a text gives null, not an empty string.
  EXPECT_EQ(hostVersionString(1), nullptr);
}

// A planned fault is keyed by the call and by its ordinal, counted from 1. For each service the
// first call gives the planned answer, the second fails, and a call with no plan goes through to
// the host's own answer.
TEST(HostVersion, SeamPlansEveryAnswer) {
  struct textCase {
    hostCall call;
    // A plain function pointer is enough because the lambdas capture nothing; they also hide that
    // hostVersionString needs an index.
    const char* (*service)();
  };
  const std::array<textCase, 3> texts = {{
      {hostCall::versionBanner, [] { return hostVersionBanner(); }},
      {hostCall::versionString, [] { return hostVersionString(0); }},
      {hostCall::licenceText, [] { return hostLicenceText(); }},
  }};
  for (const textCase& c : texts) {
    SCOPED_TRACE(hostCallName(c.call));
    hostSeam seam;
    seam.faults_hostSeam = {rescatGiving(c.call, 1, "planned"), hostSeamFault(c.call, 2)};
    // Seam and scope are made anew for each service, so ordinals 1 and 2 count from the start each
    // time. The seam is declared first and so outlives the scope that refers to it.
    hostSeamScope scope(seam);
    const char* planned = c.service();
    ASSERT_NE(planned, nullptr);
    EXPECT_STREQ(planned, "planned");
    EXPECT_EQ(c.service(), nullptr);
    EXPECT_NE(c.service(), nullptr);  // unplanned: the host's own text
    // The count takes in the third call too, though no fault was planned for it.
    EXPECT_EQ(rescatCalls(seam, c.call), 3);
  }

  // The same plan for the calls that answer with a number, where a failure has to be a value and
  // cannot be null.
  hostSeam seam;
  seam.faults_hostSeam = {
      rescatAnswering(hostCall::libVersion, 1, 0x02100000),
      hostSeamFault(hostCall::libVersion, 2),
      rescatAnswering(hostCall::vfsInit, 1, 0),
      hostSeamFault(hostCall::vfsInit, 2),
      rescatAnswering(hostCall::vfsMode, 1, 1),
      hostSeamFault(hostCall::vfsMode, 2),
  };
  hostSeamScope scope(seam);
  EXPECT_EQ(hostLibVersion(), 0x02100000u);
  EXPECT_EQ(hostLibVersion(), 0x01000000u);  // no planned result: the real number
  EXPECT_EQ(hostVfsInit(2), 0);
  EXPECT_EQ(hostVfsInit(2), HOST_VFS_NO_PROGRAM_DIRECTORY);
  EXPECT_EQ(hostVfsMode("rdbms", 1, 1), 1);
  // Without a planned result this call answers 0, which means that Roamer mode is off.
  EXPECT_EQ(hostVfsMode("rdbms", 1, 1), 0);
}

// Only an unset or empty ZENTRA_HOME means Roamer mode. A value too long to be looked up still
// counts as set, so the 300-character case must answer 0.
TEST(HostVersion, RoamerModeWithoutProductHome) {
  struct homeCase {
    const char* name;
    std::optional<std::string> home;
    bool roamer;
  };
  const std::array<homeCase, 4> cases = {{
      {"unset", std::nullopt, true},
      {"empty", "", true},
      {"set", "/opt/zentra", false},
      {"longer than the lookup takes", std::string(300, 'h'), false},
  }};
  for (const homeCase& c : cases) {
    SCOPED_TRACE(c.name);
    rescatScopedEnv env;
    env.set("ZENTRA_HOME", c.home);
    EXPECT_EQ(hostVfsMode("rdbms", 1, 1) != 0, c.roamer);
    // This program's directory is known, so the layer starts in either mode.
    EXPECT_EQ(hostVfsInit(2), 0);
  }
}

// Zero and negative results both become an empty string, so an index outside the report reads as
// "".
std::string sysLine(int index) {
  std::array<char, 256> line{};
  const int n = hostSysInfoLine(index, line.data(), 254);
  return n > 0 ? std::string(line.data(), static_cast<std::size_t>(n)) : std::string();
}

// The compare ignores case, so "Node name: " matches "node name". The lengths 9 and 11 are those
// of the keywords, and the minimum keeps a shorter line from being read past its end.
bool beginsWithKeyword(const std::string& line) {
  return hostMemCaseCompare(line.data(), "node name", std::min<std::size_t>(line.size(), 9)) == 0 ||
         hostMemCaseCompare(line.data(), "zentra_home", std::min<std::size_t>(line.size(), 11)) ==
             0;
}

TEST(HostSysInfo, DescribesThisMachine) {
  rescatScopedEnv env;
  env.set("ZENTRA_HOME", "/opt/zentra");
  const std::array<const char*, 6> labels = {
      "Operating system: ", "Release: ", "Version: ", "Machine: ", "Node name: ", "ZENTRA_HOME: "};
  for (int index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    const std::string line = sysLine(index);
    // There must be at least one character of value between the label and the newline: "Release: "
    // has 9 characters, so its line needs 11 or more.
    ASSERT_GT(line.size(), std::strlen(labels[index]) + 1);
    EXPECT_EQ(line.rfind(labels[index], 0), 0u);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    // The report leaves out by keyword: exactly the last two lines have one.
    EXPECT_EQ(beginsWithKeyword(line), index >= 4);
  }
  EXPECT_EQ(sysLine(5), "ZENTRA_HOME: /opt/zentra\n");
  // Indexes 0 to 5 have lines; the neighbours on both sides give nothing.
  EXPECT_EQ(sysLine(6), "");
  EXPECT_EQ(sysLine(-1), "");

  env.set("ZENTRA_HOME", std::nullopt);
  EXPECT_EQ(sysLine(5), "ZENTRA_HOME: (not set: Roamer mode)\n");
  // A value that does not fit is replaced by a note, not cut, so the line stays whole and keeps
  // its newline.
  env.set("ZENTRA_HOME", std::string(300, 'h'));
  EXPECT_EQ(sysLine(5), "ZENTRA_HOME: (longer than 254 bytes)\n");
}

// The returned length is that of the whole line, 25 here, whatever the buffer takes, so a caller
// can tell a cut line by comparing it with the size handed over.
TEST(HostSysInfo, CutLineKeepsItsLength) {
  rescatScopedEnv env;
  env.set("ZENTRA_HOME", "/opt/zentra");
  const std::string whole = "ZENTRA_HOME: /opt/zentra\n";
  const int length = static_cast<int>(whole.size());
  struct cutCase {
    std::size_t size;
    bool terminated;
  };
  // Size 8 cuts the line to "ZENTRA_H", 25 takes all of it with no room for a terminator, and 26
  // is the first size that gets one.
  for (const cutCase c :
       {cutCase{8, false}, cutCase{whole.size(), false}, cutCase{whole.size() + 1, true}}) {
    SCOPED_TRACE(c.size);
    std::array<char, 64> buffer;
    buffer.fill('#');
    EXPECT_EQ(hostSysInfoLine(5, buffer.data(), c.size), length);
    const std::size_t copied = std::min(c.size, whole.size());
    EXPECT_EQ(std::string(buffer.data(), copied), whole.substr(0, copied));
    // The byte after the copied ones is '\0' only if it lies inside the given size; otherwise the
    // filler must still be there.
    EXPECT_EQ(buffer[copied], c.terminated ? '\0' : '#');
  }
}

}  // namespace
