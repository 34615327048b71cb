// Only Win32 calls here; the checks are in host_services.cc.
//
// The identity of a file on Windows: its volume's serial number and its
// file index, as GetFileInformationByHandle gives them.
#include <cstdint>

#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_file_sys.h"
#include "host/host_sys.h"
#include "host/win32/host_win32.h"

namespace {

// The identity of the open handle into *id; false, GetLastError telling why.
bool identify(HANDLE handle, hostFileId* id) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) {
    return false;
  }
  id->volume_hostFileId = information.dwVolumeSerialNumber;
  id->file_hostFileId =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return true;
}

}  // namespace

int hostSysFileIdentity(hostFile* file, hostFileId* id, hostError* err) {
  if (!identify(file->handle_hostFile, id)) {
    hostFailWin32(err, "identity failed", "GetFileInformationByHandle", file->info_hostFile);
    return -1;
  }
  return 0;
}

int hostSysPathIdentity(const char* path, hostFileId* id, hostError* err) {
  // No access asked for: only the file's information is read.  Backup
  // semantics open a directory as well.
  HANDLE handle = CreateFileW(hostWin32Path(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return HOST_PATH_ABSENT;
    }
    hostFailCode(err, "identity failed", "CreateFileA", path, code);
    return -1;
  }
  const bool known = identify(handle, id);
  if (!known) {
    hostFailWin32(err, "identity failed", "GetFileInformationByHandle", path);
  }
  CloseHandle(handle);
  return known ? 0 : -1;
}

int hostSysStdoutIdentity(hostFileId* id, hostError* err) {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      GetFileType(handle) != FILE_TYPE_DISK) {
    return HOST_PATH_ABSENT;
  }
  if (!identify(handle, id)) {
    hostFailWin32(err, "identity failed", "GetFileInformationByHandle", "standard output");
    return -1;
  }
  return 0;
}
