/*
 * Decides whether a generated source file has to be written again, and writes it only then.
 * rescatSourceRequested takes the file's name from the environment; rescatPlaceSource compares the
 * file on disk with the text for the current values and leaves it alone when it is equal or when
 * rescatSourceStays finds that its array still takes the tree. rescatTouchStamp gives a separate
 * file a fresh time, since the source's own time stays old when nothing is written. The functions
 * keep no state between calls; results go out through pointers and errors through the failure
 * record.
 */
#include "image/source_file.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "diagnostics/limits.h"
#include "diagnostics/messages.h"
#include "host/host_argument.h"
#include "host/host_console.h"
#include "host/host_env.h"
#include "host/host_error.h"
#include "host/host_file.h"
#include "host/host_time.h"
#include "image/fit.h"
#include "image/layout.h"
#include "image/name_order.h"
#include "image/whole_file.h"

namespace {

// The whole of file into *text; false when it cannot be read (a missing file
// included).
bool readWhole(const std::string& file, std::string* text) {
  hostError err{};
  hostFile* in = hostFileOpen(file.c_str(), HOST_FILE_READ, &err);
  if (in == nullptr) {
    return false;
  }
  text->clear();
  char buffer[8192];
  int n = 0;
  while ((n = hostFileRead(in, buffer, sizeof buffer, &err)) > 0) {
    text->append(buffer, static_cast<std::size_t>(n));
  }
  hostFileClose(in, &err);
  // The loop ends at 0 for the end of the file and below 0 for a failed read, when text holds only
  // a part.
  return n == 0;
}

// The number that follows the line start `#define <prefix><name>` in text,
// into *value; false when no line starts so or no number follows.  These
// two lines (NUMFILES and ARRSIZE) have had one form since the first source.
bool definedNumber(const std::string& text, const char* prefix, std::string_view name,
                   std::uint32_t* value) {
  // The leading line feed ties the match to a line start, so a define on the very first line of
  // text is not found.
  const std::string start = std::string("\n#define ") + prefix + std::string(name);
  const std::size_t at = text.find(start);
  if (at == std::string::npos) {
    return false;
  }
  const char* first = text.data() + at + start.size();
  const char* last = text.data() + text.size();
  // from_chars skips no blanks, so name has to carry the padding up to the first digit. A number
  // too large for 32 bits is an error here too.
  const auto [end, error] = std::from_chars(first, last, *value);
  return error == std::errc() && end != first;
}

// The need n for which n plus its headroom is total bytes, into *need:
// n + rescatHeadroomBytes(n) grows strictly with n, so there is at most one.
bool needFor(std::uint64_t total, const rescatHeadroom& headroom, std::uint64_t* need) {
  // Bisection over 0 to total. With a headroom of 8 bytes at every need and a total of 40, it
  // tries 20, 30, 35 and 32, where 32 + 8 matches.
  std::uint64_t low = 0;
  std::uint64_t high = total;
  while (low <= high) {
    const std::uint64_t middle = low + (high - low) / 2;
    const std::uint64_t reserved = middle + rescatHeadroomBytes(headroom, middle);
    if (reserved == total) {
      *need = middle;
      return true;
    }
    if (reserved < total) {
      low = middle + 1;
    } else if (middle == 0) {
      // high is unsigned: middle - 1 would wrap at 0 and the search would not end.
      return false;
    } else {
      high = middle - 1;
    }
  }
  return false;
}

}  // namespace

bool rescatFileHolds(const std::string& file, const std::string& text) {
  std::string held;
  return readWhole(file, &held) && held == text;
}

bool rescatSourceRequested(std::string* file, rescatFailure* failure) {
  std::string value(RESCAT_MAX_FILENAME, '\0');
  const int length =
      hostGetEnv(RESCAT_SOURCE_VARIABLE, std::string_view(RESCAT_SOURCE_VARIABLE).size(),
                 value.data(), value.size());
  // Cleared before the checks, so file is empty after a failure as well as when no source is asked
  // for; only the result tells the two apart.
  file->clear();
  if (length < 0) {
    return rescatFail(failure, nullptr, "Error: The value of %s is longer than %d bytes\n",
                      RESCAT_SOURCE_VARIABLE, RESCAT_MAX_FILENAME - 1);
  }
  value.resize(static_cast<std::size_t>(length));
  if (value.empty()) {
    return true;
  }
  if (const char* refusal = hostPathArgumentRefusal(value.c_str())) {
    return rescatFail(failure, nullptr, "Error: The source name %s in %s %s\n", value.c_str(),
                      RESCAT_SOURCE_VARIABLE, refusal);
  }
  *file = value;
  return true;
}

