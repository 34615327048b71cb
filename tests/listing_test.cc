// The listing mode, -d: its argument checks, its memory, and the listing's
// text.
#include "catalog/listing.h"
#include "driver/mode_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_seam.h"
#include "kit/faults.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace {

// Calls the printer directly on a catalog filled by hand. Index and size are each padded to ten
// columns, so a ten-digit size still leaves one space before the name. The sizes above 2147483647
// would come out negative if printed as signed, and the name with "%s" would be mangled if it were
// used as a format.
TEST(ListingTest, PrintsTheCountAndOneAlignedLinePerEntry) {
  auto catalog = std::make_unique<rescatCatalog>();
  char names[][16] = {"a", "mesg\\x.msb", "100%s.msb", "big", "bigger", "largest"};
  const std::uint32_t sizes[] = {0, 512, 7, 2147483647u, 2147483648u, 4294967295u};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    catalog->name_rescatCatalog[i] = names[i];
    catalog->size_rescatCatalog[i] = sizes[i];
  }
  catalog->count_rescatCatalog = 6;
  testing::internal::CaptureStdout();
  rescatPrintCatalog(catalog.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n"
            "The catalog has 6 entries.\n"
            "0         :0          a\n"
            "1         :512        mesg\\x.msb\n"
            "2         :7          100%s.msb\n"
            "3         :2147483647 big\n"
            "4         :2147483648 bigger\n"
            "5         :4294967295 largest\n");

  // Only the count changes; the six entries are still filled in, so this shows that the count
  // alone decides what is printed.
  catalog->count_rescatCatalog = 0;
  testing::internal::CaptureStdout();
  rescatPrintCatalog(catalog.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nThe catalog has 0 entries.\n");
}

// Every allocation of a run fails in turn: the catalog, then each name; the
// run after the last allocation completes.
TEST(ListingTest, EveryFailedAllocationEndsTheRunWithItsMessage) {
  rescatTempDir dir;
  dir.write("data/a.msb", "1");
  dir.write("data/b.msb", "22");
  const std::string d = dir.path.string() + "/data";
  const std::vector<std::string> expected = {
      "Error: SlmMalloc failed in rescatDirectory\n",
      "Error: SlmMalloc failed in rescatFilterFile for file name " + d + "/a.msb\n",
      "Error: SlmMalloc failed in rescatFilterFile for file name " + d + "/b.msb\n",
  };
  // The loop has no bound of its own: with three expected messages, the fourth round is the one
  // whose fault is not reached, and it leaves through the break.
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    // A new seam each round starts the call count again, so nth counts from the beginning of that
    // run.
    hostSeam seam;
    seam.faults_hostSeam.push_back(hostSeamFault(hostCall::memAlloc, nth));
    const rescatRunResult run = rescatRunInProcess({"rescat", "-d", d + "/*"}, seam);
    if (nth > static_cast<int>(expected.size())) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out,
                "\nThe catalog has 2 entries.\n"
                "0         :1          " +
                    d +
                    "/a.msb\n"
                    "1         :2          " +
                    d + "/b.msb\n");
      break;
    }
    EXPECT_EQ(run.status, 1);
    // Comparing the whole output also shows that no part of the listing was printed before the
    // failure. nth starts at 1 and the messages at index 0.
    EXPECT_EQ(run.out, expected[static_cast<std::size_t>(nth) - 1]);
  }
}

// Calls rescatDirectory itself instead of the whole program, so that what the seam still holds
// open can be examined as soon as the mode returns.
TEST(ListingTest, ACompletedListingFreesEverythingItAllocated) {
  rescatTempDir dir;
  dir.write("data/a.msb", "1");
  dir.write("data/sub/b.msb", "22");
  dir.write("data/sub/c.msb", "333");
  std::string list = dir.path.string() + "/data";
  std::vector<char*> argv = {const_cast<char*>("rescat"), const_cast<char*>("-d"), list.data()};
  hostSeam seam;
  testing::internal::CaptureStdout();
  {
    hostSeamScope scope(seam);
    rescatDirectory(static_cast<int>(argv.size()), argv.data());
    // One allocation for the catalog and one for each of the three names.
    EXPECT_EQ(rescatCalls(seam, hostCall::memAlloc), 4);
    EXPECT_TRUE(seam.blocks_hostSeam.empty());
    EXPECT_TRUE(seam.dirs_hostSeam.empty());
    EXPECT_TRUE(seam.files_hostSeam.empty());
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // A walk that found nothing would also leave nothing open, so the entry count confirms that the
  // files were really visited.
  EXPECT_NE(out.find("The catalog has 3 entries."), std::string::npos) << out;
}

// The argument checks' wording belongs to the shared check; what matters
// here is that it names the unmet condition, on standard output, before any
// other output, with status 1.
void expectRefused(const rescatRunResult& run, const std::string& condition) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("Error: ")) << run.out;
  EXPECT_NE(run.out.find(condition), std::string::npos) << run.out;
  // The first newline being the last character means exactly one line. For empty output both sides
  // are npos and this check passes; the check for "Error: " is what rejects that case.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
}

