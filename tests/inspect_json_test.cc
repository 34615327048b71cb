// The JSON of rescat-inspect list: a name of every kind of byte, on a
// library file whose stored image is laid out by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/library_bytes.h"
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
// JSON as a string whose code points are its bytes.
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
      "\"q\\\"b\\\\s\\u000A\\u0001\\u007F\\u00C3\\u00A9 ok\"}\n"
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

}  // namespace
