#include "catalog/strict.h"

#include <string>
#include <string_view>

#include "diagnostics/limits.h"
#include "host/host_env.h"
#include "host/host_text.h"

namespace {

constexpr const char* variable = "RESCAT_STRICT";

// Why outcome is refused, after the entry in a message; empty when it is not.
std::string refusal(const rescatEntryOutcome& outcome) {
  // The first reason that applies wins. A missing directory also leaves a printed record and no
  // files, so testing it later would hide the more exact cause.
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
  // 13 is the length of the name in variable; the two must change together.
  const int length = hostGetEnv(variable, 13, value, sizeof value);
  // A longer value than the buffer takes is not "0" either.
  if (length < 0) {
    return true;
  }
  return length > 0 && std::string_view(value, static_cast<std::size_t>(length)) != "0";
}

namespace {

// The "Error: " lines for every entry of entries that is refused; empty when
// none is.  With emptyOnly, only an entry that catalogs no file is.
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

// message with a hint that names the working directory where hint's %s is.
bool refuse(const std::string& message, const char* hint, rescatFailure* failure) {
  char working[RESCAT_MAX_FILENAME];
  if (hostWorkingDirectory(working, sizeof working) < 0) {
    hostFormat(working, sizeof working, "%s", "the working directory");
  }
  char text[RESCAT_MAX_FILENAME + 256];
  hostFormat(text, sizeof text, hint, working);
  return rescatFailHinted(failure, nullptr, text, "%s", message.c_str());
}

}  // namespace

bool rescatCheckEntries(const rescatEntryList& entries, bool strict, rescatFailure* failure) {
  const std::string message = strict ? refusedEntries(entries, false) : std::string();
  return message.empty() ||
         refuse(message,
                "RESCAT_STRICT is set, so an entry that catalogs nothing fails the run: mend the "
                "entry (relative entries are taken from %s), or unset RESCAT_STRICT (ALLOW_EMPTY "
                "of rescat_embed) to build without its files",
                failure);
}

bool rescatRequireFiles(const rescatEntryList& entries, rescatFailure* failure) {
  const std::string message = refusedEntries(entries, true);
  return message.empty() ||
         refuse(message,
                "an entry that catalogs nothing leaves no tree to compare: run it where the build "
                "runs rescat -s (relative entries are taken from %s)",
                failure);
}
