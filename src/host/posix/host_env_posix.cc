// Only POSIX calls here; the portable checks are in host_services.cc and host_text.cc.
//
// The environment and the running program's location on a POSIX system.
// Only generic POSIX code, but for /proc/self/exe, which fails cleanly where
// it does not exist.
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/host_error.h"
#include "host/host_sys.h"
#include "host/posix/host_posix.h"

int hostSysGetEnv(const char* key, char* buffer, std::size_t size) {
  const char* value = std::getenv(key);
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

int hostSysSetEnv(const char* name, const char* value) {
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
  // The root directory gives the empty text: nothing in front of its separator.
  return hostDirectoryPart(path, path.rfind('/'), buffer, size);
}

bool hostSysEnvSet(const char* name) {
  return std::getenv(name) != nullptr;
}

int hostSysChangeDirectory(const char* path, hostError* err) {
  hostSysPath system;
  if (!hostToSystemPath(path, system) || chdir(system.data()) != 0) {
    hostFailSystem(err, "chdir failed", "chdir", path);
    return -1;
  }
  return 0;
}

int hostSysResolvedDirectory(const char* path, char* buffer, std::size_t size) {
  // realpath needs PATH_MAX bytes; the name is copied out only when it fits.
  hostSysPath system;
  if (!hostToSystemPath(path, system)) {
    return -1;
  }
  char* resolved = realpath(system.data(), nullptr);
  if (resolved == nullptr) {
    return -1;
  }
  const std::size_t length = std::strlen(resolved);
  const bool fits = length < size;
  if (fits) {
    std::memcpy(buffer, resolved, length + 1);
  }
  std::free(resolved);
  return fits ? static_cast<int>(length) : -1;
}

int hostSysWorkingDirectory(char* buffer, std::size_t size) {
  if (getcwd(buffer, size) == nullptr) {
    return -1;
  }
  return static_cast<int>(std::strlen(buffer));
}
