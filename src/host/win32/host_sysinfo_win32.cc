// Only Win32 calls here; the lines' portable part is in host_sys_line.h.
//
// The system description on Windows: the version the system reports of
// itself, the processor architecture, the computer name and the product home.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/host_sys.h"
#include "host/host_sys_line.h"
#include "host/win32/host_win32.h"

namespace {

// The version the system reports of itself.  GetVersionExA answers what
// the program's manifest claims to support; RtlGetVersion tells the truth.
// False when neither is available.
bool systemVersion(OSVERSIONINFOW& version) {
  version = {};
  version.dwOSVersionInfoSize = sizeof version;
  using rtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  FARPROC address = ntdll != nullptr ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
  if (address == nullptr) {
    return false;
  }
  rtlGetVersion get;
  static_assert(sizeof get == sizeof address);
  std::memcpy(&get, &address, sizeof get);
  return get(&version) == 0;
}

// The processor architecture as Windows names it.
std::string_view machineName() {
  SYSTEM_INFO info;
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      return "AMD64";
    case PROCESSOR_ARCHITECTURE_INTEL:
      return "x86";
    case PROCESSOR_ARCHITECTURE_ARM64:
      return "ARM64";
    default:
      return "unknown";
  }
}

void addVersion(hostSysLine& line, int index) {
  OSVERSIONINFOW version;
  if (!systemVersion(version)) {
    hostSysLineAdd(line, "unknown");
    return;
  }
  std::array<char, 32> text;
  const int length =
      index == 1 ? std::snprintf(text.data(), text.size(), "%lu.%lu", version.dwMajorVersion,
                                 version.dwMinorVersion)
                 : std::snprintf(text.data(), text.size(), "build %lu", version.dwBuildNumber);
  hostSysLineAdd(line,
                 std::string_view(text.data(), static_cast<std::size_t>(std::max(length, 0))));
}

void addNode(hostSysLine& line) {
  std::array<char, MAX_COMPUTERNAME_LENGTH + 1> name;
  DWORD length = static_cast<DWORD>(name.size());
  if (!GetComputerNameA(name.data(), &length)) {
    hostSysLineAdd(line, "unknown");
    return;
  }
  hostSysLineAdd(line, std::string_view(name.data(), length));
}

}  // namespace

// Lines 0 to 4 from the system's own answers, line 5 the product home.
int hostSysSysInfoLine(int index, char* buffer, std::size_t size) {
  return hostSysInfoLineOf(index, buffer, size, [](hostSysLine& line, int field) {
    switch (field) {
      case 0:
        hostSysLineAdd(line, "Windows");
        break;
      case 1:
      case 2:
        addVersion(line, field);
        break;
      case 3:
        hostSysLineAdd(line, machineName());
        break;
      default:
        addNode(line);
        break;
    }
  });
}

int hostSysProcessorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    int count = 0;
    for (; process != 0; process &= process - 1) {
      ++count;
    }
    return count;
  }
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}
