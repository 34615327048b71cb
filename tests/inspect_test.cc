// rescat-inspect on libraries built as the build builds them: `rescat -c` on
// a real tree, the source compiled into a shared library by the C compiler,
// `rescat -s` into it.  What list and extract show must be what the library
// serves through the client stand-in; the states of an image; check against
// a tree changed after the store; the corrupted libraries that the checks
// refuse; and a Windows DLL, read by the native program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/layout.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/c_build.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

// size bytes without a NUL: a name pointed at them runs on and on.
std::string noNul(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // The multiplication binds before the remainder, so the value is 1 + (i * 7 % 255) and stays
    // within 1 to 255: i = 0 gives 1, i = 37 gives 259 % 255 + 1 = 5. Since 7 and 255 share no
    // factor, the bytes repeat only after 255 positions.
    bytes[i] = static_cast<char>(1 + i * 7 % 255);
  }
  return bytes;
}

// The tree in image order: A-Z count as a-z, so '_' comes first and the
// upper-case names sit among the others, DUP.msb in front of dup_.msb ('.'
// before '_'); names that fold alike would be refused.  An empty file,
// files of exactly one and of three 2048-byte chunks, one larger than the
// 256 KiB that extract and check copy at a time, and the time zone entry.
const std::vector<rescatTreeFile> TREE = {
    {"data\\_x.msb", "data/_x.msb", "x"},
    {"data\\a.msb", "data/a.msb", "hello"},
    {"data\\big.msb", "data/big.msb", noNul(300000)},
    {"data\\DUP.msb", "data/DUP.msb", "upper dup"},
    {"data\\dup_.msb", "data/dup_.msb", "lower dup!"},
    {"data\\empty.msb", "data/empty.msb", ""},
    {"data\\Mixed.msb", "data/Mixed.msb", rescatPatterned(100, 3)},
    {"data\\one.msb", "data/one.msb", rescatPatterned(2048, 5)},
    {"data\\three.msb", "data/three.msb", rescatPatterned(3 * 2048, 9)},
    {"data\\UPPER.MSB", "data/UPPER.MSB", "UPPER CASE NAME"},
    {"zencore\\zoneinfo\\tzlarge.dat", "zencore/zoneinfo/tzlarge.dat", std::string(40, 'L')},
    {"zencore\\zoneinfo\\tzsmall.dat", "zencore/zoneinfo/tzsmall.dat", "small zone"},
};
// One argument that holds two directories separated by a blank, one written with a backslash and
// one with a slash. The stored names use backslashes for both.
const std::string LIST = "data\\ zencore/zoneinfo";
const std::string EXTENSIONS = ".msb .dat";
// The marker takes 16 bytes and the four header words another 16, so the records begin 32 bytes
// after the marker.
constexpr std::size_t SRC_OFF = 32;

// Where each file's name and contents lie, from SrcOff, and the image's
// length, for files in image order.
rescatImagePlaces layoutOf(const std::vector<rescatTreeFile>& files) {
  // The two measures have different origins: the entries of data and name count from SrcOff, while
  // totalBytes counts from the marker and so includes the 32 bytes in front. Code that compares
  // them has to add or subtract SRC_OFF.
  return rescatPlacesOf(rescatImageFilesOf(files));
}

using environment = std::vector<std::pair<std::string, std::string>>;

environment homeOf(const fs::path& home) {
  return {{"ZENTRA_HOME", home.string()}};
}

rescatRunResult rescat(const fs::path& home, std::vector<std::string> args) {
  // The directory list and the extensions go behind the caller's arguments, so a caller passes the
  // mode and, for -s, the library first. The command runs in home, because the listed directories
  // are relative.
  args.push_back(LIST);
  args.push_back(EXTENSIONS);
  return rescatRunBinary(args, home, homeOf(home));
}

rescatRunResult inspect(const fs::path& home, const std::vector<std::string>& args) {
  return rescatRunInspect(args, home, homeOf(home));
}

rescatRunResult check(const fs::path& home, const fs::path& library) {
  // The status tells three outcomes apart: 0 when library and tree agree, 1 when they differ, 2
  // when the comparison could not be made.
  return inspect(home, {"check", library.string(), LIST, EXTENSIONS});
}

// The tree built into a library once, stored and not: the tests work on
// copies.  failure is empty when everything was built.
struct builtLibrary {
  // Members are initialized in the order of declaration, and build() runs as the initializer of
  // the last one. It needs both directories and both paths, and it assigns marker and arrSize; if
  // failure stood in front of those two, their own initializers would set them back to 0
  // afterwards.
  rescatTempDir home;
  rescatTempDir dir;
  fs::path fresh = dir.path / "libfresh.so";
  fs::path stored = dir.path / "libstored.so";
  std::size_t marker = 0;
  std::uint32_t arrSize = 0;
  std::string failure = build();

  // Runs inside a member initializer, where a fatal gtest assertion cannot end the test. So the
  // first step that fails is returned as text, and InspectTest::SetUp turns that text into a
  // failure.
  std::string build() {
    rescatWriteTree(home, TREE);
    const rescatRunResult generated = rescat(home.path, {"-c"});
    if (generated.status != 0) {
      return "rescat -c: " + generated.out + generated.err;
    }
    const fs::path source = dir.write("vtxei.c", generated.out);
    const rescatShellResult compiled =
        rescatCompileC(RESCAT_C_COMPILER, {"-shared", "-fPIC"}, source, fresh);
    if (compiled.status != 0) {
      return "the compile: " + compiled.output;
    }
    // The copy has to be made before -s, which changes the file it is given. That leaves fresh as
    // the library that has not been stored.
    fs::copy_file(fresh, stored);
    const rescatRunResult filled = rescat(home.path, {"-s", stored.string()});
    if (filled.status != 0) {
      return "rescat -s: " + filled.out + filled.err;
    }
    const std::string bytes = rescatReadFile(fresh);
    // Found in fresh but used for copies of stored as well: stored began as a byte copy of fresh,
    // and the tests look for the marker at the same offset in both.
    marker = rescatMarkerIn(bytes).first;
    arrSize = rescatHeaderWord(bytes, marker, RESCAT_HDR_ARRSIZE);
    return "";
  }
};

