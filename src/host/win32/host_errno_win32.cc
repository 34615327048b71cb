// Only Win32 calls and numbers here; the portable parts are in host_services.cc, host_text.cc.
//
// The texts of Win32 error numbers (GetLastError's): the symbolic name from
// a table of the common ones, the system's own message from FormatMessageA.
#include <array>
#include <cstdint>
#include <string_view>

#include "host/host_error.h"
#include "host/host_sys.h"
#include "host/win32/host_win32.h"

namespace {

// The Win32 errors that files, directories and the environment commonly give.
constexpr hostOsErrorName win32Names[] = {
    {ERROR_SUCCESS, "ERROR_SUCCESS"},
    {ERROR_INVALID_FUNCTION, "ERROR_INVALID_FUNCTION"},
    {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},
    {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
    {ERROR_TOO_MANY_OPEN_FILES, "ERROR_TOO_MANY_OPEN_FILES"},
    {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
    {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE"},
    {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY"},
    {ERROR_OUTOFMEMORY, "ERROR_OUTOFMEMORY"},
    {ERROR_INVALID_DRIVE, "ERROR_INVALID_DRIVE"},
    {ERROR_NO_MORE_FILES, "ERROR_NO_MORE_FILES"},
    {ERROR_WRITE_PROTECT, "ERROR_WRITE_PROTECT"},
    {ERROR_NOT_READY, "ERROR_NOT_READY"},
    {ERROR_WRITE_FAULT, "ERROR_WRITE_FAULT"},
    {ERROR_READ_FAULT, "ERROR_READ_FAULT"},
    {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
    {ERROR_LOCK_VIOLATION, "ERROR_LOCK_VIOLATION"},
    {ERROR_HANDLE_EOF, "ERROR_HANDLE_EOF"},
    {ERROR_HANDLE_DISK_FULL, "ERROR_HANDLE_DISK_FULL"},
    {ERROR_NOT_SUPPORTED, "ERROR_NOT_SUPPORTED"},
    {ERROR_BAD_NETPATH, "ERROR_BAD_NETPATH"},
    {ERROR_FILE_EXISTS, "ERROR_FILE_EXISTS"},
    {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
    {ERROR_BROKEN_PIPE, "ERROR_BROKEN_PIPE"},
    {ERROR_DISK_FULL, "ERROR_DISK_FULL"},
    {ERROR_INVALID_NAME, "ERROR_INVALID_NAME"},
    {ERROR_NEGATIVE_SEEK, "ERROR_NEGATIVE_SEEK"},
    {ERROR_SEEK_ON_DEVICE, "ERROR_SEEK_ON_DEVICE"},
    {ERROR_DIR_NOT_EMPTY, "ERROR_DIR_NOT_EMPTY"},
    {ERROR_BAD_PATHNAME, "ERROR_BAD_PATHNAME"},
    {ERROR_LOCK_FAILED, "ERROR_LOCK_FAILED"},
    {ERROR_ALREADY_EXISTS, "ERROR_ALREADY_EXISTS"},
    {ERROR_FILENAME_EXCED_RANGE, "ERROR_FILENAME_EXCED_RANGE"},
    {ERROR_ENVVAR_NOT_FOUND, "ERROR_ENVVAR_NOT_FOUND"},
    {ERROR_DIRECTORY, "ERROR_DIRECTORY"},
    {ERROR_DIRECTORY_NOT_SUPPORTED, "ERROR_DIRECTORY_NOT_SUPPORTED"},
    {ERROR_ARITHMETIC_OVERFLOW, "ERROR_ARITHMETIC_OVERFLOW"},
    {ERROR_CANT_RESOLVE_FILENAME, "ERROR_CANT_RESOLVE_FILENAME"},
    {ERROR_CANT_ACCESS_FILE, "ERROR_CANT_ACCESS_FILE"},
};

}  // namespace

// Any other number as the decimal number that GetLastError gave.
void hostSysOsErrorText(std::uint32_t oserr, char* buffer, std::size_t size) {
  hostCopyOsErrorName(win32Names, "", oserr, buffer, size);
}

int hostSysOsErrorMessage(std::uint32_t oserr, char* buffer, std::size_t size) {
  std::array<char, 512> text;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, oserr, 0,
                     text.data(), static_cast<DWORD>(text.size()), nullptr);
  std::string_view message(text.data(), length);
  // The system's messages end with a line end (and sometimes a space).
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.remove_suffix(1);
  }
  if (message.empty()) {
    return 0;
  }
  hostCopyField({buffer, size}, message);
  return 1;
}

int hostOsErrorIsMissing(std::uint32_t oserr) {
  return oserr == ERROR_FILE_NOT_FOUND || oserr == ERROR_PATH_NOT_FOUND ? 1 : 0;
}
