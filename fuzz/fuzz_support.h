// What the fuzz targets and the seed generator share: a scratch directory,
// whole-file reads and writes, the first marker of a byte string, the data
// tree of the store target, and runs of the tool that a fatal exit ends
// without ending the fuzzer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "host/host_seam.h"
#include "image/layout.h"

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

// A fresh directory of this process, removed with everything in it when the
// process ends normally (a crash leaves it for a look).
struct rescatFuzzScratch {
  explicit rescatFuzzScratch(std::string_view name) {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path = base / ("rescat-fuzz-" + std::string(name) + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(path)) {
        break;
      }
    }
  }
  ~rescatFuzzScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  rescatFuzzScratch(const rescatFuzzScratch&) = delete;
  rescatFuzzScratch& operator=(const rescatFuzzScratch&) = delete;

  std::filesystem::path path;
};

inline void rescatFuzzWrite(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  rescatFuzzCheck(static_cast<bool>(out.flush()), "cannot write a scratch file");
}

inline std::string rescatFuzzRead(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The tool's output is of no interest to the targets, and libFuzzer reports
// on standard error, so standard output goes nowhere.
inline void rescatFuzzQuiet() {
  rescatFuzzCheck(std::freopen("/dev/null", "w", stdout) != nullptr, "cannot silence stdout");
}

// The targets that run the tool in a directory of their own change the
// working directory for the run.  libFuzzer writes a finding's input
// relative to the working directory, so unless the command line says where,
// it is told to write it where the fuzzer was started.  Called from
// LLVMFuzzerInitialize, which may extend the arguments before libFuzzer
// reads them.
inline void rescatFuzzKeepArtifactsHere(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::string_view((*argv)[i]).starts_with("-artifact_prefix=")) {
      return;
    }
  }
  static std::string prefix = "-artifact_prefix=" + (std::filesystem::current_path() / "").string();
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.push_back(prefix.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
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

// One run of the tool in this process.
struct rescatFuzzRun {
  int status;   // rescatMain's result, or hostExit's status
  bool exited;  // ended by hostExit
  int left;     // blocks, files and enumerations still live when it ended
};

// A program's main (rescatMain, rescatInspectMain) with args under a fresh
// host seam: hostExit ends only the run, and the seam releases what a fatal
// exit leaves live.
inline rescatFuzzRun rescatFuzzProgram(int (*program)(int, char**), std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  hostSeam seam;
  hostSeamScope scope(seam);
  rescatFuzzRun run{0, false, 0};
  try {
    run.status = program(static_cast<int>(args.size()), argv.data());
  } catch (const hostExitRequest& exit) {
    run.status = exit.status_hostExitRequest;
    run.exited = true;
  }
  run.left = static_cast<int>(seam.blocks_hostSeam.size() + seam.files_hostSeam.size() +
                              seam.dirs_hostSeam.size());
  return run;
}

// rescatMain with args, as rescatFuzzProgram runs it.
inline rescatFuzzRun rescatFuzzMain(std::vector<std::string> args) {
  return rescatFuzzProgram(rescatMain, std::move(args));
}

// The marker's 16 bytes.
inline std::string_view rescatFuzzMarker() {
  return {reinterpret_cast<const char*>(RESCAT_PATTERN_BYTES.data()), RESCAT_PATTERN_BYTES.size()};
}

// The plain search for an array: the position of the first occurrence of the
// marker in bytes when a whole header follows it, else npos.  No occurrence
// can begin inside another (0xDD occurs once in the marker), so when the
// first one has no whole header, no later one has either.
inline std::size_t rescatFuzzFindArray(std::string_view bytes) {
  const std::size_t at = bytes.find(rescatFuzzMarker());
  if (at == std::string_view::npos || bytes.size() - at < RESCAT_SRC_OFF) {
    return std::string_view::npos;
  }
  return at;
}

// Header word i of the array at bytes[at].
inline std::uint32_t rescatFuzzHeaderWord(std::string_view bytes, std::size_t at, int i) {
  return rescatGetWord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at + RESCAT_PATLEN +
                       4 * static_cast<std::size_t>(i));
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

inline void rescatFuzzMakeStoreTree(const std::filesystem::path& root) {
  for (const rescatFuzzTreeFile& file : rescatFuzzStoreTree) {
    rescatFuzzWrite(root / file.path, rescatFuzzTreeBytes(file));
  }
}
