// Only POSIX calls and numbers here; the portable parts are in host_services.cc, host_text.cc.
//
// The texts of POSIX error numbers.  Only generic POSIX code.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/host_error.h"
#include "host/host_sys.h"
#include "host/posix/host_posix.h"

namespace {

// The common POSIX errors by their symbolic names.  Where two names share a
// number (EAGAIN and EWOULDBLOCK) the first one listed wins.
constexpr hostOsErrorName errnoNames[] = {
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

// Any other number as "E" and its digits.
void hostSysOsErrorText(std::uint32_t oserr, char* buffer, std::size_t size) {
  hostCopyOsErrorName(errnoNames, "E", oserr, buffer, size);
}

int hostSysOsErrorMessage(std::uint32_t oserr, char* buffer, std::size_t size) {
  hostCopyField({buffer, size}, std::strerror(static_cast<int>(oserr)));
  return 1;
}

int hostOsErrorIsMissing(std::uint32_t oserr) {
  return oserr == ENOENT ? 1 : 0;
}
