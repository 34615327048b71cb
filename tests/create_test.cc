// The create phase, -c: the generated text, the image size it reserves, its
// arguments, and that every failure ends the run before the first line.
#include "image/create.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "host/host_console.h"
#include "host/host_seam.h"
#include "image/layout.h"
#include "image/source_text.h"
#include "kit/faults.h"
#include "kit/platform_texts.h"
#include "kit/product_home.h"
#include "kit/scoped_env.h"
#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"
#include "support/golden.h"

namespace {

// The generated source of two files, named by 5 and 6 bytes and 100 and 13
// bytes long, with the default prefix: 2 files, 200 bytes.
const std::string GOLDEN = "create_two_files.c";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    result.push_back(text.substr(start, end + 1 - start));
  }
  return result;
}

// The golden text for another prefix and other files: only lines 40 and 41
// depend on the files.
std::string expectedSource(const std::string& prefix, int files, std::uint64_t totalBytes) {
  std::vector<std::string> text = lines(rescatGoldenText(GOLDEN));
  text[39] = "#define vtxei_NUMFILES   " + std::to_string(files) + "\n";
  text[40] = "#define vtxei_ARRSIZE    " + std::to_string(totalBytes / 4) +
             "    /* totalBytes = " + std::to_string(totalBytes) + " */\n";
  std::string joined;
  for (const std::string& line : text) {
    joined += line;
  }
  return rescatReplaceAll(joined, "vtxei", prefix);
}

// A product home with both time zone files, the data files beside it.
struct createTree {
  createTree() { rescatProductHome(dir.path / "home"); }
  std::string home() const { return (dir.path / "home").string(); }
  std::string path(const std::string& relative) const { return (dir.path / relative).string(); }
  rescatRunResult run(const std::vector<std::string>& args) const {
    return rescatRunBinary(args, dir.path, {{"ZENTRA_HOME", home()}});
  }

  rescatTempDir dir;
};