const builtLibrary& built() {
  // Built on the first call and then shared by the tests of this process, so the compiler runs
  // once for the pair of libraries. A failed build is not tried again; its message stays in
  // failure.
  static const builtLibrary library;
  return library;
}

// A copy of the built tree and libraries for one test.
struct libraryCopy {
  // dir comes first because the other members are made from its path. Each test changes only files
  // below its own dir, which keeps the shared build as it was.
  rescatTempDir dir;
  fs::path home = dir.mkdir("home");
  fs::path fresh = dir.path / "libfresh.so";
  fs::path stored = dir.path / "libstored.so";
  libraryCopy() {
    // home already exists at this point, so the recursive copy puts the contents of the built tree
    // into it and not a further directory below it. The copies need a successful build: copy_file
    // throws when its source is missing.
    fs::copy(built().home.path, home, fs::copy_options::recursive);
    fs::copy_file(built().fresh, fresh);
    fs::copy_file(built().stored, stored);
  }
};

// One row of a listing.
struct listedRow {
  unsigned index = 0;
  unsigned offset = 0;
  unsigned size = 0;
  std::string name;
  // Lets EXPECT_EQ compare whole vectors of rows, so a wrong, absent or additional row fails a
  // test in one comparison.
  bool operator==(const listedRow&) const = default;
};
// gtest finds this overload through the argument's namespace and prints a differing row as text
// instead of as raw bytes.
void PrintTo(const listedRow& row, std::ostream* out) {
  *out << row.index << " " << row.offset << " " << row.size << " " << row.name;
}

// The text of list: the lines in front of the rows by their key, the rows.
struct listing {
  std::map<std::string, std::string> fields;
  std::vector<listedRow> rows;
};

