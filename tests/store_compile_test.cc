// The two build phases on a real library: `rescat -c` on a tree, the
// generated source compiled into a shared library by each C compiler,
// `rescat -s` into that library file, then the image as the file holds it and
// the embedded files as a program that loads the library finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "image/layout.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/text.h"
#include "kit/tool_run.h"
#include "support/c_build.h"
#include "support/golden.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

// The tree in the order the image holds it, which is none of the orders the
// files come in otherwise: the walk gives B, Wide and Zed first (raw bytes),
// and tzsmall before tzlarge.  A name's letters count as small ones, so '_'
// goes before them all; a name that begins a longer one comes first.  Most
// sizes need padding; big and Wide take more than one copy chunk of 2048.
const std::vector<rescatTreeFile> TREE = {
    {"data\\_c.msb", "data/_c.msb", "x"},
    {"data\\a.msb", "data/a.msb", "hello"},
    {"data\\a.msb.msb", "data/a.msb.msb", "sixteen bytes..."},
    {"data\\B.msb", "data/B.msb", "capital B fil"},
    {"data\\big.msb", "data/big.msb", rescatPatterned(5000, 1)},
    {"data\\empty.msb", "data/empty.msb", ""},
    {"data\\Wide.msb", "data/Wide.msb", rescatPatterned(4096, 100)},
    {"data\\Zed.msb", "data/Zed.msb", "Zed...."},
    {"zencore\\zoneinfo\\tzlarge.dat", "zencore/zoneinfo/tzlarge.dat", std::string(40, 'L')},
    {"zencore\\zoneinfo\\tzsmall.dat", "zencore/zoneinfo/tzsmall.dat", "small zone"},
};
constexpr std::string_view DIRECTORY_LIST = "data\\*.msb zencore/zoneinfo";
constexpr std::string_view EXTENSIONS = ".msb .dat";
constexpr std::size_t SRC_OFF = 32;  // marker and header
constexpr std::uint64_t COPY_CHUNK = 2048;

// Where each file's name and contents go, counted from SrcOff, for files in
// image order; and the image's length.
rescatImagePlaces layoutOf(const std::vector<rescatTreeFile>& files) {
  return rescatPlacesOf(rescatImageFilesOf(files));
}

// A library compiled from the source that `rescat -c` generated for the tree
// in home: its path, its bytes as the compiler left them, and its marker.
struct builtLibrary {
  fs::path path;
  std::string fresh;
  std::size_t marker = 0;
  std::uint32_t arrSize = 0;
};

rescatRunResult runIn(const rescatTempDir& home, std::vector<std::string> args) {
  args.push_back(std::string(DIRECTORY_LIST));
  args.push_back(std::string(EXTENSIONS));
  return rescatRunBinary(args, home.path, {{"ZENTRA_HOME", home.path.string()}});
}

// Check with ASSERT_FALSE(HasFailure()) before using the result.
builtLibrary buildLibrary(const rescatTempDir& home, const rescatTempDir& dir,
                          const std::string& compiler, const std::string& level) {
  builtLibrary built;
  const rescatRunResult generated = runIn(home, {"-c"});
  EXPECT_EQ(generated.status, 0) << generated.out;
  EXPECT_EQ(generated.err, "");
  built.path = rescatCompileLibrary(dir, compiler, level, generated.out);
  built.fresh = rescatReadFile(built.path);
  const rescatMarkerHits marker = rescatMarkerIn(built.fresh);
  EXPECT_EQ(marker.count, 1);
  if (marker.count == 1) {
    built.marker = marker.first;
    built.arrSize = rescatHeaderWord(built.fresh, built.marker, RESCAT_HDR_ARRSIZE);
    EXPECT_LE(built.marker + 4 * std::size_t{built.arrSize}, built.fresh.size());
  }
  return built;
}

rescatRunResult store(const rescatTempDir& home, const fs::path& library) {
  return runIn(home, {"-s", library.string()});
}

// before, the library's bytes, as a store of files (in image order) leaves
// them.
std::string storedImage(const std::string& before, std::size_t marker,
                        const std::vector<rescatTreeFile>& files) {
  return rescatStoredLibrary(before, marker, rescatImageFilesOf(files));
}

