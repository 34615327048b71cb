// The JSON of rescat-inspect list: a name of every kind of byte, on a
// library file whose stored image is laid out by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/library_bytes.h"
#include "kit/shell.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

const std::string HEAD = rescatFiller(100, 1);
const std::string TAIL = rescatFiller(60, 2);

rescatRunResult inspect(const fs::path& directory, const std::vector<std::string>& args) {
  return rescatRunInspect(args, directory);
}

// A name of every kind of byte is printed as it is in the text, and in the
// JSON as a string that holds its UTF-8 as it is.
TEST(InspectList, JsonCarriesEveryByteOfAName) {
  const rescatTempDir dir;
  const std::string name = std::string("q\"b\\s\n\x01\x7F\xC3\xA9 ok", 13);
  const fs::path library =
      dir.write("lib.so", rescatStoredLibraryBytes({{name, "contents"}}, HEAD, TAIL));
  const rescatRunResult text = inspect(dir.path, {"list", library.string()});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("\n0      32         8          " + name + "\n"), std::string::npos)
      << text.out;

  const rescatRunResult json = inspect(dir.path, {"list", "--json", library.string()});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  const std::string expected =
      "{\n"
      "  \"library\": \"" +
      library.generic_string() +
      "\",\n"
      "  \"marker\": 100,\n"
      "  \"array_words\": 18,\n"
      "  \"array_bytes\": 72,\n"
      "  \"file_bytes\": 232,\n"
      "  \"create_version\": \"0x01000000\",\n"
      "  \"store_version\": \"0x01000000\",\n"
      "  \"state\": \"stored\",\n"
      "  \"files\": 1,\n"
      "  \"used_bytes\": 72,\n"
      "  \"reserved_bytes\": 72,\n"
      "  \"headroom_bytes\": 0,\n"
      "  \"checked\": true,\n"
      "  \"records\": [\n"
      "    {\"index\": 0, \"offset\": 32, \"size\": 8, \"name\": "
      "\"q\\\"b\\\\s\\u000A\\u0001\\u007F\xC3\xA9 ok\"}\n"
      "  ],\n"
      "  \"problems\": []\n"
      "}\n";
  // The path as the command line gave it, which on Windows has backslashes.
  std::string out = json.out;
  std::string given = library.string();
  std::string escaped;
  for (char c : given) {
    escaped += c == '\\' ? "\\\\" : std::string(1, c);
  }
  const std::size_t at = out.find(escaped);
  ASSERT_NE(at, std::string::npos) << out;
  out.replace(at, escaped.size(), library.generic_string());
  EXPECT_EQ(out, expected);
}

// Read back by a JSON parser, a name that is UTF-8 is its text, and every
// name is its bytes once the lone surrogates U+DC80 to U+DCFF are turned
// back into the bytes they stand for (Python's "surrogateescape").
TEST(InspectList, JsonNamesOfEveryByteReadBackWithAJsonParser) {
#ifdef _WIN32
  GTEST_SKIP() << "the parser runs on the build machine";
#endif
  if (!rescatHaveProgram("python3")) {
    GTEST_SKIP() << "python3 not found";
  }
  std::vector<std::string> names = {"\xC3\xBC.msb",                  // ü, two bytes
                                    "\xE2\x82\xAC\xF0\x9F\x98\x80",  // three and four
                                    "\xC3(",
                                    "\xC0\xAF",          // cut, overlong
                                    "\xED\xA0\x80",      // a surrogate in UTF-8
                                    "\xF4\x90\x80\x80",  // past U+10FFFF
                                    "\xE2\x82"};         // cut at the end
  for (int byte = 1; byte < 256; ++byte) {
    names.push_back("b" + std::string(1, static_cast<char>(byte)) + "e");
  }
  // In the lookup's order: A to Z as a to z, bytes unsigned, then raw bytes.
  const auto folded = [](std::string name) {
    for (char& c : name) {
      c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return std::vector<unsigned char>(name.begin(), name.end());
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const auto fa = folded(a);
    const auto fb = folded(b);
    return fa != fb ? fa < fb
                    : std::vector<unsigned char>(a.begin(), a.end()) <
                          std::vector<unsigned char>(b.begin(), b.end());
  });
  std::vector<rescatImageFile> files;
  for (const std::string& name : names) {
    files.push_back({name, "x"});
  }
  const rescatTempDir dir;
  const fs::path library = dir.write("lib.so", rescatStoredLibraryBytes(files, HEAD, TAIL));
  const fs::path json = dir.path / "list.json";
  const rescatShellResult listed =
      rescatShell(rescatShellQuote(rescatInspectBinary().string()) + " list --json " +
                  rescatShellQuote(library.string()) + " > " + rescatShellQuote(json.string()));
  ASSERT_EQ(listed.status, 0) << listed.output;
  const fs::path reader = dir.write("read.py", R"(import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    listing = json.load(f)
for record in listing["records"]:
    name = record["name"]
    print(name.encode("utf-8", "surrogateescape").hex(), name == "\u00fc.msb")
)");
  const rescatShellResult read = rescatShell("python3 " + rescatShellQuote(reader.string()) + " " +
                                             rescatShellQuote(json.string()));
  ASSERT_EQ(read.status, 0) << read.output;
  std::string expected;
  for (const std::string& name : names) {
    for (const char c : name) {
      static constexpr char digits[] = "0123456789abcdef";
      expected += digits[static_cast<unsigned char>(c) >> 4];
      expected += digits[static_cast<unsigned char>(c) & 0xF];
    }
    expected += name == "\xC3\xBC.msb" ? " True\n" : " False\n";
  }
  EXPECT_EQ(read.output, expected);
  // Valid UTF-8 goes out as it is, any other byte as its surrogate.
  const std::string text = rescatReadFile(json);
  EXPECT_NE(text.find("\"name\": \"\xC3\xBC.msb\""), std::string::npos);
  EXPECT_NE(text.find("\"name\": \"\\uDCC3(\""), std::string::npos);
  EXPECT_NE(text.find("\"name\": \"\\uDCE2\\uDC82\""), std::string::npos);
}

}  // namespace