TEST(ListingTest, WithoutADirectoryListNothingIsDone) {
  hostSeam seam;
  // argc is 2 here, so the check has to fail before the catalog is allocated or a directory
  // opened.
  const rescatRunResult run = rescatRunInProcess({"rescat", "-d"}, seam);
  expectRefused(run, "argc >= 3");
  EXPECT_EQ(rescatCalls(seam, hostCall::memAlloc), 0);
  EXPECT_EQ(rescatCalls(seam, hostCall::dirOpen), 0);
}

// --- The built program ---------------------------------------------------

struct listingTree {
  // Sizes of 1, 2 and 3 bytes tell the entries apart, and one file has no extension, so an
  // extension filter wrongly applied to the listing would show.
  listingTree() {
    dir.write("mesg/a.msb", "1");
    dir.write("mesg/b.nlb", "22");
    dir.write("mesg/c", "333");
  }
  rescatTempDir dir;
};

// The names are relative because the list is, and the program runs inside the tree's directory.
const std::string treeListing =
    "\nThe catalog has 3 entries.\n"
    "0         :1          mesg/a.msb\n"
    "1         :2          mesg/b.nlb\n"
    "2         :3          mesg/c\n";

// Even ".txt", which matches none of the files, leaves the listing complete. Arguments after the
// extension list only add a warning on standard error, worded for one or for several, and "-dir"
// selects the same mode as "-d".
TEST(ListingProgramTest, TheExtensionListAndLaterArgumentsChangeNothing) {
  const listingTree tree;
  const struct {
    std::vector<std::string> args;
    std::string warning;  // on standard error
  } commands[] = {
      {{"-d", "mesg/*"}, ""},
      {{"-d", "mesg/*", ".msb"}, ""},
      {{"-d", "mesg/*", ".txt"}, ""},
      {{"-d", "mesg/*", ""}, ""},
      {{"-d", "mesg/*", ".msb .nlb .dat", "extra"},
       "rescat: warning: 1 argument after \".msb .nlb .dat\" is ignored; quote each list as one "
       "argument\n"},
      {{"-d", "mesg/*", ".msb .nlb .dat", "extra", "x"},
       "rescat: warning: 2 arguments after \".msb .nlb .dat\" are ignored; quote each list as one "
       "argument\n"},
      {{"-dir", "mesg/*", ".nlb"}, ""},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const rescatRunResult run = rescatRunBinary(c.args, tree.dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, treeListing);
    EXPECT_EQ(run.err, c.warning);
  }
}

TEST(ListingProgramTest, AnEmptyCatalogPrintsOnlyItsCount) {
  rescatTempDir dir;
  dir.mkdir("empty");
  // An empty or blank list is still an argument, so argc is 3 and the run succeeds, unlike a run
  // with no list at all.
  for (const std::string list : {"empty/*", "empty", "", "   "}) {
    SCOPED_TRACE(list);
    const rescatRunResult run = rescatRunBinary({"-d", list}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "\nThe catalog has 0 entries.\n");
  }
}

TEST(ListingProgramTest, EachStringArgumentIsShorterThan8192Bytes) {
#ifdef _WIN32
  GTEST_SKIP() << "cmd.exe takes no command line of 8191 bytes or more";
#endif
  const listingTree tree;
  // Trailing spaces give no entry, so the longest list lists the same files.
  const std::string list = "mesg/*";
  // The list itself is 6 bytes, so 8185 spaces bring it to 8191, the longest accepted. The extra
  // space further down makes 8192, which is refused.
  const std::string longestList = list + std::string(8191 - list.size(), ' ');
  rescatRunResult run = rescatRunBinary({"-d", longestList}, tree.dir.path);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, treeListing);
  expectRefused(rescatRunBinary({"-d", longestList + " "}, tree.dir.path), "directory list");

  // The extension list has the same limit. As it does not filter a listing, 8191 bytes that match
  // no file still give the full output, and one more byte is refused.
  const std::string longestExtensions(8191, 'x');
  run = rescatRunBinary({"-d", list, longestExtensions}, tree.dir.path);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, treeListing);
  expectRefused(rescatRunBinary({"-d", list, longestExtensions + "x"}, tree.dir.path),
                "extension list");
}

}  // namespace
