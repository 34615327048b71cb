// The store stays inside the section that holds the array, on libraries the
// real compilers built: ELF shared objects by gcc and clang (and the same
// with their section headers taken away), a DLL by mingw-w64.  A header
// whose ARRSIZE was raised so that the array would end past its section,
// inside the next one, or past its loadable segment is refused by `rescat
// -s` with the library unchanged, by `rescat-inspect list` (status 1) and by
// `check` (could not tell); a library as it was built is stored byte for
// byte as before.  Where the sections and segments lie comes from objdump,
// apart from the code under test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "image/layout.h"
#include "kit/library_bytes.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "support/c_build.h"
#include "support/library_file.h"

namespace fs = std::filesystem;

namespace {

const std::vector<rescatTreeFile> TREE = {
    {"data\\a.msb", "data/a.msb", "hello"},
    {"data\\big.msb", "data/big.msb", rescatPatterned(3000, 4)},
    {"zencore\\zoneinfo\\tzlarge.dat", "zencore/zoneinfo/tzlarge.dat", std::string(40, 'L')},
    {"zencore\\zoneinfo\\tzsmall.dat", "zencore/zoneinfo/tzsmall.dat", "small zone"},
};
constexpr const char* DIRECTORY_LIST = "data zencore/zoneinfo";
constexpr const char* EXTENSIONS = ".msb .dat";

rescatRunResult rescatIn(const rescatTempDir& home, std::vector<std::string> args) {
  args.push_back(DIRECTORY_LIST);
  args.push_back(EXTENSIONS);
  return rescatRunBinary(args, home.path, {{"ZENTRA_HOME", home.path.string()}});
}

rescatRunResult inspectIn(const rescatTempDir& home, const std::vector<std::string>& args) {
  return rescatRunInspect(args, home.path, {{"ZENTRA_HOME", home.path.string()}});
}

// A section as objdump -h gives it: its index in the file's own table, its
// name, and its bytes in the file.
struct dumpedSection {
  std::uint32_t index;
  std::string name;
  std::uint64_t begin;
  std::uint64_t end;
  bool contents;  // CONTENTS: it has bytes in the file
};

// A loadable segment as objdump -p gives it.
struct dumpedSegment {
  std::uint32_t index;  // in the program header table
  std::uint64_t begin;
  std::uint64_t end;
};

std::uint64_t hexNumber(const std::string& text) {
  return std::stoull(text, nullptr, 16);
}

// The sections of library.  objdump leaves out ELF's null section 0, so
// that its index 0 is the ELF table's 1; a PE table has no null section.
std::vector<dumpedSection> sectionsOf(const std::string& objdump, const fs::path& library,
                                      bool elf) {
  const rescatShellResult dumped =
      rescatShell(rescatShellQuote(objdump) + " -h " + rescatShellQuote(library.string()));
  EXPECT_EQ(dumped.status, 0) << dumped.output;
  std::vector<dumpedSection> sections;
  std::istringstream lines(dumped.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::uint32_t index = 0;
    std::string name, size, vma, lma, offset;
    if (!(words >> index >> name >> size >> vma >> lma >> offset)) {
      if (!sections.empty() && line.find("CONTENTS") != std::string::npos) {
        sections.back().contents = true;
      }
      continue;
    }
    const std::uint64_t begin = hexNumber(offset);
    sections.push_back({elf ? index + 1 : index, name, begin, begin + hexNumber(size), false});
  }
  return sections;
}

std::vector<dumpedSegment> loadSegmentsOf(const fs::path& library) {
  const rescatShellResult dumped = rescatShell("objdump -p " + rescatShellQuote(library.string()));
  EXPECT_EQ(dumped.status, 0) << dumped.output;
  std::vector<dumpedSegment> segments;
  std::istringstream lines(dumped.output);
  std::string line;
  std::uint32_t index = 0;
  bool inTable = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("Program Header:")) {
      inTable = true;
      continue;
    }
    std::istringstream words(line);
    std::string type, off, offset, key, value;
    if (!inTable || !(words >> type >> off >> offset) || off != "off") {
      if (inTable && line.find("filesz") != std::string::npos && !segments.empty() &&
          segments.back().end == 0) {
        std::istringstream sizes(line);
        sizes >> key >> value;
        segments.back().end = segments.back().begin + hexNumber(value);
      }
      if (inTable && line.empty()) {
        break;
      }
      continue;
    }
    if (type == "LOAD") {
      segments.push_back({index, hexNumber(offset), 0});
    }
    ++index;
  }
  return segments;
}

// A library built for the cases: where the array lies, and what holds it.
struct sectionedLibrary {
  fs::path path;
  std::string fresh;
  std::size_t marker = 0;
  std::uint32_t arrSize = 0;
  dumpedSection holder{};
  std::optional<dumpedSection> next;     // the first section with bytes behind it
  std::optional<dumpedSegment> segment;  // ELF: the loadable segment that holds it
};

