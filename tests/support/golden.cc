#include "support/golden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string_view>

#include "kit/temp_dir.h"
#include "kit/tool_run.h"

namespace fs = std::filesystem;

namespace {

fs::path goldenPath(const std::string& name) {
  return rescatSourceDir() / "tests" / "golden" / name;
}

bool updating() {
  const char* value = std::getenv("RESCAT_UPDATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

// The line of text that holds byte at, without its line end.
std::string lineAround(std::string_view text, std::size_t at) {
  const std::size_t before = text.substr(0, at).rfind('\n');
  const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
  const std::size_t end = std::min(text.find('\n', start), text.size());
  return std::string(text.substr(start, end - start));
}

}  // namespace

testing::AssertionResult rescatGolden(const std::string& name, const std::string& actual) {
  const fs::path path = goldenPath(name);
  const std::string expected = rescatReadFile(path);
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  if (updating()) {
    // Written beside the file under a name of its own and moved over it: a
    // test that reads the file meanwhile, or writes it too, sees the old
    // text or the new one, never a mix.
    const std::string own = ".new-" + std::to_string(std::random_device()());
    const fs::path written = rescatWriteFile(fs::path(path).concat(own), actual);
    fs::rename(written, path);
    std::cout << "[  GOLDEN  ] rewrote tests/golden/" << name << "\n";
    return testing::AssertionSuccess();
  }
  const auto a =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
  const auto at = static_cast<std::size_t>(a - actual.begin());
  const auto line = std::count(actual.begin(), a, '\n') + 1;
  return testing::AssertionFailure()
         << "the output differs from tests/golden/" << name << " (" << actual.size() << " bytes, "
         << expected.size() << " in the file) first at byte " << at << ", line " << line
         << "\n  output: " << testing::PrintToString(lineAround(actual, at))
         << "\n  golden: " << testing::PrintToString(lineAround(expected, at))
         << "\nRESCAT_UPDATE_GOLDEN=1 writes the output into the file.";
}

std::string rescatGoldenText(const std::string& name) {
  return rescatReadFile(goldenPath(name));
}
