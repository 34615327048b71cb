#include "catalog/strict.h"

#include <string>
#include <string_view>

#include "diagnostics/limits.h"
#include "host/host.h"

namespace {

constexpr const char* variable = "RESCAT_STRICT";

// Why outcome is refused, after the entry in a message; empty when it is not.
std::string refusal(const rescatEntryOutcome& outcome) {
  if (outcome.missing_rescatEntryOutcome) {
    const std::string_view entry = outcome.entry_rescatEntryOutcome;
    const std::size_t last = entry.find_last_of("\\/");
    std::string_view directory =
        last == std::string_view::npos ? std::string_view(".") : entry.substr(0, last);
    if (directory.empty()) {
      directory = entry.substr(0, 1);
    }
    return "names the directory " + std::string(directory) + ", which does not exist";
  }
  if (outcome.reported_rescatEntryOutcome) {
    return "passed over what the lines above name";
  }
  if (outcome.files_rescatEntryOutcome == 0) {
    return "catalogs no file";
  }
  return {};
}

}  // namespace

bool rescatStrictWanted() {
  char value[8];
  const int length = hostGetEnv(variable, 13, value, sizeof value);
  // A longer value than the buffer takes is not "0" either.
  if (length < 0) {
    return true;
  }
  return length > 0 && std::string_view(value, static_cast<std::size_t>(length)) != "0";
}

namespace {

// The "Error: " lines for every entry of entries that is refused; empty when
// none is.  With empty only, only an entry that catalogs nothing is.
std::string refusedEntries(const rescatEntryList& entries, bool emptyOnly) {
  std::string message;
  for (const rescatEntryOutcome& outcome : entries.entries_rescatEntryList) {
    if (emptyOnly && outcome.files_rescatEntryOutcome != 0) {
      continue;
    }
    if (const std::string why = refusal(outcome); !why.empty()) {
      // As the walk's record and warning show it: whole, as the list gave it.
      message += "Error: The directory list's entry ";
      message += outcome.entry_rescatEntryOutcome;
      message += " ";
      message += why;
      message += "\n";
    }
  }
  return message;
}

// The working directory, for the hints, or words that stand for it.
void workingDirectory(char* working, std::size_t size) {
  if (hostWorkingDirectory(working, size) < 0) {
    hostFormat(working, size, "%s", "the working directory");
  }
}

}  // namespace

bool rescatRequireEntries(const rescatEntryList& entries, rescatFailure* failure) {
  const std::string message = refusedEntries(entries, !rescatStrictWanted());
  if (message.empty()) {
    return true;
  }
  char working[RESCAT_MAX_FILENAME];
  workingDirectory(working, sizeof working);
  char hint[RESCAT_MAX_FILENAME + 256];
  if (rescatStrictWanted()) {
    return rescatCheckEntries(entries, failure);
  }
  hostFormat(hint, sizeof hint,
             "an entry that catalogs nothing leaves no tree to compare: run it where the build "
             "runs rescat -s (relative entries are taken from %s)",
             working);
  return rescatFailHinted(failure, nullptr, hint, "%s", message.c_str());
}

bool rescatCheckEntries(const rescatEntryList& entries, rescatFailure* failure) {
  const std::string message = refusedEntries(entries, false);
  if (message.empty() || !rescatStrictWanted()) {
    return true;
  }
  char working[RESCAT_MAX_FILENAME];
  workingDirectory(working, sizeof working);
  char hint[RESCAT_MAX_FILENAME + 256];
  hostFormat(hint, sizeof hint,
             "RESCAT_STRICT is set, so an entry that catalogs nothing fails the run: mend the "
             "entry (relative entries are taken from %s), or unset RESCAT_STRICT (ALLOW_EMPTY "
             "of rescat_embed) to build without its files",
             working);
  return rescatFailHinted(failure, nullptr, hint, "%s", message.c_str());
}