void findPlaces(sectionedLibrary* built, const std::string& objdump, bool elf) {
  built->fresh = rescatReadFile(built->path);
  const rescatMarkerHits hits = rescatMarkerIn(built->fresh);
  ASSERT_EQ(hits.count, 1);
  built->marker = hits.first;
  built->arrSize = rescatHeaderWord(built->fresh, built->marker, RESCAT_HDR_ARRSIZE);
  bool found = false;
  for (const dumpedSection& section : sectionsOf(objdump, built->path, elf)) {
    if (section.contents && section.begin <= built->marker && built->marker < section.end) {
      built->holder = section;
      found = true;
    }
  }
  ASSERT_TRUE(found) << "no section holds the array";
  for (const dumpedSection& section : sectionsOf(objdump, built->path, elf)) {
    if (section.contents && section.begin >= built->holder.end &&
        (!built->next || section.begin < built->next->begin)) {
      built->next = section;
    }
  }
  if (elf) {
    for (const dumpedSegment& segment : loadSegmentsOf(built->path)) {
      if (segment.begin <= built->marker && built->marker < segment.end) {
        built->segment = segment;
      }
    }
    ASSERT_TRUE(built->segment) << "no loadable segment holds the array";
  }
}

// The words of an array from the marker that ends at least at end.
std::uint32_t wordsTo(const sectionedLibrary& built, std::uint64_t end) {
  return static_cast<std::uint32_t>((end - built.marker + 3) / 4);
}

// bytes with the ELF section header table taken away: e_shoff, e_shnum and
// e_shstrndx 0 (a 64-bit little-endian file).
std::string withoutSectionHeaders(std::string bytes) {
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x7f"
                                            "ELF\x02\x01",
                                            6));
  for (std::size_t at = 40; at < 48; ++at) {
    bytes[at] = '\0';
  }
  for (std::size_t at = 60; at < 64; ++at) {
    bytes[at] = '\0';
  }
  return bytes;
}

// One raised header: the ARRSIZE it claims, and where its array then ends
// against what holds it.
struct raisedCase {
  std::string what;
  std::uint32_t arrSize;
  std::string place;  // what the message says after "The array in <library> "
};

std::string pastEnd(const std::string& holder, const sectionedLibrary& built, std::uint32_t words,
                    const std::string& kind, std::uint64_t end) {
  return "runs past the end of its " + holder + ": " + std::to_string(4 * std::uint64_t{words}) +
         " bytes from byte " + std::to_string(built.marker) + ", but the " + kind +
         " ends at byte " + std::to_string(end);
}

std::string sectionName(const dumpedSection& section) {
  return "section " + std::to_string(section.index) + " (" + section.name + ")";
}

std::vector<raisedCase> sectionCases(const sectionedLibrary& built) {
  std::vector<raisedCase> cases;
  const auto add = [&](const std::string& what, std::uint64_t end) {
    const std::uint32_t words = wordsTo(built, end);
    cases.push_back(
        {what, words,
         pastEnd(sectionName(built.holder), built, words, "section", built.holder.end)});
  };
  add("one word past its section", built.holder.end + 1);
  if (built.next) {
    add("inside the next section, " + built.next->name, built.next->begin + 8);
  }
  if (built.segment) {
    add("past its loadable segment", built.segment->end + 8);
  }
  return cases;
}

// The store refuses the library as raised, and leaves it as it was; list
// says the same on standard error, with status 1; check cannot tell.
void expectRefused(const rescatTempDir& home, const fs::path& library, const raisedCase& c,
                   bool stored) {
  SCOPED_TRACE(c.what);
  const std::string before = rescatReadFile(library);
  const rescatRunResult refused = rescatIn(home, {"-s", library.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "Error: The array in " + library.string() + " " + c.place + "\n");
  EXPECT_TRUE(refused.err.starts_with("rescat: hint: the array's header claims more"))
      << refused.err;
  EXPECT_TRUE(rescatSameBytes(rescatReadFile(library), before));

  const rescatRunResult listed = inspectIn(home, {"list", library.string()});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.err.find(library.string() + ": the array " + c.place + "\n"), std::string::npos)
      << listed.err;
  if (stored) {
    const rescatRunResult checked =
        inspectIn(home, {"check", library.string(), DIRECTORY_LIST, EXTENSIONS});
    EXPECT_EQ(checked.status, 2) << checked.out << checked.err;
    EXPECT_EQ(checked.out, "");
  }
}

std::string raised(const std::string& bytes, std::size_t marker, std::uint32_t arrSize) {
  std::string copy = bytes;
  rescatSetWordAt(copy, marker + 28, arrSize);
  return copy;
}

