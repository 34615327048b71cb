// What the fuzz targets and the seed generator share beyond the test kit
// (tests/kit): findings, the silenced output, runs of the tool in a
// directory of their own, and the data tree of the store target.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/seam_run.h"
#include "kit/temp_dir.h"

// A finding: the message, then abort, which libFuzzer reports as a crash
// and saves the input for.
[[noreturn]] inline void rescatFuzzFail(const char* what) {
  std::fprintf(stderr, "rescat fuzz: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void rescatFuzzCheck(bool holds, const char* what) {
  if (!holds) {
    rescatFuzzFail(what);
  }
}

// The tool's output is of no interest to the targets, and libFuzzer reports
// on standard error, so standard output goes nowhere.
inline void rescatFuzzQuiet() {
  rescatFuzzCheck(std::freopen("/dev/null", "w", stdout) != nullptr, "cannot silence stdout");
}

// Runs in directory for the lifetime of the scope.
struct rescatFuzzInDirectory {
  explicit rescatFuzzInDirectory(const std::filesystem::path& directory)
      : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~rescatFuzzInDirectory() { std::filesystem::current_path(previous); }
  rescatFuzzInDirectory(const rescatFuzzInDirectory&) = delete;
  rescatFuzzInDirectory& operator=(const rescatFuzzInDirectory&) = delete;

  std::filesystem::path previous;
};

// A program's main (rescatMain, rescatInspectMain) with args under a fresh
// host seam, its output left where the process sends it; the status is what
// it returned.
inline rescatStepResult rescatFuzzProgram(int (*program)(int, char**),
                                          std::vector<std::string> args) {
  hostSeam seam;
  return rescatRunProgram(seam, program, std::move(args), rescatStreams::passed);
}

// The data tree of the store target, below its scratch directory, and the
// directory list it is stored with: the walk catalogs each file under the
// path given here, and in this order.  The sizes put one file across the copy
// buffer's 2048 bytes, leave one empty and the others unaligned.
struct rescatFuzzTreeFile {
  const char* path;
  std::size_t size;
};
inline constexpr rescatFuzzTreeFile rescatFuzzStoreTree[] = {
    {"data/a.msb", 5},
    {"data/b.nlb", 2500},
    {"data/sub/c.dat", 0},
    {"data/sub/d.msb", 17},
};
inline constexpr const char* rescatFuzzStoreList = "data/";
inline constexpr const char* rescatFuzzStoreExtensions = ".msb .nlb .dat";
// The contents of a tree file: a pattern that depends on its size.
inline std::string rescatFuzzTreeBytes(const rescatFuzzTreeFile& file) {
  std::string bytes(file.size, '\0');
  for (std::size_t i = 0; i < file.size; ++i) {
    bytes[i] = static_cast<char>((i * 31 + file.size) % 251);
  }
  return bytes;
}

inline void rescatFuzzMakeStoreTree(const rescatTempDir& dir) {
  for (const rescatFuzzTreeFile& file : rescatFuzzStoreTree) {
    dir.write(file.path, rescatFuzzTreeBytes(file));
  }
}