bool rescatSourceStays(const std::string& old, const rescatSourceValues& values,
                       const rescatHeadroom& headroom, const rescatCatalog* catalog) {
  std::uint32_t files = 0;
  std::uint32_t words = 0;
  const char* prefix = values.prefix_rescatSourceValues;
  if (!headroom.set_rescatHeadroom || !definedNumber(old, prefix, "_NUMFILES   ", &files) ||
      !definedNumber(old, prefix, "_ARRSIZE    ", &words) ||
      files != values.files_rescatSourceValues) {
    return false;
  }
  // The array must be one that this run, with these settings, reserves for
  // some tree: the text regenerated for it is the file's, byte for byte.
  const std::uint64_t total = 4 * std::uint64_t{words};
  std::uint64_t need = 0;
  if (total > RESCAT_MAX_IMAGE_BYTES || !needFor(total, headroom, &need)) {
    return false;
  }
  rescatSourceValues reserved = values;
  reserved.totalBytes_rescatSourceValues = static_cast<std::uint32_t>(total);
  reserved.headroom_rescatSourceValues = static_cast<std::uint32_t>(total - need);
  if (rescatSourceText(reserved) != old) {
    return false;
  }
  // The fit is checked last, on the catalog's indices in name order, against the file and word
  // counts read from the old text.
  std::vector<std::uint32_t> order(catalog->count_rescatCatalog);
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  rescatSortNames(catalog, order);
  return rescatCheckFit(files, words, catalog, order).kind_rescatFit == rescatFitKind::fits;
}

bool rescatPlaceSource(const std::string& file, const rescatSourceValues& values,
                       const rescatHeadroom& headroom, const rescatCatalog* catalog,
                       std::uint64_t need, rescatSourceFate* fate, rescatFailure* failure) {
  const std::string text = rescatSourceText(values);
  std::string old;
  const bool held = readWhole(file, &old);
  std::uint64_t reserved = values.totalBytes_rescatSourceValues;
  if (held && old == text) {
    *fate = rescatSourceFate::same;
  } else if (held && rescatSourceStays(old, values, headroom, catalog)) {
    *fate = rescatSourceFate::kept;
    std::uint32_t words = 0;
    // The result needs no check: rescatSourceStays has just read the same line from the same text.
    definedNumber(old, values.prefix_rescatSourceValues, "_ARRSIZE    ", &words);
    reserved = 4 * std::uint64_t{words};
  } else {
    if (!rescatWriteWholeFile(file, text, "source", failure)) {
      return false;
    }
    *fate = rescatSourceFate::written;
  }
  // Indexed by the value of fate, so the order must follow the enumerators of rescatSourceFate.
  constexpr const char* said[] = {"written", "unchanged", "kept (the tree fits its array)"};
  rescatMessage(
      HOST_STDERR, "rescat: %s: %u files, %llu bytes, %llu bytes of room; the source %s\n",
      file.c_str(), values.files_rescatSourceValues, static_cast<unsigned long long>(need),
      static_cast<unsigned long long>(reserved > need ? reserved - need : 0),
      said[static_cast<int>(*fate)]);
  return true;
}

bool rescatTouchStamp(const std::string& stamp, const std::string& source, rescatFailure* failure) {
  // The names are compared as text; two spellings of one path count as different files.
  if (stamp.empty() || stamp == source) {
    return true;
  }
  hostError err{};
  hostFileTime ignored;
  if (hostPathTime(stamp.c_str(), &ignored, &err) == 0) {
    if (hostPathSetTimeNow(stamp.c_str(), &err) == 0) {
      return true;
    }
  } else if (hostFile* made = hostFileCreate(stamp.c_str(), &err)) {
    hostFileClose(made, &err);
    return true;
  }
  // Reached when an existing stamp's time cannot be set or a new stamp cannot be created.
  return rescatFail(failure, &err, "Error: Cannot touch the stamp %s\n", stamp.c_str());
}
