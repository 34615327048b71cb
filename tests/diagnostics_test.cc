// The message lines made from a failed host call's error record.
#include "diagnostics/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/host_console.h"
#include "host/host_error.h"
#include "host/host_seam.h"
#include "kit/faults.h"
#include "kit/platform_texts.h"

namespace {

// Formats err while seam answers the host calls, and returns the text up to its first zero byte.
// The scope ends on return, so later host calls no longer go through this seam.
std::string format(const hostError& err, hostSeam& seam) {
  char buffer[RESCAT_ERROR_TEXT];
  // Filling the buffer with a nonzero byte means a terminator found afterwards must have been
  // written by the formatter, not left over on the stack.
  std::memset(buffer, '#', sizeof buffer);
  hostSeamScope scope(seam);
  rescatFormatError(&err, buffer);
  EXPECT_NE(std::find(buffer, buffer + sizeof buffer, '\0'), buffer + sizeof buffer);
  return buffer;
}

struct ShapeCase {
  const char* name;
  hostError err;
  // Only 1 yields the ZEN-27301 line; the cases with 0 and 2 expect it to be left out, though the
  // seam supplies a text each time.
  int messageResult;  // what hostOsErrorMessage gives
  const char* expected;
};

TEST(Diagnostics, LinesForEachShapeOfRecord) {
  // An empty fourth text drops the ZEN-27303 line, while an empty third one still prints a bare
  // ZEN-27302 line.
  const ShapeCase cases[] = {
      {"all four lines", hostSeamError(-2, "open failed", "open", "data\\a.msb", 2), 1,
       "ZEN-27300: open failed, ENOENT\n"
       "ZEN-27301: No such file or directory\n"
       "ZEN-27302: open\n"
       "ZEN-27303: data\\a.msb\n"},
      {"no additional information", hostSeamError(-2, "read failed", "read", "", 5), 1,
       "ZEN-27300: read failed, ENOENT\n"
       "ZEN-27301: No such file or directory\n"
       "ZEN-27302: read\n"},
      {"long message not available (0)", hostSeamError(-2, "m", "d", "i", 7), 0,
       "ZEN-27300: m, ENOENT\nZEN-27302: d\nZEN-27303: i\n"},
      {"long message not available (2)", hostSeamError(-2, "m", "d", "i", 7), 2,
       "ZEN-27300: m, ENOENT\nZEN-27302: d\nZEN-27303: i\n"},
      {"empty texts", hostSeamError(-5, "", "", "", 0), 0, "ZEN-27300: , ENOENT\nZEN-27302: \n"},
      {"percent signs stay", hostSeamError(-2, "100% %s %d", "%n", "a%%b", 1), 1,
       "ZEN-27300: 100% %s %d, ENOENT\n"
       "ZEN-27301: No such file or directory\n"
       "ZEN-27302: %n\n"
       "ZEN-27303: a%%b\n"},
  };
  for (const ShapeCase& c : cases) {
    // A fresh seam for each case, because the faults below are planned for call 1.
    hostSeam seam;
    seam.faults_hostSeam = {
        rescatGiving(hostCall::osErrorText, 1, "ENOENT"),
        rescatGivingAs(hostCall::osErrorMessage, 1, "No such file or directory", c.messageResult)};
    EXPECT_EQ(format(c.err, seam), c.expected) << c.name;
  }
}

TEST(Diagnostics, InternalErrorAsksForNoSystemText) {
  hostSeam seam;
  // Code -1 replaces the ZEN-27300 line, so neither the message "ignored" nor system error 2 shows
  // up in the text.
  EXPECT_EQ(format(hostSeamError(-1, "ignored", "walk", "", 2), seam),
            "RESCAT INTERNAL ERROR\nZEN-27302: walk\n");
  EXPECT_EQ(rescatCalls(seam, hostCall::osErrorText), 0);
  EXPECT_EQ(rescatCalls(seam, hostCall::osErrorMessage), 0);

  hostSeam withInfo;
  EXPECT_EQ(format(hostSeamError(-1, "", "", "x", 0), withInfo),
            "RESCAT INTERNAL ERROR\nZEN-27302: \nZEN-27303: x\n");
}

TEST(Diagnostics, RealSystemTexts) {
  hostSeam seam;  // no faults: the host's own tables answer
  const std::string text = format(hostSeamError(-2, "open failed", "open", "x", 2), seam);
  // The first line is compared whole; for the next only the prefix is checked, as its wording is
  // the system's own.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "ZEN-27300: open failed, " + RESCAT_NO_SUCH_FILE + "\n");
  EXPECT_NE(text.find("ZEN-27301: "), std::string::npos);
}

TEST(Diagnostics, UnterminatedFieldsStayWithinTheirFields) {
  hostError err;
  // Leaves no zero byte in any text field; the two numbers are then set back to usable values. A
  // read past a field's end would show as more than the expected 32, 12 or 161 x's.
  std::memset(&err, 'x', sizeof err);
  err.code_hostError = -2;
  err.oserr_hostError = 2;
  hostSeam seam;
  seam.faults_hostSeam = {rescatGiving(hostCall::osErrorText, 1, "ENOENT"),
                          rescatGivingAs(hostCall::osErrorMessage, 1, "gone", 1)};
  const std::string text = format(err, seam);
  EXPECT_EQ(text, "ZEN-27300: " + std::string(32, 'x') + ", ENOENT\nZEN-27301: gone\nZEN-27302: " +
                      std::string(12, 'x') + "\nZEN-27303: " + std::string(161, 'x') + "\n");
}

TEST(Diagnostics, PrintWritesThePlainText) {
  hostSeam seam;
  // Percent signs in both the record and the system's text would be altered if either were used as
  // a printf format.
  seam.faults_hostSeam = {rescatGiving(hostCall::osErrorText, 1, "EACCES"),
                          rescatGivingAs(hostCall::osErrorMessage, 1, "100% denied", 1)};
  const hostError err = hostSeamError(-2, "%s%s%s", "open", "", 13);
  testing::internal::CaptureStdout();
  {
    hostSeamScope scope(seam);
    rescatPrintError(&err, HOST_STDOUT);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ZEN-27300: %s%s%s, EACCES\nZEN-27301: 100% denied\nZEN-27302: open\n");
}

}  // namespace