// Reads the text in two phases. Lines count as "key: value" fields until the column heading that
// starts with "index " appears; from there on each line is a row. The tests compare the result
// with storedRows() and with maps of expected fields.
listing parseListing(const std::string& text) {
  listing parsed;
  std::istringstream lines(text);
  bool inRows = false;
  for (std::string line; std::getline(lines, line);) {
    if (inRows) {
      listedRow row;
      int used = 0;
      // %n is not counted in the result, hence 3. The blank in front of it skips the padding, so
      // used ends at the first character of the name, and a name with blanks inside is kept whole.
      // For a row without a name used is the length of the line, and the name becomes empty.
      EXPECT_EQ(std::sscanf(line.c_str(), "%u %u %u %n", &row.index, &row.offset, &row.size, &used),
                3)
          << line;
      row.name = line.substr(static_cast<std::size_t>(used));
      parsed.rows.push_back(row);
    } else if (line.starts_with("index ")) {
      inRows = true;
    } else {
      // Splits at the first ": " only, so a value may contain the same two characters again.
      const std::size_t colon = line.find(": ");
      EXPECT_NE(colon, std::string::npos) << line;
      parsed.fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  return parsed;
}

// The rows a stored library of files (in image order) lists.
std::vector<listedRow> storedRows(const std::vector<rescatTreeFile>& files) {
  // The index is simply the position in files, which is why files must already be in image order.
  // The offsets come from the layout computed by the test kit, not from the library, so a listing
  // is checked against an independent result.
  const rescatImagePlaces layout = layoutOf(files);
  std::vector<listedRow> rows;
  for (std::size_t i = 0; i < files.size(); ++i) {
    rows.push_back({static_cast<unsigned>(i), static_cast<unsigned>(layout.data[i]),
                    static_cast<unsigned>(files[i].bytes.size()), files[i].name});
  }
  return rows;
}

std::string recased(std::string name, char from, char to, char first) {
  for (char& c : name) {
    // Moves a letter from one range to the other by its distance from the start: with 'a', 'z',
    // 'A' the letter 'm' becomes 109 - 97 + 65 = 77, 'M'. Characters outside the range, such as
    // '_' and the backslash, stay as they are.
    c = c >= from && c <= to ? static_cast<char>(c - from + first) : c;
  }
  return name;
}

std::string unhex(std::string_view hex) {
  std::string bytes;
  // Takes two digits at a time, so "6869" gives "hi". The condition i + 1 < size ends the loop on
  // empty input and leaves out a single digit at the end.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

// What the client stand-in serves from library: the names in record order,
// and for every name asked (as given, in upper and in lower case), its bytes
// or none.
struct served {
  std::vector<std::string> names;
  // An entry without a value means that the library does not serve the name; an entry with an
  // empty string is a file of no bytes, such as data\empty.msb. The two must not be mixed up.
  std::map<std::string, std::optional<std::string>> files;
};

// Runs the loader once and matches its answers to the queries by position. Each asked name is
// passed once, but three answers come back for it, so the list of queries has to be built in the
// loader's order.
served serve(const fs::path& library, const std::vector<std::string>& asked) {
  served got;
  const rescatShellResult loaded = rescatRunLoader(library, "vtxei", asked);
  // Only the start of the output goes into the message, because the answer for the 300000-byte
  // file alone has 600000 hex digits.
  EXPECT_EQ(loaded.status, 0) << loaded.output.substr(0, 2000);
  std::istringstream lines(loaded.output);
  std::string line;
  std::getline(lines, line);  // init=... files=...
  std::vector<std::string> queries;
  for (const std::string& name : asked) {
    // Names that are already in lower case give the same query twice. Both answers are read, and
    // they share one entry in got.files.
    queries.push_back(name);
    queries.push_back(recased(name, 'a', 'z', 'A'));
    queries.push_back(recased(name, 'A', 'Z', 'a'));
  }
  std::size_t next = 0;
  while (std::getline(lines, line)) {
    if (line.starts_with("file ")) {
      got.names.push_back(line.substr(line.find(": ") + 2));
      continue;
    }
    EXPECT_LT(next, queries.size());
    // EXPECT_LT reports a surplus line but does not stop the function, so the loop must end here
    // before queries is indexed past its end.
    if (next == queries.size()) {
      break;
    }
    const std::string& query = queries[next++];
    EXPECT_TRUE(line.starts_with(query + ": ")) << line.substr(0, 200);
    const std::string answer = line.substr(query.size() + 2);
    if (answer == "missing") {
      got.files[query] = std::nullopt;
    } else {
      // The hex digits follow the first blank of the answer. Without a blank, find gives npos, and
      // npos + 1 wraps to 0, so the whole answer is decoded.
      got.files[query] = unhex(answer.substr(answer.find(' ') + 1));
    }
  }
  return got;
}

class InspectTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps gtest from running the test body, so no test copies libraries
    // that were not built or asks a loader that did not compile.
    ASSERT_EQ(built().failure, "");
    ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  }
};

TEST_F(InspectTest, ListShowsTheStoredImage) {
  const libraryCopy copy;
  const rescatRunResult listed = inspect(copy.home, {"list", copy.stored.string()});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  const listing parsed = parseListing(listed.out);
  // totalBytes is divided by 4 below because the listing gives the array in 32-bit words as well
  // as in bytes. Used and reserved are equal here, since the library was generated from the very
  // tree that was stored.
  const std::uint64_t total = layoutOf(TREE).totalBytes;
  const std::map<std::string, std::string> fields = {
      {"library", copy.stored.string()},
      {"array", "byte " + std::to_string(built().marker) + ", " + std::to_string(total / 4) +
                    " words (" + std::to_string(total) + " bytes)"},
      {"create version", "0x01000000"},
      {"store version", "0x01000000"},
      {"state", "stored"},
      {"files", std::to_string(TREE.size())},
      {"bytes", std::to_string(total) + " used of " + std::to_string(total) + " reserved"},
  };
  // The maps must be equal as a whole, so a further field fails too; a stored image therefore must
  // not show the "records" field that the other states have.
  EXPECT_EQ(parsed.fields, fields);
  EXPECT_EQ(parsed.rows, storedRows(TREE));
}

// The names, their order and every file's bytes as the client stand-in
// serves them from the library, asked in all three cases: extract gives the
// same, and nothing for a name the library does not serve.
TEST_F(InspectTest, ListAndExtractAgreeWithWhatTheLibraryServes) {
  const libraryCopy copy;
  std::vector<std::string> asked;
  for (const rescatTreeFile& file : TREE) {
    asked.push_back(file.name);
  }
  // Not in the tree. The loader must answer "missing" in all three spellings, and extract must
  // then refuse each of them.
  asked.push_back("data\\none.msb");
  const served library = serve(copy.stored, asked);

  const listing parsed = parseListing(inspect(copy.home, {"list", copy.stored.string()}).out);
  std::vector<std::string> listedNames;
  for (const listedRow& row : parsed.rows) {
    listedNames.push_back(row.name);
  }
  // Both lists are in record order, so this compares the order as well as the names.
  EXPECT_EQ(listedNames, library.names);
  for (const auto& [query, bytes] : library.files) {
    SCOPED_TRACE(query);
    // The same path serves every query, so extract has to replace what an earlier query left. The
    // map is sorted: DATA\BIG.MSB with 300000 bytes is followed by DATA\DUP.MSB, whose 9 bytes
    // must not keep a tail of the larger file.
    const fs::path output = copy.dir.path / "extracted";
    const rescatRunResult extracted =
        inspect(copy.home, {"extract", copy.stored.string(), query, "-o", output.string()});
    if (!bytes) {
      EXPECT_EQ(extracted.status, 1);
      EXPECT_EQ(extracted.err,
                "rescat-inspect: " + copy.stored.string() + ": no file " + query + "\n");
      continue;
    }
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(extracted.err, "");
    const std::string got = rescatReadFile(output);
    EXPECT_EQ(got.size(), bytes->size());
    // A plain comparison keeps gtest from printing up to 300000 bytes on failure; the sizes are
    // compared separately above to give a useful message.
    EXPECT_TRUE(got == *bytes) << "the bytes differ";
  }
  // Standard output carries the bytes as they are.
  const rescatRunResult toOutput =
      inspect(copy.home, {"extract", copy.stored.string(), "DATA\\MIXED.MSB"});
  EXPECT_EQ(toOutput.status, 0);
  // Record 6 is data\Mixed.msb, stored in mixed case and asked for in upper case.
  EXPECT_TRUE(toOutput.out == TREE[6].bytes);
}

TEST_F(InspectTest, ExtractAllRebuildsTheTree) {
  const libraryCopy copy;
  const fs::path out = copy.dir.path / "out";
  // The directory out does not exist yet, so extract has to create it and the directories below
  // it.
  const rescatRunResult extracted =
      inspect(copy.home, {"extract", copy.stored.string(), "--all", out.string()});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "");
  EXPECT_EQ(extracted.err, "");
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.is_regular_file()) {
      found.push_back(fs::relative(entry.path(), out).generic_string());
    }
  }
  // A directory iterator gives entries in no fixed order, so both lists are sorted before they are
  // compared. This comparison catches files that should not be there; the loop below checks the
  // contents of those that should.
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected;
  for (const rescatTreeFile& file : TREE) {
    expected.push_back(file.path);
    EXPECT_TRUE(rescatReadFile(out / file.path) == file.bytes) << file.path;
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

// Header word 1 as the states have it, on copies of the stored library and
// the one never stored.
TEST_F(InspectTest, EveryStateIsListedAndOnlyAStoredImageIsExtracted) {
  struct stateCase {
    std::string state;
    bool fresh;                            // the library never stored, else the stored one
    // Without a value the word stays as the build or the store wrote it.
    std::optional<std::uint32_t> version;  // header word 1 set to this
    bool named;                            // the rows carry the names
  };
  const std::vector<stateCase> cases = {
      {"stored", false, std::nullopt, true},
      {"generated, never stored", true, std::nullopt, false},
      {"incomplete store", false, 0, true},
      {"stored by another version", false, 0x01000001, true},
  };
  const rescatImagePlaces layout = layoutOf(TREE);
  for (const stateCase& c : cases) {
    SCOPED_TRACE(c.state);
    const libraryCopy copy;
    const fs::path library = c.fresh ? copy.fresh : copy.stored;
    if (c.version) {
      std::string bytes = rescatReadFile(library);
      // Skips the 16 marker bytes and one header word, so the word at marker + 20 is replaced. The
      // rest of the image stays intact, which is why the names, sizes and offsets of these cases
      // can still be listed.
      rescatSetWordAt(bytes, built().marker + 16 + 4 * RESCAT_HDR_STORE_VERSION, *c.version);
      // Both libraries lie directly in copy.dir, so writing under the file name alone replaces the
      // file that library points to.
      copy.dir.write(library.filename().string(), bytes);
    }
    const rescatRunResult listed = inspect(copy.home, {"list", library.string()});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    const listing parsed = parseListing(listed.out);
    EXPECT_EQ(parsed.fields.at("state"), c.state);
    const bool stored = c.state == "stored";
    EXPECT_EQ(parsed.fields.count("records"), stored ? 0u : 1u);
    if (!stored) {
      EXPECT_EQ(parsed.fields.at("records"), "unchecked, as they lie (the image is not stored)");
      EXPECT_EQ(parsed.fields.at("bytes"), std::to_string(layout.totalBytes) + " reserved");
    }
    std::vector<listedRow> rows = storedRows(TREE);
    if (!c.named) {
      for (listedRow& row : rows) {
        // In a library that has not been stored the number of records is already fixed, but their
        // words are still zero and there are no names. So 12 rows are expected with nothing but
        // their index.
        row = listedRow{row.index, 0, 0, ""};
      }
    }
    EXPECT_EQ(parsed.rows, rows);

    const rescatRunResult extracted =
        inspect(copy.home, {"extract", library.string(), "data\\a.msb"});
    EXPECT_EQ(extracted.status, stored ? 0 : 1);
    EXPECT_EQ(extracted.out, stored ? "hello" : "");
    EXPECT_EQ(extracted.err, stored ? ""
                                    : "rescat-inspect: " + library.string() +
                                          ": the image is not stored: " + c.state + "\n");
    const rescatRunResult checked = check(copy.home, library);
    EXPECT_EQ(checked.status, stored ? 0 : 2);
    // Empty in each state: a stored image has no differences to report here, and for the others
    // check stops with status 2 and gives its reason elsewhere.
    EXPECT_EQ(checked.out, "");
  }
}

// check runs from anywhere: -C (or --directory=) names the directory the
// walk runs in, --home the product home; the library and the home are named
// from where the command runs.  Without them, from elsewhere, the walk finds
// nothing of the tree.
TEST(InspectCheck, RunsFromAnotherDirectoryWithDirectoryAndHome) {
  const libraryCopy copy;
  const rescatTempDir elsewhere;
  // Relative to the directory where the command runs, not to the one given with -C. The test would
  // fail if the tool changed directory first and resolved the library and the home afterwards.
  const fs::path relativeLibrary = fs::relative(copy.stored, elsewhere.path);
  const fs::path relativeHome = fs::relative(copy.home, elsewhere.path);
  const std::vector<std::vector<std::string>> ways = {
      {"check", "-C", copy.home.string(), "--home", copy.home.string()},
      {"check", "--directory=" + copy.home.string(), "--home=" + copy.home.string()},
      {"check", "-C", relativeHome.string(), "--home", relativeHome.string()},
  };
  // Each way is taken by value because the library, the list and the extensions are appended to
  // it.
  for (std::vector<std::string> args : ways) {
    SCOPED_TRACE(args[2]);
    for (const std::string& word : {relativeLibrary.string(), LIST, EXTENSIONS}) {
      args.push_back(word);
    }
    // No ZENTRA_HOME at all: --home gives it.
    const rescatRunResult checked = rescatRunInspect(args, elsewhere.path, {});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "");
    EXPECT_EQ(checked.err, "");
  }
  const rescatRunResult lost = rescatRunInspect({"check", copy.stored.string(), LIST, EXTENSIONS},
                                                elsewhere.path, homeOf(copy.home));
  // Only a failure is required, not a certain status or text.
  EXPECT_NE(lost.status, 0);
  const rescatRunResult missing = rescatRunInspect(
      {"check", "-C", (elsewhere.path / "nope").string(), copy.stored.string(), LIST},
      elsewhere.path, homeOf(copy.home));
  EXPECT_EQ(missing.status, 2);
  // Only the start is compared, since the reason given by the system follows on the next line.
  EXPECT_TRUE(missing.err.starts_with("rescat-inspect: cannot change to directory " +
                                      (elsewhere.path / "nope").string() + "\n"))
      << missing.err;
  const rescatRunResult notForList =
      rescatRunInspect({"list", "-C", copy.home.string(), copy.stored.string()}, elsewhere.path);
  EXPECT_EQ(notForList.status, 2);
  EXPECT_TRUE(notForList.err.starts_with("rescat-inspect: list: takes neither -C nor --home\n"))
      << notForList.err;
}

