/*
 * Keeps the one installed seam and decides, for a service call reported through hostSeamEnter,
 * whether a planned fault takes the system's place. The call is counted, logged and shown to the
 * watch before the faults are searched, and the first fault that matches wins. hostSeamScope puts
 * a seam in place and, when it ends, releases what the seam still lists.
 */
#include "host/host_seam.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_error.h"
#include "host/host_sys.h"
#include "host/host_tree_sys.h"

namespace {

// The seam of the innermost hostSeamScope; the test owns what it points to.
hostSeam* installedSeam = nullptr;
// Several threads may call the services while a seam is installed.
std::recursive_mutex seamMutex;

// Built from the same HOST_CALLS list as hostCall, so an enumerator's value is its index here.
constexpr std::array<const char*, HOST_CALL_COUNT> callNames = {
#define HOST_CALL_NAME(call, name) name,
    HOST_CALLS(HOST_CALL_NAME)
#undef HOST_CALL_NAME
};

void copyText(char* field, std::size_t size, const char* text) {
  std::snprintf(field, size, "%s", text != nullptr ? text : "");
}

}  // namespace

const char* hostCallName(hostCall call) {
  return callNames[static_cast<std::size_t>(call)];
}

hostFault hostSeamFault(hostCall call, int nth, int times) {
  hostFault fault{};
  fault.call_hostFault = call;
  fault.nth_hostFault = nth;
  fault.times_hostFault = times;
  return fault;
}

hostError hostSeamError(std::int32_t code, const char* message, const char* detail,
                        const char* info, std::uint32_t oserr) {
  hostError err{};
  err.code_hostError = code;
  copyText(err.message_hostError, sizeof err.message_hostError, message);
  copyText(err.detail_hostError, sizeof err.detail_hostError, detail);
  copyText(err.info_hostError, sizeof err.info_hostError, info);
  err.oserr_hostError = oserr;
  return err;
}

hostSeam* hostSeamInstalled() {
  return installedSeam;
}

std::unique_lock<std::recursive_mutex> hostSeamLock() {
  return std::unique_lock<std::recursive_mutex>(seamMutex);
}

// The caller makes sure that text_hostFault is set. "abcdef" into 4 bytes leaves "abc" and gives
// 6, the uncut length, unless a result is planned.
int hostSeamGiveText(const hostFault& fault, char* buffer, std::size_t size) {
  const std::string& text = *fault.text_hostFault;
  if (buffer != nullptr && size > 0) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return fault.result_hostFault ? static_cast<int>(*fault.result_hostFault)
                                : static_cast<int>(text.size());
}

const hostFault* hostSeamEnter(hostCall call, hostError* err) {
  hostSeam* seam = installedSeam;
  if (seam == nullptr) {
    return nullptr;
  }
  // Held while the watch runs too; the mutex is recursive, so a watch can call services on this
  // thread without blocking itself.
  const std::lock_guard<std::recursive_mutex> hold(seamMutex);
  const int n = ++seam->calls_hostSeam[static_cast<std::size_t>(call)];
  seam->log_hostSeam.push_back(call);
  if (seam->watch_hostSeam) {
    seam->watch_hostSeam(call, n);
  }
  for (const hostFault& fault : seam->faults_hostSeam) {
    // With nth 3 and times 2, calls 3 and 4 match: call 2 is below nth and call 5 reaches 3 + 2.
    if (fault.call_hostFault != call || n < fault.nth_hostFault) {
      continue;
    }
    if (fault.times_hostFault != 0 && n >= fault.nth_hostFault + fault.times_hostFault) {
      continue;
    }
    if (err != nullptr) {
      *err = fault.error_hostFault;
    }
    // Points into the seam's own list, so it holds only until faults_hostSeam changes.
    return &fault;
  }
  return nullptr;
}

hostSeamScope::hostSeamScope(hostSeam& seam) : previous_(installedSeam) {
  installedSeam = &seam;
}

hostSeamScope::~hostSeamScope() {
  // Takes the installed seam, not the constructor's argument, so nested scopes must end in reverse
  // order.
  hostSeam* seam = installedSeam;
  installedSeam = previous_;
  // What a stopped run left behind goes back to the system, newest first.
  hostError ignored{};
  for (auto it = seam->dirs_hostSeam.rbegin(); it != seam->dirs_hostSeam.rend(); ++it) {
    hostSysDirClose(*it, &ignored);
  }
  for (auto it = seam->files_hostSeam.rbegin(); it != seam->files_hostSeam.rend(); ++it) {
    hostSysFileClose(*it, &ignored);
  }
  for (void* block : seam->blocks_hostSeam) {
    std::free(block);
  }
  seam->dirs_hostSeam.clear();
  seam->files_hostSeam.clear();
  seam->blocks_hostSeam.clear();
  // A tree's directories; a file it was writing stays, as after a kill.
  for (auto it = seam->trees_hostSeam.rbegin(); it != seam->trees_hostSeam.rend(); ++it) {
    hostSysTreeClose(*it);
  }
  seam->trees_hostSeam.clear();
}