// The summary line of `rescat -s` for files, with its words after the head.
std::string summary(const std::string& head, const std::vector<rescatTreeFile>& files,
                    const std::string& words, const std::string& count) {
  const std::uint64_t total = layoutOf(files).totalBytes;
  return head + " = " + std::to_string(total) + words + std::to_string(total / 4) + count +
         std::to_string(files.size()) + "\n";
}

// What `rescat -s` prints when it stores files into the array that the
// create phase reserved for reserved.
std::string storeReport(const std::vector<rescatTreeFile>& files,
                        const std::vector<rescatTreeFile>& reserved) {
  std::string report;
  for (const rescatTreeFile& file : files) {
    report += "\"" + file.name + "\", size = " + std::to_string(file.bytes.size()) + "\n";
  }
  return report + summary("totalBytes", files, ", arrSize = ", " File=") +
         summary("totalBytes rsvd", reserved, ", arrSize rsvd =", ", Files rsvd = ");
}

// The loader's report on a library that holds files in image order: every
// record's name, and each file's bytes under its name in all three cases.
std::string loadedReport(const std::vector<rescatTreeFile>& files) {
  std::string report =
      "init=0 files=" + std::to_string(files.size()) + " small=tzsmall.dat large=tzlarge.dat\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    report += "file " + std::to_string(i) + ": " + files[i].name + "\n";
  }
  for (const rescatTreeFile& file : files) {
    const std::string answer =
        ": " + std::to_string(file.bytes.size()) + " " + rescatHexBytes(file.bytes) + "\n";
    report += file.name + answer;
    report += rescatAsciiUpper(file.name) + answer;
    report += rescatAsciiLower(file.name) + answer;
  }
  return report;
}

void expectLoads(const fs::path& library, const std::vector<rescatTreeFile>& files) {
  ASSERT_EQ(rescatLoader().build.status, 0) << rescatLoader().build.output;
  std::vector<std::string> names;
  for (const rescatTreeFile& file : files) {
    names.push_back(file.name);
  }
  const rescatShellResult loaded = rescatRunLoader(library, "vtxei", names);
  EXPECT_EQ(loaded.status, 0) << loaded.output;
  EXPECT_TRUE(rescatSameBytes(loaded.output, loadedReport(files)));
}

void expectStored(const rescatRunResult& stored, const std::vector<rescatTreeFile>& files,
                  const std::vector<rescatTreeFile>& reserved = TREE) {
  EXPECT_EQ(stored.status, 0);
  EXPECT_EQ(stored.out, storeReport(files, reserved));
  EXPECT_EQ(stored.err, "");
}

// An optimiser that took the array for the zeros it was compiled with would
// fold the lookups away; the stored library must still serve every file, in
// every standard, with link-time optimisation and with hidden visibility.
class StoreMatrixTest : public testing::TestWithParam<std::tuple<rescatCCompiler, rescatCLevel>> {};

TEST_P(StoreMatrixTest, StoresEveryFileWhereTheLibraryFindsIt) {
  const auto& [compiler, level] = GetParam();
  if (!rescatHaveProgram(compiler.program)) {
    GTEST_SKIP() << compiler.program << " not found";
  }
  const rescatTempDir home;
  rescatWriteTree(home, TREE);
  const rescatTempDir dir;
  const builtLibrary built = buildLibrary(home, dir, compiler.program, level.flag);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(built.arrSize, layoutOf(TREE).totalBytes / 4);

  expectStored(store(home, built.path), TREE);
  const std::string once = rescatReadFile(built.path);
  EXPECT_TRUE(rescatSameBytes(once, storedImage(built.fresh, built.marker, TREE), built.marker));
  expectLoads(built.path, TREE);

  // Nothing changed, so nothing changes.
  expectStored(store(home, built.path), TREE);
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(built.path), once, built.marker));
}