// The tree changed after the store: check names every difference, and what
// would block the next store.
TEST_F(InspectTest, CheckNamesWhatChangedInTheTree) {
  // Two questions are answered together. The content, size, missing and extra lines tell what
  // differs now; a blocked line tells that another store could not succeed without a rebuild. A
  // changed number of files blocks even when a file was removed, while a rename in case only keeps
  // the number at 12 and does not.
  struct changeCase {
    std::string what;
    std::function<void(const fs::path& home)> change;
    int status;
    std::string out;
  };
  // Returns nothing because ASSERT_TRUE leaves the function with a plain return. A failed write
  // therefore ends only this lambda, not the test that called it.
  const auto rewrite = [](const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out) << "cannot write " << file;
  };
  const std::uint64_t capacity = layoutOf(TREE).totalBytes;
  // The end of the last file when the large one has grown by 100 bytes.
  std::vector<rescatTreeFile> grown = TREE;
  // The files behind the large one move back when it grows, so the need has to be computed from a
  // new layout and not by adding 100 to the old one. By contrast, data\a.msb growing from 5 to 6
  // bytes still fits in the same 8 bytes, since data offsets are multiples of 8.
  grown[2].bytes = noNul(300100);
  // The end is that of the last file's own bytes, without rounding. SRC_OFF is added because the
  // offset counts from SrcOff, while the capacity it is compared with counts from the marker.
  const std::uint64_t grownNeed = SRC_OFF + layoutOf(grown).data.back() + grown.back().bytes.size();
  const std::string rebuild = ": run rescat -c and rebuild the library\n";
  const std::vector<changeCase> cases = {
      {"nothing", [](const fs::path&) {}, 0, ""},
      {"a file edited within its size",
       [&](const fs::path& home) { rewrite(home / "data/one.msb", rescatPatterned(2048, 6)); }, 1,
       "content data\\one.msb\n"},
      {"a byte changed deep in the large file",
       [&](const fs::path& home) {
         std::string bytes = noNul(300000);
         // The last byte lies in the second 256 KiB piece, as 299999 is beyond 262144, so a
         // comparison that stopped after the first piece would miss it. The byte there was 299999
         // * 7 % 255 + 1 = 69, 'E', so 'Z' is a real change while the size stays the same.
         bytes[299999] = 'Z';
         rewrite(home / "data/big.msb", bytes);
       },
       1, "content data\\big.msb\n"},
      {"a file grown within its rounding",
       [&](const fs::path& home) { rewrite(home / "data/a.msb", "hello!"); }, 1,
       "size data\\a.msb\n"},
      {"a file shrunk", [&](const fs::path& home) { rewrite(home / "data/three.msb", "3"); }, 1,
       "size data\\three.msb\n"},
      {"a file grown past the room",
       [&](const fs::path& home) { rewrite(home / "data/big.msb", noNul(300100)); }, 1,
       "size data\\big.msb\nblocked: no room: the files need " + std::to_string(grownNeed) +
           " bytes of the array, which holds " + std::to_string(capacity) + rebuild},
      {"a file added", [&](const fs::path& home) { rewrite(home / "data/new.msb", "new"); }, 1,
       "missing data\\new.msb\nblocked: another number of files: the library reserves 12, the "
       "tree has 13" +
           rebuild},
      {"a file removed", [](const fs::path& home) { fs::remove(home / "data/Mixed.msb"); }, 1,
       "extra data\\Mixed.msb\nblocked: another number of files: the library reserves 12, the "
       "tree has 11" +
           rebuild},
      {"a file renamed in case only",
       [](const fs::path& home) { fs::rename(home / "data/a.msb", home / "data/A.msb"); }, 1,
       "missing data\\A.msb\nextra data\\a.msb\n"},
  };
  for (const changeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy for each case, so that the changes do not add up.
    const libraryCopy copy;
    c.change(copy.home);
    const rescatRunResult checked = check(copy.home, copy.stored);
    EXPECT_EQ(checked.status, c.status);
    EXPECT_EQ(checked.out, c.out);
    EXPECT_EQ(checked.err, "");
  }
}

