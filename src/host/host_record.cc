/*
 * Turns a failure into a caller's error record: message and detail lose their end when too long,
 * info loses its start.
 */
#include "host/host_record.h"
#include "host/host_error.h"

#include <algorithm>

namespace {

constexpr std::string_view HOST_INFO_CUT = "...";

}  // namespace

void hostCopyField(std::span<char> field, std::string_view text) {
  // One byte is kept for the terminator, so a field must not be empty: size() - 1 would wrap
  // around.
  const std::size_t n = std::min(text.size(), field.size() - 1);
  std::copy_n(text.begin(), n, field.begin());
  field[n] = '\0';
}

void hostCopyInfo(std::span<char> field, std::string_view path) {
  const std::size_t room = field.size() - 1;
  if (path.size() <= room) {
    hostCopyField(field, path);
    return;
  }
  const auto end = std::copy(HOST_INFO_CUT.begin(), HOST_INFO_CUT.end(), field.begin());
  // A 16-byte field has room for 15, so the last 12 characters follow the "...".
  std::copy(path.end() - static_cast<std::ptrdiff_t>(room - HOST_INFO_CUT.size()), path.end(), end);
  field[room] = '\0';
}

void hostFail(hostError* err, std::int32_t code, std::string_view message, std::string_view detail,
              std::string_view info, int oserr) {
  if (err == nullptr) {
    return;
  }
  err->code_hostError = code;
  hostCopyField(err->message_hostError, message);
  hostCopyField(err->detail_hostError, detail);
  hostCopyInfo(err->info_hostError, info);
  err->oserr_hostError = static_cast<std::uint32_t>(oserr);
}
