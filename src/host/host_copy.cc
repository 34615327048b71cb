// The read-and-write copy between two open files, the same on every
// platform: what hostFileCopy does where the system has no copy of its
// own, for the rest of a copy the system refuses, and, under a test seam,
// through the services themselves.
#include <algorithm>
#include <array>
#include <cstdint>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_sys.h"

namespace {

// One buffer for every copy: the tool copies one file at a time, and a
// buffer in static storage costs no allocation that could fail, nor stack.
std::array<unsigned char, HOST_COPY_BUFFER> copyBuffer;

}  // namespace

std::int64_t hostCopyByReading(hostFile* from, hostFile* to, std::size_t count,
                               hostReadFunction read, hostWriteFunction write, hostError* err) {
  std::size_t done = 0;
  while (done < count) {
    const std::size_t want = std::min(copyBuffer.size(), count - done);
    const int got = read(from, copyBuffer.data(), want, err);
    if (got < 0) {
      return HOST_COPY_READ_FAILED;
    }
    if (got > 0 && write(to, copyBuffer.data(), static_cast<std::size_t>(got), err) < 0) {
      return HOST_COPY_WRITE_FAILED;
    }
    done += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < want) {
      break;  // the end of from
    }
  }
  return static_cast<std::int64_t>(done);
}