TEST_F(InspectTest, CheckWritesOneJsonObject) {
  const libraryCopy copy;
  fs::remove(copy.home / "data/_x.msb");
  // No extensions are passed, hence "ext_list": null below. The text is compared exactly,
  // including the order of the keys. A backslash in a name is doubled once for JSON and once more
  // for the C++ literal, which is why four of them stand for one.
  const rescatRunResult checked =
      inspect(copy.home, {"check", copy.stored.string(), LIST, "--json"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.err, "");
  EXPECT_EQ(checked.out,
            "{\n"
            "  \"library\": \"" +
                copy.stored.string() +
                "\",\n"
                "  \"dir_list\": \"data\\\\ zencore/zoneinfo\",\n"
                "  \"ext_list\": null,\n"
                "  \"library_files\": 12,\n"
                "  \"tree_files\": 11,\n"
                "  \"same\": false,\n"
                "  \"differences\": [\n"
                "    {\"kind\": \"extra\", \"name\": \"data\\\\_x.msb\"}\n"
                "  ],\n"
                "  \"blocked\": {\"reason\": \"count\", \"message\": \"another number of "
                "files: the library reserves 12, the tree has 11: run rescat -c and "
                "rebuild the library\"}\n"
                "}\n");
}

// What keeps check from telling: status 2 and the reason, nothing on
// standard output.
TEST_F(InspectTest, CheckThatCannotTellSaysWhy) {
  struct troubleCase {
    std::string what;
    // Damages the copy where the case needs it and returns the arguments that follow "check". It
    // is called once per copy, before the command runs.
    std::function<std::vector<std::string>(const libraryCopy& copy)> prepare;
    std::string err;  // the start of standard error; {lib} and {home} stand for the paths
  };
  const std::vector<troubleCase> cases = {
      {"a library without an image",
       [](const libraryCopy& copy) {
         // A readable file of 5 bytes, so it is the search for the marker that fails and not the
         // opening of the file.
         return std::vector<std::string>{(copy.home / "data/a.msb").string(), LIST};
       },
       "rescat-inspect: {home}/data/a.msb: no image: the file holds no marker that a whole header "
       "follows\n"},
      {"no library",
       [](const libraryCopy& copy) {
         return std::vector<std::string>{(copy.dir.path / "missing.so").string(), LIST};
       },
       "rescat-inspect: cannot read {dir}/missing.so\nZEN-27300: open failed, ENOENT\n"},
      {"a stored file that cannot be read",
       [](const libraryCopy& copy) {
         // A FIFO takes the place of the file under the same name, so the walk still finds
         // data\a.msb. Opening a FIFO for reading normally waits for a writer; the expected
         // message shows that it is refused because it is not a regular file.
         fs::remove(copy.home / "data/a.msb");
         EXPECT_EQ(
             rescatShell("mkfifo " + rescatShellQuote((copy.home / "data/a.msb").string())).status,
             0);
         return std::vector<std::string>{copy.stored.string(), LIST};
       },
       "rescat-inspect: cannot read data\\a.msb\nZEN-27300: not a regular file, EINVAL\n"},
      {"a walk that fails: no large time zone file",
       [](const libraryCopy& copy) {
         // Here the walk over the tree itself fails, before files are compared. Its message comes
         // without the "rescat-inspect: " prefix.
         fs::remove(copy.home / "zencore/zoneinfo/tzlarge.dat");
         return std::vector<std::string>{copy.stored.string(), LIST};
       },
       "Error: Cannot get path and size of the 2 timezone file\n"},
  };
  for (const troubleCase& c : cases) {
    SCOPED_TRACE(c.what);
    const libraryCopy copy;
    std::vector<std::string> args = {"check"};
    for (const std::string& arg : c.prepare(copy)) {
      args.push_back(arg);
    }
    const rescatRunResult checked = inspect(copy.home, args);
    std::string err = c.err;
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{home}", copy.home.string()},
          {"{dir}", copy.dir.path.string()}}) {
      // Replaces one occurrence per round until none is left. This ends only because the temporary
      // paths do not themselves contain the key.
      for (std::size_t at; (at = err.find(key)) != std::string::npos;) {
        err.replace(at, key.size(), value);
      }
    }
    EXPECT_EQ(checked.status, 2);
    EXPECT_EQ(checked.out, "");
    // Only the beginning has to match. If standard error is shorter than expected, substr returns
    // what there is and the comparison fails normally.
    EXPECT_EQ(checked.err.substr(0, err.size()), err) << checked.err;
  }
}

