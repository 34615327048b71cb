// RESCAT_HEADROOM: the values the phases take and refuse, what -c reserves
// for them, and each phase alone with the variable (the other's checks and
// messages are those without it).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/failure.h"
#include "image/headroom.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/library_file.h"

namespace {

// Each row goes through the parser and, when it is taken, on through rescatHeadroomBytes with a
// need of 1000, so one table pins both the stored amount and the rounding. Refused rows leave
// percent and both amounts at defaults nobody reads.
TEST(HeadroomParse, TakesPercentagesAndSizesAndRefusesEverythingElse) {
  struct parseCase {
    const char* text;
    bool taken;
    bool percent = false;
    std::uint64_t amount = 0;
    std::uint64_t bytesOf1000 = 0;  // the headroom for a need of 1000 bytes
  };
  // A suffix is a power of 1024 in either case, so 64K is 65536. A plain size is rounded up to 8
  // just as a percentage is: 13 becomes 16, while 200% of 1000 is 2000 and stays. The limit is
  // 4294967288; 4294967289 is the first number past it.
  const std::vector<parseCase> cases = {
      {"25%", true, true, 25, 256},  // 250, rounded up to 8
      {"0%", true, true, 0, 0},
      {"200%", true, true, 200, 2000},
      {"4096", true, false, 4096, 4096},
      {"13", true, false, 13, 16},
      {"64K", true, false, 65536, 65536},
      {"1m", true, false, 1 << 20, 1 << 20},
      {"3G", true, false, std::uint64_t{3} << 30, std::uint64_t{3} << 30},
      {"-5%", false, false, 0, 0},
      {"12Q", false, false, 0, 0},
      {"25%%", false, false, 0, 0},
      {"1KB", false, false, 0, 0},
      {" 25%", false, false, 0, 0},
      {"%", false, false, 0, 0},
      {"4G", false, false, 0, 0},  // past the 4 GiB - 8 bytes an image can hold
      {"4294967289", false, false, 0, 0},
      {"99999999999999999999", false, false, 0, 0},
  };
  for (const parseCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Both objects are new in each pass, so no row can succeed on what an earlier row left in
    // them.
    rescatHeadroom headroom;
    rescatFailure failure;
    EXPECT_EQ(rescatParseHeadroom(c.text, &headroom, &failure), c.taken);
    if (!c.taken) {
      // A refusal has to fill both the message and the hint. The headroom object is not looked at
      // after it.
      EXPECT_NE(failure.message_rescatFailure.find("Error: The value \""), std::string::npos);
      EXPECT_NE(failure.hint_rescatFailure, "");
      continue;
    }
    EXPECT_TRUE(headroom.set_rescatHeadroom);
    EXPECT_EQ(headroom.percent_rescatHeadroom, c.percent);
    EXPECT_EQ(headroom.amount_rescatHeadroom, c.amount);
    EXPECT_EQ(rescatHeadroomBytes(headroom, 1000), c.bytesOf1000);
  }
  // A headroom that no text was parsed into adds nothing, which is the case of the variable being
  // unset.
  EXPECT_EQ(rescatHeadroomBytes(rescatHeadroom{}, 1000), 0u);
}

// A percentage of the need is rounded up to a whole byte, then to the
// layout's 8: any fraction of a byte asked for is reserved.
TEST(HeadroomBytes, APercentageIsRoundedUpToAByteAndThenToEight) {
  struct bytesCase {
    std::uint64_t percent;
    std::uint64_t need;
    std::uint64_t bytes;
  };
  const std::vector<bytesCase> cases = {
      {10, 88, 16},  // 8.8 bytes
      {1, 1, 8},     // a hundredth of a byte
      {1, 800, 8},   // exactly 8
      {1, 801, 16},  // 8.01
      {50, 0, 0},
      {33, 3, 8},                        // 0.99
      {200, 0xFFFFFFF8u, 0x1FFFFFFF0u},  // the largest image, twice: no wrap
  };
  for (const bytesCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.percent) + "% of " + std::to_string(c.need));
    const rescatHeadroom headroom{.set_rescatHeadroom = true,
                                  .percent_rescatHeadroom = true,
                                  .amount_rescatHeadroom = c.percent};
    EXPECT_EQ(rescatHeadroomBytes(headroom, c.need), c.bytes);
  }
}