TEST(CreateTest, WritesTheGeneratedSourceByteForByte) {
  createTree tree;
  tree.dir.write("a.msb", std::string(100, 'a'));
  tree.dir.write("bb.msb", std::string(13, 'b'));
  const rescatRunResult run = tree.run({"-c", "*.msb"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(rescatGolden(GOLDEN, run.out));

  // The ownership notice is framed like the notice two lines below it.
  const std::vector<std::string> text = lines(run.out);
  ASSERT_EQ(text.size(), 158u);
  EXPECT_EQ(text[0].size(), text[2].size());
  EXPECT_EQ(text[0].substr(0, 3), "/* ");
  EXPECT_EQ(text[0].substr(text[0].size() - 3), "*/\n");
}

struct sizeCase {
  const char* name;
  std::vector<std::pair<std::string, std::size_t>> files;  // path and length
  std::string list;
  int files_expected;
  std::uint64_t totalBytes;
};

// marker and header 32, a record of 16 per file, the names with their
// terminators rounded up to 8, each file rounded up to 8.
TEST(CreateTest, ReservesExactlyWhatTheLayoutNeeds) {
  const sizeCase cases[] = {
      {"no files", {}, "*.msb", 0, 32},
      {"one file", {{"a/b.msb", 5}}, "a\\*.msb", 1, 32 + 16 + 8 + 8},
      {"an empty file", {{"x.nlb", 0}, {"y.msb", 9}}, "x.nlb y.msb", 2, 32 + 32 + 16 + 0 + 16},
      {"two files", {{"a.msb", 100}, {"bb.msb", 13}}, "*.msb", 2, 32 + 32 + 16 + 104 + 16},
      {"the same file twice", {{"a.msb", 8}}, "a.msb a.msb", 2, 32 + 32 + 16 + 8 + 8},
      {"a tree", {{"d/x.msb", 1}, {"d/s/y.msb", 17}}, "d", 2, 32 + 32 + 24 + 8 + 24},
  };
  for (const sizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    createTree tree;
    for (const auto& [path, length] : c.files) {
      tree.dir.write(path, std::string(length, 'x'));
    }
    const rescatRunResult run = tree.run({"-c", c.list, ".msb .nlb"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, expectedSource("vtxei", c.files_expected, c.totalBytes));
  }
}

TEST(CreateTest, ThePrefixIsTheFifthArgumentAsItStands) {
  createTree tree;
  tree.dir.write("a.msb", std::string(100, 'a'));
  tree.dir.write("bb.msb", std::string(13, 'b'));
  const struct {
    std::vector<std::string> args;
    std::string prefix;
    std::string warning;
  } cases[] = {
      {{"-c", "*.msb"}, "vtxei", ""},
      {{"-c", "*.msb", ".msb"}, "vtxei", ""},
      {{"-c", "*.msb", ".msb", "mylib_"}, "mylib_", ""},
      {{"-c", "*.msb", ".msb", "_x9"}, "_x9", ""},
      {{"-c", "*.msb", ".msb", "my_", "more", "arguments"},
       "my_",
       "rescat: warning: 2 arguments after \"my_\" are ignored; quote each list as one "
       "argument\n"},
      {{"-c", "*.msb", ".msb", ""}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    const rescatRunResult run = tree.run(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expectedSource(c.prefix, 2, 200));
    EXPECT_EQ(run.err, c.warning);
  }
}

// The prefix begins every name of the generated C, so it must be empty or a
// C identifier: anything else would be code in the client's library.  It is
// refused before the catalog is built, and shown so that it cannot garble
// the terminal.
TEST(CreateTest, APrefixThatIsNotACIdentifierIsRefused) {
  createTree tree;
  tree.dir.write("a.msb", "a");
  const std::string longText = std::string(299, 'p') + "!";  // cut where it is shown
  const struct {
    std::string prefix;
    std::string shown;
  } cases[] = {
      {"p%s%d\\_", "p%s%d\\_"},         {"nls/lang_en.nlb", "nls/lang_en.nlb"},
      {"x; int y", "x; int y"},         {"1abc", "1abc"},
      {"a\x1b[2Jb", "a\\x1b[2Jb"},      {"say \"hi\"", "say \\\"hi\\\""},
      {"caf\xc3\xa9", "caf\\xc3\\xa9"}, {longText, std::string(64, 'p') + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    hostSeam seam;
    const rescatRunResult run =
        rescatRunInProcess({"rescat", "-c", tree.path("a.msb"), ".msb", c.prefix}, seam);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error: The symbol prefix \"" + c.shown + "\" is not a C identifier\n");
    EXPECT_EQ(rescatCalls(seam, hostCall::dirOpen), 0) << "the catalog was not built";
  }
}

// Each string argument may have 8191 bytes; the first one with 8192 or more
// stops the run before any work, on standard error, so that nothing reaches
// the file that standard output is redirected to.
TEST(CreateTest, ArgumentChecksComeFirstAndGoToStandardError) {
  createTree tree;
  rescatScopedEnv env{{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", std::nullopt}};
  tree.dir.write("a.msb", "a");
  const std::string list = tree.path("*.msb");
  const auto padded = [](std::string text, std::size_t size) {
    text.resize(size, ' ');
    return text;
  };
  const std::string tooLong(8192, 'x');
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // null: accepted
  } cases[] = {
      {"no list", {"rescat", "-c"}, "Error: too few arguments (argc >= 3 does not hold)\n"},
      {"list of 8191", {"rescat", "-c", padded(list, 8191)}, nullptr},
      {"list of 8192",
       {"rescat", "-c", padded(list, 8192)},
       "Error: the directory list is too long (strlen(argv[2]) < 8192 does not hold)\n"},
      {"extensions of 8191", {"rescat", "-c", list, std::string(8191, 'x')}, nullptr},
      {"extensions of 8192",
       {"rescat", "-c", list, tooLong},
       "Error: the extension list is too long (strlen(argv[3]) < 8192 does not hold)\n"},
      {"prefix of 8191", {"rescat", "-c", list, ".msb", std::string(8191, 'p')}, nullptr},
      {"prefix of 8192",
       {"rescat", "-c", list, ".msb", tooLong},
       "Error: the symbol prefix is too long (strlen(argv[4]) < 8192 does not hold)\n"},
      {"the first of two",
       {"rescat", "-c", padded(list, 8192), tooLong, tooLong},
       "Error: the directory list is too long (strlen(argv[2]) < 8192 does not hold)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostSeam seam;
    const rescatRunResult run = rescatRunInProcess(c.args, seam);
    if (c.message == nullptr) {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(lines(run.out).size(), 158u);
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(seam.log_hostSeam.empty()) << "no host service was asked";
  }
}

// The size the open file reports is the one the image is sized for; a
// disagreement with the directory's size, or a position that cannot be had,
// is a warning ahead of the source and the run goes on.
TEST(CreateTest, ASizeThatDisagreesIsAWarningAheadOfTheSource) {
  createTree tree;
  rescatScopedEnv env{{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", std::nullopt}};
  const std::string file = tree.dir.write("a.msb", std::string(100, 'a')).string();
  const std::uint64_t name = rescatAlign8(file.size() + 1);
  const struct {
    const char* name;
    std::int64_t told;
    std::uint64_t stored;  // what the image holds room for
  } cases[] = {
      {"the open file is longer", 120, 120},
      {"the open file is empty", 0, 0},
      {"no position", -1, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostSeam seam;
    seam.faults_hostSeam = {rescatAnswering(hostCall::fileTell, 1, c.told)};
    const rescatRunResult run = rescatRunInProcess({"rescat", "-c", file}, seam);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error: File " + file +
                           ", index number 0 has size = 100, but ftell returns " +
                           std::to_string(c.told) + "\n");
    EXPECT_EQ(run.out, expectedSource("vtxei", 1, 32 + 16 + name + rescatAlign8(c.stored)));
  }
}

// Whatever can end the run happens before the first line of the source, so
// a failed run never leaves a source that looks whole.
TEST(CreateTest, EveryFailureEndsTheRunBeforeTheFirstLine) {
  createTree tree;
  rescatScopedEnv env{{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", std::nullopt}};
  const std::string first = tree.dir.write("d/a.msb", "a").string();
  const std::string second = tree.dir.write("d/b.msb", "bb").string();
  const std::string list = tree.path("d/*.msb");
  const hostError err = hostSeamError(HOST_ERROR_SYSTEM, "planned", "sys", "the path", EIO);
  const std::string sourceNeeds =
      "rescat: hint: the generated source names both time zone files whatever the directory "
      "list holds, so they must exist\n";
  const auto notLocated = [&](const char* which) {
    return "rescat: hint: the " + std::string(which) + " time zone file cannot be located (" +
           "ZENTRA_HOME=" + tree.home() + ")\n" + sourceNeeds;
  };
  const struct {
    const char* name;
    std::vector<hostFault> faults;
    std::string expected;  // on standard error, with the hints after it
  } cases[] = {
      {"no catalog",
       {hostSeamFault(hostCall::memAlloc)},
       "Error: SlmMalloc failed in rescatCreates\n"},
      {"the first file does not open",
       {rescatFailing(hostCall::fileOpen, 1, err)},
       "Error: Cannot open file " + first + "\n" + rescatRecordLines(err)},
      {"the second file does not open",
       {rescatFailing(hostCall::fileOpen, 2, err)},
       "Error: Cannot open file " + second + "\n" + rescatRecordLines(err)},
      {"a seek fails",
       {rescatFailing(hostCall::fileSeek, 2, err)},
       "Error: Cannot seek to the end of file " + second + "\n" + rescatRecordLines(err)},
      {"the warning of an earlier file stays",
       {rescatAnswering(hostCall::fileTell, 1, 7), rescatFailing(hostCall::fileOpen, 2, err)},
       "Error: File " + first + ", index number 0 has size = 1, but ftell returns 7\n" +
           "Error: Cannot open file " + second + "\n" + rescatRecordLines(err)},
      {"no small time zone file",
       {hostSeamFault(hostCall::tzFileLocate, 1)},
       "Error: Cannot get path and size of the 1 timezone file\n" + notLocated("small")},
      {"no large time zone file",
       {hostSeamFault(hostCall::tzFileLocate, 2)},
       "Error: Cannot get path and size of the 2 timezone file\n" + notLocated("large")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostSeam seam;
    seam.faults_hostSeam = c.faults;
    const rescatRunResult run = rescatRunInProcess({"rescat", "-c", list}, seam);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.expected);
    EXPECT_EQ(run.out, "");
  }
}

// The time zone files are looked up even when none is cataloged: the
// accessors hand their names out.
TEST(CreateTest, NeedsTheTimeZoneFilesEvenWithoutThem) {
  createTree tree;
  tree.dir.write("a.msb", "a");
  const rescatRunResult run =
      rescatRunBinary({"-c", "a.msb"}, tree.dir.path, {{"ZENTRA_HOME", tree.path("elsewhere")}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "Error: Cannot get path and size of the 1 timezone file\n"
            "rescat: hint: the small time zone file " +
                rescatSystemPath(tree.path("elsewhere") + "\\zencore\\zoneinfo\\tzsmall.dat") +
                " does not exist " + "(ZENTRA_HOME=" + tree.path("elsewhere") +
                ")\n"
                "rescat: hint: the generated source names both time zone files whatever the "
                "directory list holds, so they must exist\n");
}

// Positions in the image are 32-bit: 4 GiB - 8 bytes is the largest image,
// and a catalog that needs more stops the run instead of wrapping to a small
// array.
TEST(CreateTest, TheLargestImageIsFourGibibytesLessEight) {
  createTree tree;
  rescatScopedEnv env{{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", std::nullopt}};
  const std::string first = tree.dir.write("a.msb", "").string();
  const std::string second = tree.dir.write("b.msb", "").string();
  const std::int64_t fixed = 32 + 2 * 16 + rescatAlign8(first.size() + second.size() + 2);
  const std::int64_t large = 0x7FFFFFF8;
  const std::int64_t fits = static_cast<std::int64_t>(RESCAT_MAX_IMAGE_BYTES) - fixed - large;
  const auto warning = [&](int i, const std::string& path, std::int64_t told) {
    return "Error: File " + path + ", index number " + std::to_string(i) +
           " has size = 0, but ftell returns " + std::to_string(told) + "\n";
  };
  const std::string list = first + " " + second;

  hostSeam seam;
  seam.faults_hostSeam = {rescatAnswering(hostCall::fileTell, 1, large),
                          rescatAnswering(hostCall::fileTell, 2, fits)};
  rescatRunResult run = rescatRunInProcess({"rescat", "-c", list}, seam);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, warning(0, first, large) + warning(1, second, fits));
  EXPECT_EQ(run.out, expectedSource("vtxei", 2, RESCAT_MAX_IMAGE_BYTES));
  EXPECT_NE(run.out.find("#define vtxei_ARRSIZE    1073741822    /* totalBytes = 4294967288 */\n"),
            std::string::npos);

  seam = {};
  seam.faults_hostSeam = {rescatAnswering(hostCall::fileTell, 1, large),
                          rescatAnswering(hostCall::fileTell, 2, fits + 1)};
  run = rescatRunInProcess({"rescat", "-c", list}, seam);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, warning(0, first, large) + warning(1, second, fits + 1) +
                         "Error: The 2 files need 4294967296 bytes, more than the 4294967288 "
                         "bytes an image can hold\n");
}

// The source depends on the number of files and their total sizes only, not
// on the order in which the directories gave them.
TEST(CreateTest, TheSourceIsTheSameInEveryCatalogOrder) {
  createTree tree;
  rescatScopedEnv env{{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", std::nullopt}};
  std::vector<std::string> paths = {
      tree.dir.write("x/a.msb", "1").string(),
      tree.dir.write("x/bb.msb", std::string(9, 'b')).string(),
      tree.dir.write("y/c.nlb", std::string(30, 'c')).string(),
  };
  const auto source = [&](const std::vector<int>& order) {
    auto catalog = std::make_unique<rescatCatalog>();
    for (int i : order) {
      const std::string& path = paths[static_cast<std::size_t>(i)];
      catalog->name_rescatCatalog[catalog->count_rescatCatalog] = paths[i].data();
      catalog->size_rescatCatalog[catalog->count_rescatCatalog++] =
          static_cast<std::uint32_t>(std::filesystem::file_size(path));
    }
    testing::internal::CaptureStdout();
    rescatFailure failure;
    const rescatSourceSettings settings;
    rescatSourcePlan plan;
    EXPECT_TRUE(rescatMeasureSource(catalog.get(), settings.headroom_rescatSourceSettings,
                                    rescatSink{HOST_STDERR, HOST_STDERR}, &plan, &failure) &&
                rescatWriteSource(catalog.get(), "vtxei", plan, settings, nullptr, &failure));
    return testing::internal::GetCapturedStdout();
  };
  const std::string expected = source({0, 1, 2});
  EXPECT_EQ(lines(expected).size(), 158u);
  for (const std::vector<int>& order : {std::vector<int>{2, 1, 0}, std::vector<int>{1, 2, 0}}) {
    EXPECT_EQ(source(order), expected);
  }
}

// The base names of the time zone files become string literals in the
// source; whatever ZEN_TZFILE holds, the literal stands for exactly its bytes
// and cannot end early.
TEST(CreateTest, TimeZoneNamesBecomeLiteralsThatStandForTheirBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names cannot hold a double quote";
#endif
  const struct {
    const char* text;
    const char* literal;
  } cases[] = {
      {"tzsmall.dat", "tzsmall.dat"},
      {"", ""},
      {"a\"b\\c", "a\\\"b\\\\c"},
      {"what?\?=.dat", "what\\?\\?=.dat"},
      {"tab\there\n", "tab\\011here\\012"},
      {"\x7F\x80\xFF", "\\177\\200\\377"},
      {"9\x01"
       "9",
       "9\\0019"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char out[rescatCLiteralSize(16)];
    ASSERT_LT(std::strlen(c.text), 16u);
    rescatCLiteral(c.text, out);
    EXPECT_STREQ(out, c.literal);
  }

  createTree tree;
  tree.dir.write("home/zencore/zoneinfo/my \"zone\".dat", "z");
  const rescatRunResult run =
      rescatRunBinary({"-c", "none"}, tree.dir.path,
                      {{"ZENTRA_HOME", tree.home()}, {"ZEN_TZFILE", "my \"zone\".dat"}});
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> text = lines(run.out);
  ASSERT_EQ(text.size(), 158u);
  EXPECT_EQ(text[66], "    (const zentext *)\"my \\\"zone\\\".dat\",\n");
  EXPECT_EQ(text[67], "    (const zentext *)\"tzlarge.dat\"\n");
}

}  // namespace
