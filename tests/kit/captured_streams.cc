/*
 * Points descriptors 1 and 2 at files under dir on construction; finish(), called directly or by
 * the destructor, restores them and loads the text into out and err.
 */
#include "kit/captured_streams.h"

#include <unistd.h>  // dup, dup2, close: test code, outside the tool's layers

#include <cstdio>
#include <stdexcept>

#include "kit/files.h"

namespace {

constexpr int STREAMS[2] = {1, 2};
constexpr const char* NAMES[2] = {"stdout", "stderr"};

}  // namespace

rescatCapturedStreams::rescatCapturedStreams() {
  // Text buffered earlier must reach the old destination, not the capture file.
  std::fflush(nullptr);
  for (int i = 0; i < 2; ++i) {
    std::FILE* file = std::fopen((dir.path / NAMES[i]).string().c_str(), "wb");
    if (file == nullptr) {
      throw std::runtime_error("cannot create a file for the captured streams");
    }
    saved[i] = dup(STREAMS[i]);
    dup2(fileno(file), STREAMS[i]);
    std::fclose(file);
  }
}

rescatCapturedStreams::~rescatCapturedStreams() {
  finish();
}

void rescatCapturedStreams::finish() {
  // A restored slot holds -1, so a second call does nothing.
  if (saved[0] == -1) {
    return;
  }
  // Buffered output must reach the capture files before the descriptors switch back.
  std::fflush(nullptr);
  for (int i = 0; i < 2; ++i) {
    dup2(saved[i], STREAMS[i]);
    close(saved[i]);
    saved[i] = -1;
  }
  out = rescatReadFile(dir.path / NAMES[0]);
  err = rescatReadFile(dir.path / NAMES[1]);
}