// A product home with both zone files, which the create phase needs whatever its list holds,
// beside a data directory d. The phases are given only d.
struct headroomTree {
  headroomTree() {
    dir.write("home/zencore/zoneinfo/tzsmall.dat", "small");
    dir.write("home/zencore/zoneinfo/tzlarge.dat", "large!");
    dir.write("d/a.msb", "hello");
    dir.write("d/b.msb", "bb");
  }
  // The closing slash stays, because files() appends the bare file names to this text.
  std::string list() const { return (dir.path / "d/").string(); }
  // These must match what the constructor wrote, in image order. A test that rewrites a file on
  // disk has to change its copy of this list too.
  std::vector<rescatImageFile> files() const {
    return {{list() + "a.msb", "hello"}, {list() + "b.msb", "bb"}};
  }
  rescatTempDir dir;
};

// Bad values stop either phase before any work: no source, no byte of the
// library written.
TEST(HeadroomPhases, ABadValueStopsEitherPhaseBeforeAnyWork) {
  headroomTree tree;
  // The array has room for exactly these files, so without the variable the store would have
  // nothing to refuse.
  const std::string before = rescatLibraryFile(rescatShapeFor(tree.files()));
  const std::string library = tree.dir.write("lib.so", before).string();
  // Two values are malformed and two are well formed but too large: 4294967296 is 4 GiB, 8 bytes
  // past the limit.
  for (const char* value : {"-5%", "12Q", "5G", "4294967296"}) {
    SCOPED_TRACE(value);
    rescatScopedEnv env{{"ZENTRA_HOME", (tree.dir.path / "home").string()},
                        {"RESCAT_HEADROOM", value}};
    // The create phase keeps standard output for the source, so its error is looked for on
    // standard error. The store phase below reports on standard output.
    const rescatRunResult created = rescatRunInProcess({"rescat", "-c", tree.list()});
    EXPECT_EQ(created.status, 1);
    EXPECT_EQ(created.out, "");
    EXPECT_NE(
        created.err.find(std::string("Error: The value \"") + value + "\" of RESCAT_HEADROOM"),
        std::string::npos)
        << created.err;
    const rescatRunResult stored = rescatRunInProcess({"rescat", "-s", library, tree.list()});
    EXPECT_EQ(stored.status, 1);
    // With a start position of 0, rfind can match only at the beginning, so this asks whether the
    // output starts with the text.
    EXPECT_EQ(stored.out.rfind("Error: The value \"", 0), 0u) << stored.out;
    EXPECT_EQ(rescatReadFile(library), before);
  }
}

// -c reserves the need and the headroom; a headroom that takes the image
// past what it can hold is refused.
TEST(HeadroomPhases, CreateReservesTheNeedAndTheHeadroom) {
  headroomTree tree;
  const std::uint64_t need = rescatImageBytes(tree.files());
  struct createCase {
    const char* value;
    std::uint64_t reserved;
    std::string comment;
  };
  // An empty value counts as no headroom and keeps the short comment without the split. The 100%
  // row can be exactly twice the need only because the need is already a multiple of 8.
  const std::vector<createCase> cases = {
      {"", need, "/* totalBytes = " + std::to_string(need) + " */"},
      {"100%", 2 * need,
       "/* totalBytes = " + std::to_string(2 * need) + ": " + std::to_string(need) +
           " for the files, " + std::to_string(need) + " headroom (RESCAT_HEADROOM=100%) */"},
      {"1K", need + 1024,
       "/* totalBytes = " + std::to_string(need + 1024) + ": " + std::to_string(need) +
           " for the files, 1024 headroom (RESCAT_HEADROOM=1K) */"},
  };
  for (const createCase& c : cases) {
    SCOPED_TRACE(c.value);
    rescatScopedEnv env{{"ZENTRA_HOME", (tree.dir.path / "home").string()},
                        {"RESCAT_HEADROOM", std::string(c.value)}};
    const rescatRunResult created = rescatRunInProcess({"rescat", "-c", tree.list()});
    ASSERT_EQ(created.status, 0) << created.err;
    // The array size counts 4-byte words, hence the division: 1K of headroom adds 256 to it.
    EXPECT_NE(created.out.find("#define vtxei_ARRSIZE    " + std::to_string(c.reserved / 4) +
                               "    " + c.comment + "\n"),
              std::string::npos)
        << created.out;
  }
  // This value is the largest the parser takes, so the refusal comes from adding the need to it
  // and not from the parsing.
  rescatScopedEnv env{{"ZENTRA_HOME", (tree.dir.path / "home").string()},
                      {"RESCAT_HEADROOM", "4294967288"}};
  const rescatRunResult tooMuch = rescatRunInProcess({"rescat", "-c", tree.list()});
  EXPECT_EQ(tooMuch.status, 1);
  EXPECT_EQ(tooMuch.out, "");
  EXPECT_NE(tooMuch.err.find("asks for 4294967288 more, more than the 4294967288 bytes an image "
                             "can hold"),
            std::string::npos)
      << tooMuch.err;
}

