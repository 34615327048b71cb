// The host's version texts and the start of its file-virtualisation layer.
//
// Portable: the platform is reached only through the primitives of
// host_sys.h.  The version number is the one source of every version digit;
// the banner and the version string are derived from it.
#include <array>
#include <cstdio>

#include "host/host_seam.h"
#include "host/host_sys.h"
#include "host/host_text.h"
#include "host/host_version.h"

namespace {

// 8 bits major, 4 minor, 8 update, 4 patch, 8 port: 1.0.0.0.0.
constexpr std::uint32_t HOST_LIB_VERSION = 0x01000000;

// Room for the program's directory while hostVfsInit checks that it is known;
// generous, so that only an unknown directory fails the start.
constexpr std::size_t HOST_VFS_DIRECTORY_BUFFER = 4096;

// "major.minor.update.patch.port" is at most 3+1+2+1+3+1+2+1+3 = 17 bytes.
using hostVersionText = std::array<char, 24>;

hostVersionText formatVersion(std::uint32_t version) {
  hostVersionText text{};
  std::snprintf(text.data(), text.size(), "%u.%u.%u.%u.%u", (version >> 24) & 0xFFu,
                (version >> 20) & 0xFu, (version >> 12) & 0xFFu, (version >> 8) & 0xFu,
                version & 0xFFu);
  return text;
}

const char* versionString() {
  static const hostVersionText text = formatVersion(HOST_LIB_VERSION);
  return text.data();
}

const char* versionBanner() {
  static const std::array<char, 64> text = [] {
    std::array<char, 64> banner{};
    std::snprintf(banner.data(), banner.size(), "rescat host services, version %s\n",
                  versionString());
    return banner;
  }();
  return text.data();
}

// A planned text stays alive in the seam for as long as the test holds it.
const char* plannedText(const hostFault& fault) {
  return fault.text_hostFault ? fault.text_hostFault->c_str() : nullptr;
}

bool roamerMode() {
  std::array<char, HOST_PATH_PART> home;
  // 0 is unset or empty; a value too long for the buffer (-1) is still a home.
  return hostEnvLookup("ZENTRA_HOME", 11, home.data(), home.size()) == 0;
}

}  // namespace

// 0 when the layer can serve files; HOST_VFS_NO_PROGRAM_DIRECTORY (9) in
// Roamer mode when the program's own directory is unknown.  flags is
// accepted for the callers' sake; the layer has one way of starting.
int hostVfsInit(int flags) {
  static_cast<void>(flags);
  if (const hostFault* fault = hostSeamEnter(hostCall::vfsInit, nullptr)) {
    return fault->result_hostFault ? static_cast<int>(*fault->result_hostFault)
                                   : HOST_VFS_NO_PROGRAM_DIRECTORY;
  }
  if (!roamerMode()) {
    return 0;
  }
  std::array<char, HOST_VFS_DIRECTORY_BUFFER> directory;
  if (hostSysProgramDirectory(directory.data(), directory.size()) < 0) {
    return HOST_VFS_NO_PROGRAM_DIRECTORY;
  }
  return 0;
}

// 1 in Roamer mode (ZENTRA_HOME unset or empty), else 0.  The product and
// the two numbers do not change the answer.  A planned fault gives its
// result, 0 when it has none.
int hostVfsMode(const char* product, int a, int b) {
  static_cast<void>(product);
  static_cast<void>(a);
  static_cast<void>(b);
  if (const hostFault* fault = hostSeamEnter(hostCall::vfsMode, nullptr)) {
    return fault->result_hostFault ? static_cast<int>(*fault->result_hostFault) : 0;
  }
  return roamerMode() ? 1 : 0;
}

const char* hostVersionBanner() {
  if (const hostFault* fault = hostSeamEnter(hostCall::versionBanner, nullptr)) {
    return plannedText(*fault);
  }
  return versionBanner();
}

// Only form 0, the dotted five numbers, is known; other forms give null.
const char* hostVersionString(int form) {
  if (const hostFault* fault = hostSeamEnter(hostCall::versionString, nullptr)) {
    return plannedText(*fault);
  }
  return form == 0 ? versionString() : nullptr;
}

const char* hostLicenceText() {
  if (const hostFault* fault = hostSeamEnter(hostCall::licenceText, nullptr)) {
    return plannedText(*fault);
  }
  return "rescat is distributed under the MIT License (see the LICENSE file).";
}

std::uint32_t hostLibVersion() {
  if (const hostFault* fault = hostSeamEnter(hostCall::libVersion, nullptr)) {
    return fault->result_hostFault ? static_cast<std::uint32_t>(*fault->result_hostFault)
                                   : HOST_LIB_VERSION;
  }
  return HOST_LIB_VERSION;
}