INSTANTIATE_TEST_SUITE_P(EachCompilerAndLevel, StoreMatrixTest,
                         testing::Combine(testing::ValuesIn(rescatCCompilers()),
                                          testing::ValuesIn(rescatCLevels())),
                         [](const testing::TestParamInfo<StoreMatrixTest::ParamType>& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

// The array as the store leaves it, 32 bytes to a line in hex.
std::string hexLines(std::string_view bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 32) {
    text += rescatHexBytes(bytes.substr(at, 32)) + "\n";
  }
  return text;
}

// The stored image is the one an earlier rescat stored into a library built
// from the source as it was then (tests/golden/stored_image.hex): whatever
// the source text says around it, the marker, the header, the records in
// lookup order, the names, the offsets and the data stay byte for byte.
TEST(StoreCompileTest, TheStoredImageIsByteForByteTheOneStoredBefore) {
  const rescatTempDir home;
  rescatWriteTree(home, TREE);
  const rescatTempDir dir;
  const builtLibrary built = buildLibrary(home, dir, RESCAT_C_COMPILER, "");
  ASSERT_FALSE(HasFailure());
  expectStored(store(home, built.path), TREE);
  const std::string stored = rescatReadFile(built.path);
  ASSERT_LE(built.marker + 4 * std::size_t{built.arrSize}, stored.size());
  EXPECT_TRUE(rescatGolden("stored_image.hex", hexLines(std::string_view(stored).substr(
                                                   built.marker, 4 * std::size_t{built.arrSize}))));
}

// A file changed after a store that still fits is stored again over the
// stored image; what the new layout leaves after its files holds zeros.
TEST(StoreCompileTest, AChangedFileThatFitsIsStoredAgainInPlace) {
  struct changeCase {
    std::string what;
    std::size_t index;  // of the file in TREE
    std::string bytes;  // its new contents
  };
  const std::vector<changeCase> cases = {
      // 5 bytes before, 8 now: the same rounding, so every offset stays.
      {"a file grown within its rounding", 1, "goodbye!"},
      // The files after it move down; the room they leave at the end holds zeros.
      {"a file shrunk", 4, rescatPatterned(100, 3)},
  };

  const rescatTempDir home;
  rescatWriteTree(home, TREE);
  const rescatTempDir dir;
  const builtLibrary built = buildLibrary(home, dir, RESCAT_C_COMPILER, "");
  ASSERT_FALSE(HasFailure());
  expectStored(store(home, built.path), TREE);
  const std::string first = rescatReadFile(built.path);

  for (const changeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<rescatTreeFile> files = TREE;
    files[c.index].bytes = c.bytes;
    const rescatTempDir changed;
    rescatWriteTree(changed, files);
    const fs::path library = dir.write("libcase.so", first);

    expectStored(store(changed, library), files);
    const std::string again = rescatReadFile(library);
    EXPECT_TRUE(rescatSameBytes(again, storedImage(first, built.marker, files), built.marker));
    expectLoads(library, files);
    if (rescatRoundUp8(c.bytes.size()) != rescatRoundUp8(TREE[c.index].bytes.size())) {
      continue;
    }
    // Of the records only the changed file's size differs.
    const std::size_t records = built.marker + SRC_OFF;
    for (std::size_t i = 0; i < TREE.size(); ++i) {
      for (std::size_t word = 0; word < 4; ++word) {
        SCOPED_TRACE(TREE[i].name + " word " + std::to_string(word));
        const std::size_t at = records + 16 * i + 4 * word;
        EXPECT_EQ(rescatWordAt(again, at),
                  i == c.index && word == 2 ? c.bytes.size() : rescatWordAt(first, at));
      }
    }
  }
}

// A file that grew past its room since the library was stored is the one the
// hint names, not the file that comes last and finds no room: the store
// compares the present sizes with the library's own records.  In a library
// that was never stored there is nothing to compare with, and the hint says
// that the file without room need not be the one that grew.
TEST(StoreCompileTest, TheSpaceHintNamesTheFileThatGrew) {
  const rescatTempDir home;
  rescatWriteTree(home, TREE);
  const rescatTempDir dir;
  const builtLibrary built = buildLibrary(home, dir, RESCAT_C_COMPILER, "");
  ASSERT_FALSE(HasFailure());
  expectStored(store(home, built.path), TREE);
  const std::string stored = rescatReadFile(built.path);

  home.write("data/B.msb", "capital B file grown");  // 13 bytes before
  const fs::path fresh = dir.write("libfresh.so", built.fresh);
  for (const fs::path& library : {built.path, fresh}) {
    SCOPED_TRACE(library.filename().string());
    const std::string before = rescatReadFile(library);
    const rescatRunResult again = store(home, library);
    EXPECT_EQ(again.status, 1);
    const std::string hint = library == built.path
                                 ? "rescat: hint: data\\B.msb has grown from 13 to 20 bytes since "
                                   "the library was stored, and the files no longer fit"
                                 : "rescat: hint: zencore\\zoneinfo\\tzsmall.dat has 10 bytes, "
                                   "but the array has room for 8 bytes of it; it is the first file "
                                   "in the image's order that finds no room, which need not be the "
                                   "file that grew\n";
    EXPECT_NE(again.err.find(hint), std::string::npos) << again.err;
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(library), before, built.marker));
  }
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(built.path), stored, built.marker));
}