// The variable at one phase only.  At -c only, the store's checks and lines
// are those without it: a grown tree that fits is stored, the rest zeros.
// At -s only, a library without headroom refuses a grown tree with the
// message it always gives, and the hint says by how much.
TEST(HeadroomPhases, EachPhaseAloneKeepsTheOthersChecks) {
  headroomTree tree;
  const std::vector<rescatImageFile> files = tree.files();
  // Taken before the tree changes; both halves of the test measure the growth against it.
  const std::uint64_t need = rescatImageBytes(files);
  rescatLibraryShape roomy = rescatShapeFor(files);
  // arrSize is in 4-byte words, so 16 more words give the 64 bytes of room.
  roomy.arrSize += 64 / 4;
  const std::string withRoom = rescatLibraryFile(roomy);
  // The file grows from 5 to 30 bytes. Disk and list change together, since the expected library
  // is built from the list.
  tree.dir.write("d/a.msb", "hello, grown past its rounding");
  std::vector<rescatImageFile> grown = files;
  grown[0].bytes = "hello, grown past its rounding";
  const std::uint64_t grownNeed = rescatImageBytes(grown);
  // If the growth did not fit, the store below would fail for a reason the test is not about.
  ASSERT_LE(grownNeed, need + 64);

  const std::string library = tree.dir.write("lib.so", withRoom).string();
  // This removes a value the surrounding environment may carry, so the store really runs without
  // the variable.
  rescatScopedEnv unset{{"RESCAT_HEADROOM", std::nullopt}};
  const rescatRunResult stored = rescatRunInProcess({"rescat", "-s", library, tree.list()});
  ASSERT_EQ(stored.status, 0) << stored.out;
  EXPECT_EQ(stored.out.find("headroom"), std::string::npos) << stored.out;
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(library),
                              rescatStoredLibrary(withRoom, RESCAT_ARRAY_AT, grown),
                              RESCAT_ARRAY_AT));

  const std::string exact = rescatLibraryFile(rescatShapeFor(files));
  // The same path is overwritten, so library now names a file with no room to spare.
  tree.dir.write("lib.so", exact);
  // Destroyed before the guard above it, so the values go back in the right order: first to unset,
  // then to what the process started with.
  rescatScopedEnv set{{"RESCAT_HEADROOM", "25%"}};
  const rescatRunResult refused = rescatRunInProcess({"rescat", "-s", library, tree.list()});
  EXPECT_EQ(refused.status, 1);
  // The error line counts 4-byte words and the hint below counts bytes, so the two figures for the
  // same array differ by a factor of 4.
  EXPECT_EQ(refused.out.rfind("Error: Insufficient space to store data: reserved: " +
                                  std::to_string(need / 4) + " storing: ",
                              0),
            0u)
      << refused.out;
  EXPECT_NE(refused.err.find("rescat: hint: the files need " + std::to_string(grownNeed) +
                             " bytes, " + std::to_string(grownNeed - need) + " more than the " +
                             std::to_string(need) + " bytes the array reserves"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(rescatReadFile(library), exact);
}

}  // namespace
