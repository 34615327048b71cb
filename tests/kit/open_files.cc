#include "kit/open_files.h"

#include <filesystem>
#include <iterator>
#include <system_error>

int rescatOpenDescriptors() {
#ifdef _WIN32
  // Under wine the path leads to the Linux process's own descriptors, which
  // the emulator opens and closes as it pleases.
  return -1;
#endif
  std::error_code error;
  std::filesystem::directory_iterator it("/proc/self/fd", error);
  if (error) {
    return -1;
  }
  return static_cast<int>(std::distance(it, std::filesystem::directory_iterator()));
}