// The array bytes, counted from the marker's first byte, that the copy of
// files would have filled at the end of its first chunk to pass capacity;
// 0 when everything fits.
std::uint64_t firstNeedPast(const std::vector<rescatTreeFile>& files, std::uint64_t capacity) {
  const rescatImagePlaces layout = layoutOf(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::uint64_t size = files[i].bytes.size();
    for (std::uint64_t copied = 0; copied < size;) {
      copied = std::min(size, copied + COPY_CHUNK);
      if (SRC_OFF + layout.data[i] + copied > capacity) {
        return SRC_OFF + layout.data[i] + copied;
      }
    }
  }
  return 0;
}

// Files changed between -c and -s so that the store cannot fit them; each
// stops before it writes anything.  The library is a fresh one, so that
// names or data written before the stop would show.
TEST(StoreCompileTest, AStoreThatDoesNotFitLeavesTheLibraryUnchanged) {
  struct failureCase {
    std::string what;
    std::string path;                  // the file changed, in TREE or new
    std::optional<std::string> bytes;  // its new contents; none: removed
    bool countDiffers;                 // the file-count message, else the space message
  };
  const std::vector<failureCase> cases = {
      {"a small file past its rounding", "data/a.msb", "hello, w!", false},
      // The last file in image order, whose first chunk already overruns.
      {"the last file far past its rounding", "zencore/zoneinfo/tzsmall.dat",
       rescatPatterned(3000, 7), false},
      {"one file fewer", "data/_c.msb", std::nullopt, true},
      {"one file more", "data/new.msb", "new", true},
  };

  const rescatTempDir created;
  rescatWriteTree(created, TREE);
  const rescatTempDir dir;
  const builtLibrary built = buildLibrary(created, dir, RESCAT_C_COMPILER, "");
  ASSERT_FALSE(HasFailure());

  for (const failureCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<rescatTreeFile> files = TREE;
    const auto changed = std::find_if(files.begin(), files.end(), [&c](const rescatTreeFile& file) {
      return file.path == c.path;
    });
    if (!c.bytes) {
      files.erase(changed);
    } else if (changed == files.end()) {
      std::string name = c.path;
      std::replace(name.begin(), name.end(), '/', '\\');
      files.push_back({name, c.path, *c.bytes});
    } else {
      changed->bytes = *c.bytes;
    }
    const rescatTempDir home;
    rescatWriteTree(home, files);
    const fs::path library = dir.write("libcase.so", built.fresh);

    const std::uint64_t need = firstNeedPast(files, 4 * std::uint64_t{built.arrSize});
    ASSERT_TRUE(c.countDiffers || need != 0) << "the change fits";
    const std::string message = c.countDiffers ? rescatCountMessage(TREE.size(), files.size())
                                               : rescatSpaceMessage(built.arrSize, need);
    const rescatRunResult stored = store(home, library);
    EXPECT_EQ(stored.status, 1);
    EXPECT_EQ(stored.out, message);
    // The message again, then what to rebuild (a file's size and room first,
    // for data that does not fit).
    EXPECT_TRUE(stored.err.starts_with(message + "rescat: hint: ")) << stored.err;
    EXPECT_TRUE(
        stored.err.ends_with("run `rescat -c` again and rebuild the library, then "
                             "`rescat -s`\n"))
        << stored.err;
    EXPECT_TRUE(rescatSameBytes(rescatReadFile(library), built.fresh, built.marker));
  }
}

}  // namespace
