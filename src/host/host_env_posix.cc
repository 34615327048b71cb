// The environment and the running program's location on a POSIX system.
// Only generic POSIX code, but for /proc/self/exe, which fails cleanly where
// it does not exist.
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "host/host_posix.h"
#include "host/host_sys.h"

int hostSysGetEnv(const char* name, std::size_t nameLength, char* buffer, std::size_t size) {
  if (name == nullptr) {
    return 0;
  }
  // The name need not be terminated where its length ends.
  std::array<char, 256> key;
  if (nameLength >= key.size()) {
    return 0;
  }
  std::memcpy(key.data(), name, nameLength);
  key[nameLength] = '\0';
  const char* value = std::getenv(key.data());
  if (value == nullptr || value[0] == '\0') {
    return 0;
  }
  const std::size_t length = std::strlen(value);
  if (buffer == nullptr || length >= size || length > INT_MAX) {
    return -1;
  }
  std::memcpy(buffer, value, length + 1);
  return static_cast<int>(length);
}

bool hostSysEnvSet(const char* name) {
  return name != nullptr && std::getenv(name) != nullptr;
}

int hostSysSetEnv(const char* name, const char* value) {
  if (name == nullptr) {
    return -1;
  }
  const int result = value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  return result == 0 ? 0 : -1;
}

int hostSysProgramDirectory(char* buffer, std::size_t size) {
  // Where /proc/self/exe does not exist the directory is simply unknown.
  hostSysPath program;
  const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= program.size()) {
    return -1;
  }
  const std::string_view path(program.data(), static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || buffer == nullptr || slash >= size) {
    return -1;
  }
  // The root directory gives the empty text: nothing in front of its separator.
  std::memcpy(buffer, path.data(), slash);
  buffer[slash] = '\0';
  return static_cast<int>(slash);
}

int hostChangeDirectory(const char* path, hostError* err) {
  hostSysPath system;
  if (!hostToSystemPath(path, system) || chdir(system.data()) != 0) {
    hostFailSystem(err, "chdir failed", "chdir", path);
    return -1;
  }
  return 0;
}

int hostWorkingDirectory(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0 || getcwd(buffer, size) == nullptr) {
    return -1;
  }
  return static_cast<int>(std::strlen(buffer));
}
