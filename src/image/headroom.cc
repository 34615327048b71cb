/*
 * Reads the headroom setting from the environment, parses it into a percentage or a byte count,
 * and later turns that into bytes for a given need. A percentage has to stay as it is until the
 * need is known, while a unit is multiplied out at once. Both readers reset the result first, so a
 * refused value leaves it unset.
 */
#include "image/headroom.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "diagnostics/hints.h"
#include "host/host_env.h"
#include "image/layout.h"

namespace {

// What the messages show of a value: enough for any sound one.
void keepText(const char* text, rescatHeadroom* headroom) {
  // One byte is kept for the NUL: of a 40-character value the first 31 are held.
  const std::size_t room = sizeof headroom->text_rescatHeadroom - 1;
  const std::size_t length = std::min(std::strlen(text), room);
  std::memcpy(headroom->text_rescatHeadroom, text, length);
  headroom->text_rescatHeadroom[length] = '\0';
}

// The value is shown escaped and cut (rescatShowText): it comes from outside.
bool refuse(const char* text, const char* why, rescatFailure* failure) {
  char shown[RESCAT_SHOWN_TEXT];
  rescatShowText(text, shown);
  return rescatFailHinted(
      failure, nullptr,
      "RESCAT_HEADROOM is a percentage of the files' need (25%) or a size in bytes with an "
      "optional K, M or G (64K)",
      "Error: The value \"%s\" of %s %s\n", shown, RESCAT_HEADROOM_VARIABLE, why);
}

}  // namespace

bool rescatParseHeadroom(const char* text, rescatHeadroom* headroom, rescatFailure* failure) {
  *headroom = rescatHeadroom{};
  const char* at = text;
  // This also refuses an empty text, a sign and a leading space.
  if (*at < '0' || *at > '9') {
    return refuse(text, "is not a number of bytes or a percentage", failure);
  }
  std::uint64_t amount = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    amount = amount * 10 + static_cast<std::uint64_t>(*at - '0');
    // Testing after each digit keeps amount below 4 Gi before the next multiplication, so no
    // number of digits can wrap it.
    if (amount > RESCAT_MAX_IMAGE_BYTES) {
      return refuse(text, "is more than an image can hold (4 GiB - 8 bytes)", failure);
    }
  }
  std::uint64_t unit = 1;
  bool percent = false;
  switch (*at) {
    case '\0':
      break;
    case '%':
      percent = true;
      ++at;
      break;
    case 'k':
    case 'K':
      unit = std::uint64_t{1} << 10;
      ++at;
      break;
    case 'm':
    case 'M':
      unit = std::uint64_t{1} << 20;
      ++at;
      break;
    case 'g':
    case 'G':
      unit = std::uint64_t{1} << 30;
      ++at;
      break;
    default:
      return refuse(text, "ends in a unit other than %, K, M or G", failure);
  }
  // Only one unit character is taken: "64KB" stops here at the 'B'.
  if (*at != '\0') {
    return refuse(text, "ends in a unit other than %, K, M or G", failure);
  }
  // The product stays below 2^62 and cannot wrap. "3G" passes; "4G" is 4294967296, 8 more than the
  // limit, and is refused.
  if (!percent && amount * unit > RESCAT_MAX_IMAGE_BYTES) {
    return refuse(text, "is more than an image can hold (4 GiB - 8 bytes)", failure);
  }
  // "0" counts as set, with an amount of 0.
  headroom->set_rescatHeadroom = true;
  headroom->percent_rescatHeadroom = percent;
  headroom->amount_rescatHeadroom = percent ? amount : amount * unit;
  keepText(text, headroom);
  return true;
}

bool rescatHeadroomRequested(rescatHeadroom* headroom, rescatFailure* failure) {
  *headroom = rescatHeadroom{};
  std::array<char, 64> value{};
  const int length = hostGetEnv(RESCAT_HEADROOM_VARIABLE, std::strlen(RESCAT_HEADROOM_VARIABLE),
                                value.data(), value.size());
  if (length < 0) {
    // There is no whole value to show, so a placeholder takes its place in the message.
    return refuse("(too long)", "is not a number of bytes or a percentage", failure);
  }
  if (length == 0) {
    return true;
  }
  return rescatParseHeadroom(value.data(), headroom, failure);
}

std::uint64_t rescatHeadroomBytes(const rescatHeadroom& headroom, std::uint64_t need) {
  if (!headroom.set_rescatHeadroom) {
    return 0;
  }
  if (!headroom.percent_rescatHeadroom) {
    // 100 bytes become 104.
    return rescatAlign8(headroom.amount_rescatHeadroom);
  }
  // The percentage in 64 bits: the need is below 4 GiB and the percentage
  // below 4 Gi, so their product cannot wrap.
  return rescatAlign8((need * headroom.amount_rescatHeadroom + 99) / 100);
}