// Corrupted copies of the stored library: each finding is reported with the
// record and the number it concerns, and the status is 1; the records that
// pass are listed all the same.
TEST_F(InspectTest, ACorruptedLibraryIsReportedNotFollowed) {
  const rescatImagePlaces layout = layoutOf(TREE);
  const std::size_t marker = built().marker;
  const std::size_t srcOff = marker + SRC_OFF;
  const std::uint64_t array = layout.totalBytes;
  // Record offsets count from SrcOff, so the limit they are compared with is 32 bytes less than
  // the array's length.
  const std::uint64_t end = array - SRC_OFF;  // the array's end, from SrcOff
  const std::uint64_t records = 16 * TREE.size();
  // A record has 16 bytes, four words: word 0 is the data offset, word 1 the name offset and word
  // 2 the size. recordWord(3, 2) is srcOff + 48 + 8.
  const auto recordWord = [srcOff](std::size_t record, std::size_t word) {
    return srcOff + 16 * record + 4 * word;
  };
  const auto header = [marker](int word) {
    return marker + 16 + 4 * static_cast<std::size_t>(word);
  };
  const auto n = [](std::uint64_t value) { return std::to_string(value); };
  struct corruptionCase {
    std::string what;
    std::function<void(std::string& bytes)> corrupt;
    std::vector<std::string>
        lines;  // each a line of standard error, after "rescat-inspect: <lib>: "
    std::vector<unsigned> missing;                 // the records that are not listed
    std::map<unsigned, std::string> renamed = {};  // the names that listed records show instead
  };
  // Expected numbers follow from the layout. An array of 7 words has 28 bytes, but 12 records end
  // at 32 + 192 = 224. With NUMFILES 11 the names would begin at 176, while record 0 still points
  // to 192. With 5000 the records would end at 80000. 0x40000000 words are 2^32 bytes, which
  // 32-bit arithmetic would turn into 0.
  const std::vector<corruptionCase> cases = {
      {"ARRSIZE of 7 words",
       [&](std::string& bytes) { rescatSetWordAt(bytes, header(RESCAT_HDR_ARRSIZE), 7); },
       {"header word 3 (ARRSIZE) is 7 words: an array has from 8 to 1073741822",
        "header word 2 (NUMFILES) is 12: its records end at byte " + n(SRC_OFF + records) +
            ", past the array's 28 bytes"},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"ARRSIZE past the end of the file",
       [&](std::string& bytes) { rescatSetWordAt(bytes, header(RESCAT_HDR_ARRSIZE), 0x40000000); },
       {"header word 3 (ARRSIZE) is 1073741824 words: an array has from 8 to 1073741822",
        "the array of 4294967296 bytes at byte " + n(marker) +
            " runs past the end of the file, which has " + n(fs::file_size(built().stored)) +
            " bytes"},
       {}},
      {"ARRSIZE two words short",
       [&](std::string& bytes) {
         // Eight bytes less cut only into the last file: its 10 bytes no longer fit, and the other
         // eleven records still pass.
         rescatSetWordAt(bytes, header(RESCAT_HDR_ARRSIZE),
                         static_cast<std::uint32_t>(array / 4 - 2));
       },
       {"record 11: data offset (word 0) " + n(layout.data[11]) + " and size (word 2) 10 end at " +
        n(layout.data[11] + 10) + ", past the end of the array at " + n(end - 8)},
       {11}},
      {"NUMFILES one less",
       [&](std::string& bytes) { rescatSetWordAt(bytes, header(RESCAT_HDR_NUMFILES), 11); },
       {"record 0: name offset (word 1) " + n(records) + " is not " + n(records - 16) +
        ", where the name area begins"},
       {0, 11}},
      {"NUMFILES above what an image holds",
       [&](std::string& bytes) { rescatSetWordAt(bytes, header(RESCAT_HDR_NUMFILES), 5000); },
       {"header word 2 (NUMFILES) is 5000, more than the 4096 files an image holds",
        "record 0: data offset (word 0) " + n(layout.data[0]) +
            " lies among the records, which end at 80000"},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"a record pointing past the array",
       [&](std::string& bytes) {
         rescatSetWordAt(bytes, recordWord(2, 0), static_cast<std::uint32_t>(end));
       },
       {"record 2: data offset (word 0) " + n(end) + " and size (word 2) 300000 end at " +
        n(end + 300000) + ", past the end of the array at " + n(end)},
       {2}},
      {"offsets that overflow 32 bits when added",
       [&](std::string& bytes) {
         // The sum is 4294967288 + 16 = 4294967304, which would wrap to 8 in 32 bits and look like
         // a valid end. The offset is a multiple of 8, so the check for alignment does not hide
         // the one for the range.
         rescatSetWordAt(bytes, recordWord(3, 0), 0xFFFFFFF8u);
         rescatSetWordAt(bytes, recordWord(3, 2), 0x10);
       },
       {"record 3: data offset (word 0) 4294967288 and size (word 2) 16 end at 4294967304, past "
        "the end of the array at " +
        n(end)},
       {3}},
      {"a name offset that wraps past 32 bits",
       [&](std::string& bytes) { rescatSetWordAt(bytes, recordWord(4, 1), 0xFFFFFFFFu); },
       {"record 4: name offset (word 1) 4294967295 lies outside the name area, from " + n(records) +
        " to the end of the array at " + n(end)},
       {4}},
      {"a data offset that is not a multiple of 8",
       [&](std::string& bytes) {
         // Four bytes further is still behind the records and inside the array, so only the
         // alignment is at fault.
         rescatSetWordAt(bytes, recordWord(1, 0), static_cast<std::uint32_t>(layout.data[1] + 4));
       },
       {"record 1: data offset (word 0) " + n(layout.data[1] + 4) + " is not a multiple of 8"},
       {1}},
      {"a data offset among the records",
       [&](std::string& bytes) { rescatSetWordAt(bytes, recordWord(5, 0), 16); },
       {"record 5: data offset (word 0) 16 lies among the records, which end at " + n(records)},
       {5}},
      {"a name without terminator",
       [&](std::string& bytes) {
         // The last 20 bytes of the array hold no NUL, and the name begins there.
         bytes.replace(marker + array - 20, 20, std::string(20, 'n'));
         // With only 20 bytes left the name reaches the end of the array long before the 8191-byte
         // limit, which gives the message about the terminator. The overwritten bytes belong to
         // file contents, which list does not compare, so no other record is reported.
         rescatSetWordAt(bytes, recordWord(6, 1), static_cast<std::uint32_t>(end - 20));
       },
       {"record 6: the name at offset (word 1) " + n(end - 20) +
        " has no terminator before the end of the array"},
       {6}},
      {"a name longer than a path can be",
       [&](std::string& bytes) {
         // The name now points at the contents of data\big.msb: 300000 bytes without a NUL, far
         // more than 8191. This is what noNul is needed for.
         rescatSetWordAt(bytes, recordWord(7, 1), static_cast<std::uint32_t>(layout.data[2]));
       },
       {"record 7: the name at offset (word 1) " + n(layout.data[2]) +
        " is longer than the 8191 bytes a name can have"},
       {7}},
      {"names out of order",
       [&](std::string& bytes) {
         // Records 8 and 9 exchange names. Record 8 then shows data\UPPER.MSB, which still sorts
         // after data\one.msb and is listed under that name; record 9 shows data\three.msb, which
         // sorts before it, and is the one refused.
         rescatSetWordAt(bytes, recordWord(8, 1), static_cast<std::uint32_t>(layout.name[9]));
         rescatSetWordAt(bytes, recordWord(9, 1), static_cast<std::uint32_t>(layout.name[8]));
       },
       {"record 9: its name sorts before the name of record 8, out of the lookup's order"},
       {9},
       {{8, TREE[9].name}}},
      {"a cut file",
       [&](std::string& bytes) { bytes.resize(srcOff + layout.data[2] + 1000); },
       {"the array of " + n(array) + " bytes at byte " + n(marker) +
            " runs past the end of the file, which has " + n(srcOff + layout.data[2] + 1000) +
            " bytes",
        "record 2: data offset (word 0) " + n(layout.data[2]) +
            " and size (word 2) 300000 end at " + n(layout.data[2] + 300000) +
            ", past the end of the array at " + n(layout.data[2] + 1000)},
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const corruptionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const libraryCopy copy;
    std::string bytes = rescatReadFile(copy.stored);
    c.corrupt(bytes);
    // Replaces the file at copy.stored, so the commands below read the corrupted bytes.
    copy.dir.write("libstored.so", bytes);
    const std::string library = copy.stored.string();

    const rescatRunResult listed = inspect(copy.home, {"list", library});
    EXPECT_EQ(listed.status, 1);
    const std::string prefix = "rescat-inspect: " + library + ": ";
    std::string err;
    for (const std::string& line : c.lines) {
      err += prefix + line + "\n";
    }
    // In these cases more records fail than there are lines spelled out, so only the start is
    // compared. In the others the whole text must match, and an unexpected finding fails the test.
    // The choice depends on the title of the case, so a changed title has to be changed here too.
    if (c.what.starts_with("NUMFILES above") || c.what.starts_with("ARRSIZE of 7") ||
        c.what.starts_with("a cut file")) {
      EXPECT_EQ(listed.err.substr(0, err.size()), err);
    } else {
      EXPECT_EQ(listed.err, err);
    }
    std::vector<listedRow> rows;
    for (const listedRow& row : storedRows(TREE)) {
      // With NUMFILES at 11 the tool does not look at record 11 at all, so its row is left out
      // without a finding of its own. This also depends on the title of the case.
      if (std::find(c.missing.begin(), c.missing.end(), row.index) == c.missing.end() &&
          row.index < (c.what == "NUMFILES one less" ? 11u : 12u)) {
        rows.push_back(row);
        if (c.renamed.count(row.index) != 0) {
          rows.back().name = c.renamed.at(row.index);
        }
      }
    }
    EXPECT_EQ(parseListing(listed.out).rows, rows);

    // Nothing is taken out of it, and check cannot tell.
    const rescatRunResult extracted = inspect(copy.home, {"extract", library, "data\\a.msb"});
    // data\a.msb is record 1, which is intact in most of these cases. extract refuses all the
    // same: one finding anywhere in the image is enough.
    EXPECT_EQ(extracted.status, 1);
    EXPECT_EQ(extracted.out, "");
    EXPECT_EQ(check(copy.home, copy.stored).status, 2);
  }
}

// A Windows DLL holds the same image: the native programs store into it and
// read it.  The DLL is built from the generated source by mingw-w64, with a
// VTXSharedLibInit of its own in place of the client library's.
TEST_F(InspectTest, TheNativeReaderReadsAWindowsDll) {
  const std::string compiler = RESCAT_MINGW_C_COMPILER;
  if (compiler.empty() || !rescatHaveProgram(compiler)) {
    GTEST_SKIP() << "no mingw-w64 C compiler";
  }
  const libraryCopy copy;
  // The source is generated again from the copied tree, so the DLL reserves room for the same
  // files, and storedRows(TREE) holds for it as well.
  const rescatRunResult generated = rescat(copy.home, {"-c"});
  ASSERT_EQ(generated.status, 0);
  const fs::path source = copy.dir.write("vtxei.c", generated.out);
  const fs::path stub = copy.dir.write(
      "stub.c",
      "#include <vtx.h>\n"
      "sword VTXSharedLibInit(dvoid* m, dvoid* l, ub4 f, sword c, dvoid* v[],\n"
      "                       VTXEnvCallbackType cb) {\n"
      "  (void)m; (void)l; (void)f; (void)c; (void)v; return cb != 0 ? VTX_SUCCESS : VTX_ERROR;\n"
      "}\n");
  const fs::path dll = copy.dir.path / "vtxei.dll";
  const rescatShellResult compiled = rescatShell(
      rescatShellQuote(compiler) + " -shared -std=c17 -I" +
      rescatShellQuote(rescatClientInclude().string()) + " " + rescatShellQuote(source.string()) +
      " " + rescatShellQuote(stub.string()) + " -o " + rescatShellQuote(dll.string()));
  ASSERT_EQ(compiled.status, 0) << compiled.output;
  // A Windows executable image begins with these two letters, so this shows that the compiler
  // produced a DLL and not a library for the build machine.
  ASSERT_EQ(rescatReadFile(dll).substr(0, 2), "MZ");

  const rescatRunResult fresh = inspect(copy.home, {"list", dll.string()});
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(parseListing(fresh.out).fields.at("state"), "generated, never stored");
  // Stores in place, into the file that was just listed as never stored. The rows and the tree can
  // be compared only after this.
  ASSERT_EQ(rescat(copy.home, {"-s", dll.string()}).status, 0);
  const rescatRunResult listed = inspect(copy.home, {"list", dll.string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(parseListing(listed.out).fields.at("state"), "stored");
  EXPECT_EQ(parseListing(listed.out).rows, storedRows(TREE));
  // Stored as tzsmall.dat and asked for in upper case, so the lookup has to ignore case in a DLL
  // too.
  const rescatRunResult extracted =
      inspect(copy.home, {"extract", dll.string(), "zencore\\zoneinfo\\TZSMALL.DAT"});
  EXPECT_EQ(extracted.out, "small zone");
  EXPECT_EQ(check(copy.home, dll).status, 0);
}

}  // namespace
