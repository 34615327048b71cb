// The system description on Windows: the version the system reports of
// itself, the processor architecture, the computer name and the product home.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "host/host_sys.h"
#include "host/host_sys_line.h"
#include "host/host_win32.h"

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

// Lines 0 to 5: operating system, release, version, machine, node name and
// product home; 0 for any other index.  The node-name and product-home
// lines begin with "Node name" and "ZENTRA_HOME", the keywords the report
// leaves out by.
int hostSysSysInfoLine(int index, char* buffer, std::size_t size) {
  static constexpr std::array<std::string_view, 6> labels = {
      "Operating system: ", "Release: ", "Version: ", "Machine: ", "Node name: ", "ZENTRA_HOME: ",
  };
  if (index < 0 || static_cast<std::size_t>(index) >= labels.size()) {
    return 0;
  }
  hostSysLine line{buffer, size};
  hostSysLineAdd(line, labels[static_cast<std::size_t>(index)]);
  switch (index) {
    case 0:
      hostSysLineAdd(line, "Windows");
      break;
    case 1:
    case 2:
      addVersion(line, index);
      break;
    case 3:
      hostSysLineAdd(line, machineName());
      break;
    case 4:
      addNode(line);
      break;
    default:
      hostSysLineAddHome(line);
      break;
  }
  hostSysLineAdd(line, "\n");
  return hostSysLineEnd(line);
}