// The library as built is stored byte for byte as the layout says, then each
// raised copy of the stored library is refused.
void expectEveryCase(const rescatTempDir& home, const rescatTempDir& dir,
                     const sectionedLibrary& built, const std::vector<raisedCase>& cases) {
  const fs::path library = dir.write("stored" + built.path.extension().string(), built.fresh);
  const rescatRunResult first = rescatIn(home, {"-s", library.string()});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const std::string stored = rescatReadFile(library);
  EXPECT_TRUE(rescatSameBytes(
      stored, rescatStoredLibrary(built.fresh, built.marker, rescatImageFilesOf(TREE)),
      built.marker));
  EXPECT_EQ(inspectIn(home, {"list", library.string()}).status, 0);
  EXPECT_EQ(inspectIn(home, {"check", library.string(), DIRECTORY_LIST, EXTENSIONS}).status, 0);
  std::size_t refusals = 0;
  for (const raisedCase& c : cases) {
    const fs::path fresh = dir.write("fresh-case" + library.extension().string(),
                                     raised(built.fresh, built.marker, c.arrSize));
    expectRefused(home, fresh, c, false);
    const fs::path again =
        dir.write("case" + library.extension().string(), raised(stored, built.marker, c.arrSize));
    expectRefused(home, again, c, true);
    ++refusals;
  }
  EXPECT_EQ(refusals, cases.size());
}

class StoreSectionTest : public testing::TestWithParam<rescatCCompiler> {};

TEST_P(StoreSectionTest, AnElfArrayThatLeavesItsSectionOrSegmentIsRefused) {
  const rescatCCompiler& compiler = GetParam();
  if (!rescatHaveProgram(compiler.program) || !rescatHaveProgram("objdump")) {
    GTEST_SKIP() << compiler.program << " or objdump not found";
  }
  const rescatTempDir home;
  rescatWriteTree(home, TREE);
  const rescatRunResult generated = rescatIn(home, {"-c"});
  ASSERT_EQ(generated.status, 0) << generated.err;
  const rescatTempDir dir;
  sectionedLibrary built;
  built.path = rescatCompileLibrary(dir, compiler.program, "", generated.out);
  ASSERT_FALSE(HasFailure());
  findPlaces(&built, "objdump", true);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(built.arrSize, rescatImageBytes(rescatImageFilesOf(TREE)) / 4);
  const std::vector<raisedCase> cases = sectionCases(built);
  ASSERT_EQ(cases.size(), 3u) << "objdump shows no section behind the array's";
  expectEveryCase(home, dir, built, cases);

  // Without section headers only the loadable segment bounds the array.
  SCOPED_TRACE("without section headers");
  const rescatTempDir bare;
  sectionedLibrary stripped = built;
  stripped.path = bare.write("libstripped.so", withoutSectionHeaders(built.fresh));
  stripped.fresh = rescatReadFile(stripped.path);
  const std::string segment = "loadable segment " + std::to_string(built.segment->index);
  const std::uint32_t words = wordsTo(built, built.segment->end + 8);
  expectEveryCase(home, bare, stripped,
                  {{"past its loadable segment", words,
                    pastEnd(segment, built, words, "segment", built.segment->end)}});
}

INSTANTIATE_TEST_SUITE_P(EachCompiler, StoreSectionTest, testing::ValuesIn(rescatCCompilers()),
                         [](const testing::TestParamInfo<rescatCCompiler>& info) {
                           return info.param.name;
                         });

// The same for a DLL that mingw-w64 built, with a VTXSharedLibInit of its
// own in place of the client library's.
TEST(StoreSectionDllTest, APeArrayThatLeavesItsSectionIsRefused) {
  const std::string compiler = RESCAT_MINGW_C_COMPILER;
  const std::string objdump = "x86_64-w64-mingw32-objdump";
  if (compiler.empty() || !rescatHaveProgram(compiler) || !rescatHaveProgram(objdump)) {
    GTEST_SKIP() << "no mingw-w64 C compiler and objdump";
  }
  const rescatTempDir home;
  rescatWriteTree(home, TREE);
  const rescatRunResult generated = rescatIn(home, {"-c"});
  ASSERT_EQ(generated.status, 0) << generated.err;
  const rescatTempDir dir;
  const fs::path source = dir.write("vtxei.c", generated.out);
  const fs::path stub = dir.write(
      "stub.c",
      "#include <vtx.h>\n"
      "sword VTXSharedLibInit(dvoid* m, dvoid* l, ub4 f, sword c, dvoid* v[],\n"
      "                       VTXEnvCallbackType cb) {\n"
      "  (void)m; (void)l; (void)f; (void)c; (void)v; return cb != 0 ? VTX_SUCCESS : VTX_ERROR;\n"
      "}\n");
  sectionedLibrary built;
  built.path = dir.path / "vtxei.dll";
  const rescatShellResult compiled = rescatShell(
      rescatShellQuote(compiler) + " -shared -std=c17 -I" +
      rescatShellQuote(rescatClientInclude().string()) + " " + rescatShellQuote(source.string()) +
      " " + rescatShellQuote(stub.string()) + " -o " + rescatShellQuote(built.path.string()));
  ASSERT_EQ(compiled.status, 0) << compiled.output;
  findPlaces(&built, objdump, false);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(built.holder.name, ".rdata");
  const std::vector<raisedCase> cases = sectionCases(built);
  ASSERT_EQ(cases.size(), 2u) << "objdump shows no section behind the array's";
  expectEveryCase(home, dir, built, cases);
}

}  // namespace
