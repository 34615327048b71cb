// Only Win32 calls here; the portable checks are in host_services.cc and host_text.cc.
//
// The environment and the running program's location on Windows.
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/host_error.h"
#include "host/host_sys.h"
#include "host/win32/host_win32.h"

int hostSysGetEnv(const char* key, char* buffer, std::size_t size) {
  // With no room the call gives the room the value needs, its terminator
  // included; 0 for a variable that is unset or empty.
  const DWORD needed = GetEnvironmentVariableA(key, nullptr, 0);
  if (needed <= 1) {
    return 0;
  }
  if (buffer == nullptr || needed > size || needed - 1 > INT_MAX) {
    return -1;
  }
  // Read into a copy first: the caller's buffer is untouched unless the
  // whole value fits, even if the value changed meanwhile.
  std::string value(needed, '\0');
  const DWORD length = GetEnvironmentVariableA(key, value.data(), needed);
  if (length == 0) {
    return 0;
  }
  if (length >= needed || length >= size) {
    return -1;
  }
  std::memcpy(buffer, value.data(), length + 1);
  return static_cast<int>(length);
}

int hostSysSetEnv(const char* name, const char* value) {
  // The C runtime keeps a copy of the environment of its own (getenv reads
  // it): _putenv updates that copy, SetEnvironmentVariableA the process's,
  // which GetEnvironmentVariableA and child processes see.  "NAME=" removes
  // the runtime's variable, so an empty value lives in the process's only.
  const std::string setting = std::string(name) + "=" + (value != nullptr ? value : "");
  if (_putenv(setting.c_str()) != 0) {
    return -1;
  }
  return SetEnvironmentVariableA(name, value) ? 0 : -1;
}

int hostSysProgramDirectory(char* buffer, std::size_t size) {
  std::array<char, 32768> program;
  const DWORD length =
      GetModuleFileNameA(nullptr, program.data(), static_cast<DWORD>(program.size()));
  if (length == 0 || length >= program.size()) {
    return -1;
  }
  const std::string_view path(program.data(), length);
  // A program in a drive's root gives "C:", in front of its separator.
  return hostDirectoryPart(path, path.find_last_of("\\/"), buffer, size);
}

bool hostSysEnvSet(const char* name) {
  // An empty value takes one character, its terminator; an unset variable
  // none.
  return GetEnvironmentVariableA(name, nullptr, 0) > 0;
}

int hostSysChangeDirectory(const char* path, hostError* err) {
  if (SetCurrentDirectoryA(path) == 0) {
    hostFailWin32(err, "SetCurrentDirectory failed", "chdir", path);
    return -1;
  }
  return 0;
}

int hostSysResolvedDirectory(const char* path, char* buffer, std::size_t size) {
  // Win32 takes ".." by the text, as GetFullPathName does; a directory past
  // MAX_PATH is looked for in the \\?\ form.
  if (GetFileAttributesW(hostWin32Path(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    return -1;
  }
  const std::wstring wide = hostWin32Wide(path);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return -1;
  }
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) {
    return -1;
  }
  full.resize(length);
  const std::string narrow = hostWin32Narrow(full);
  if (narrow.empty() || narrow.size() >= size || narrow.size() > INT_MAX) {
    return -1;
  }
  std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
  return static_cast<int>(narrow.size());
}

int hostSysWorkingDirectory(char* buffer, std::size_t size) {
  if (size > MAXDWORD) {
    return -1;
  }
  const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
  return length == 0 || length >= size ? -1 : static_cast<int>(length);
}
