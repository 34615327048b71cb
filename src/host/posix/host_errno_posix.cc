// Only POSIX calls here; the portable checks are in host_services.cc.
//
// The texts of POSIX error numbers.  Only generic POSIX code.
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "host/host_sys.h"
#include "host/posix/host_posix.h"

namespace {

struct hostErrnoName {
  int number_hostErrnoName;
  const char* name_hostErrnoName;
};

// The common POSIX errors by their symbolic names.  Where two names share a
// number (EAGAIN and EWOULDBLOCK) the first one listed wins.
constexpr hostErrnoName errnoNames[] = {
    {EPERM, "EPERM"},
    {ENOENT, "ENOENT"},
    {ESRCH, "ESRCH"},
    {EINTR, "EINTR"},
    {EIO, "EIO"},
    {ENXIO, "ENXIO"},
    {E2BIG, "E2BIG"},
    {ENOEXEC, "ENOEXEC"},
    {EBADF, "EBADF"},
    {ECHILD, "ECHILD"},
    {EAGAIN, "EAGAIN"},
    {ENOMEM, "ENOMEM"},
    {EACCES, "EACCES"},
    {EFAULT, "EFAULT"},
    {EBUSY, "EBUSY"},
    {EEXIST, "EEXIST"},
    {EXDEV, "EXDEV"},
    {ENODEV, "ENODEV"},
    {ENOTDIR, "ENOTDIR"},
    {EISDIR, "EISDIR"},
    {EINVAL, "EINVAL"},
    {ENFILE, "ENFILE"},
    {EMFILE, "EMFILE"},
    {ENOTTY, "ENOTTY"},
    {ETXTBSY, "ETXTBSY"},
    {EFBIG, "EFBIG"},
    {ENOSPC, "ENOSPC"},
    {ESPIPE, "ESPIPE"},
    {EROFS, "EROFS"},
    {EMLINK, "EMLINK"},
    {EPIPE, "EPIPE"},
    {EDOM, "EDOM"},
    {ERANGE, "ERANGE"},
    {EDEADLK, "EDEADLK"},
    {ENAMETOOLONG, "ENAMETOOLONG"},
    {ENOLCK, "ENOLCK"},
    {ENOSYS, "ENOSYS"},
    {ENOTEMPTY, "ENOTEMPTY"},
    {ELOOP, "ELOOP"},
    {EWOULDBLOCK, "EWOULDBLOCK"},
    {EOVERFLOW, "EOVERFLOW"},
    {EILSEQ, "EILSEQ"},
    {ENOTSUP, "ENOTSUP"},
    {EOPNOTSUPP, "EOPNOTSUPP"},
    {ETIMEDOUT, "ETIMEDOUT"},
    {ECANCELED, "ECANCELED"},
    {EDQUOT, "EDQUOT"},
    {ESTALE, "ESTALE"},
    {ENOBUFS, "ENOBUFS"},
    {ENOLINK, "ENOLINK"},
    {EPROTO, "EPROTO"},
    {EBADMSG, "EBADMSG"},
};

}  // namespace

void hostSysOsErrorText(std::uint32_t oserr, char* buffer, std::size_t size) {
  for (const hostErrnoName& known : errnoNames) {
    if (static_cast<std::uint32_t>(known.number_hostErrnoName) == oserr) {
      hostCopyField({buffer, size}, known.name_hostErrnoName);
      return;
    }
  }
  std::array<char, 16> unknown{'E'};
  const auto end = std::to_chars(unknown.data() + 1, unknown.data() + unknown.size(), oserr).ptr;
  hostCopyField({buffer, size},
                std::string_view(unknown.data(), static_cast<std::size_t>(end - unknown.data())));
}

int hostSysOsErrorMessage(std::uint32_t oserr, char* buffer, std::size_t size) {
  hostCopyField({buffer, size}, std::strerror(static_cast<int>(oserr)));
  return 1;
}

int hostOsErrorIsMissing(std::uint32_t oserr) {
  return oserr == ENOENT ? 1 : 0;
}
