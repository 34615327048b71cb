// The directory walk: splits the directory list, enumerates each entry's
// wildcard and descends into the directories it yields.
//
// All paths of one list entry are built in a single entry buffer: the
// entry's directory part stays in front and each name is written after it.
// A descent writes "<name><sep>*" after the directory part and walks that
// text, so its directory part contains its parent's and nothing the parent
// still needs is overwritten.
#include "catalog/walk.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/admission.h"
#include "catalog/skip_note.h"
#include "catalog/tzfiles.h"
#include "catalog/windows_names.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/hints.h"
#include "diagnostics/limits.h"
#include "host/host_dir.h"
#include "host/host_error.h"
#include "host/host_text.h"

namespace {

// The entry buffer: every path of an entry is built in it.
constexpr int RESCAT_ENTRY_BUFFER = RESCAT_MAX_FILENAME;

// One walk: the catalog it fills, the sink on which it prints the error
// records of what it passes over and goes on after (a directory that cannot
// be opened, a name whose status cannot be read) and its warning, and where
// it says what ended it.
struct rescatWalk {
  rescatCatalog* catalog_rescatWalk;
  rescatSink sink_rescatWalk;  // records on its messages, the warning on its log
  rescatFailure* failure_rescatWalk;
  bool reported_rescatWalk = false;  // the entry at hand printed a record
  bool missing_rescatWalk = false;   // the entry's own directory does not exist
  int depth_rescatWalk = 0;          // 1 while the entry's own directory is enumerated
  rescatWalkNotes notes_rescatWalk = {};
  std::vector<std::string> skipped_rescatWalk = {};  // the skipped names it said
};

// Walks the one entry held in entry (a RESCAT_ENTRY_BUFFER-byte buffer).
// False when the walk must end.
bool rescatWalkEntry(char* entry, const char* selector, rescatWalk* walk);

// Whether the walk passes over name (".", "..", "attic" and the rest of its
// skip list), file or directory alike: exact, case sensitive.
bool rescatIsSkippedName(std::string_view name);

// What rescatDirStep gives when the walk must end.
constexpr int RESCAT_DIR_STEP_FAILED = -2;

// One step of the enumeration of entry.  1 when record holds the next name;
// -1 when the next name cannot be examined; 0 when the enumeration is over or
// could not be opened (its record printed); RESCAT_DIR_STEP_FAILED when the
// walk must end (a directory that an open enumeration already covers, a link
// loop; a path past the host's limit), the enumeration then closed.
// *opened, when opened is not null, is set once the enumeration has been
// opened.
int rescatDirStep(const char* entry, hostDirEntry* record, rescatWalk* walk,
                  bool* opened = nullptr);

// Names the walk passes over, files and directories alike; exact, case
// sensitive.
constexpr std::array<std::string_view, 8> skippedNames = {
    ".", "..", ".kiv_path", "attic", "marigold", "qv", "vtxicus", "k4data",
};

constexpr std::size_t nameField = sizeof(hostDirEntry{}.name_hostDirEntry);

// How much of a too-long path the message shows from each end.
constexpr int shownEnd = 96;

// A text field of a host record, read no further than the field.
std::string_view fieldText(const char* field, std::size_t size) {
  const void* end = std::memchr(field, '\0', size);
  return std::string_view(field, end != nullptr ? static_cast<const char*>(end) - field : size);
}

bool rescatIsSkippedName(std::string_view name) {
  for (std::string_view skipped : skippedNames) {
    if (name == skipped) {
      return true;
    }
  }
  return false;
}

// The length of the directory part of text: up to and including its last
// separator, 0 when it holds none.
std::size_t directoryLength(std::string_view text) {
  const std::size_t last = text.find_last_of("\\/");
  return last == std::string_view::npos ? 0 : last + 1;
}

// "zencore<any>zoneinfo..." as the list gives it, case regarded.
bool isTzEntry(std::string_view entry) {
  return entry.size() >= 16 && entry.substr(0, 7) == "zencore" && entry.substr(8, 8) == "zoneinfo";
}

// The entry's own wildcard component when the character in front of its
// first '.' is '*' ("sql*.msb"); otherwise the selector it was given.
const char* chooseSelector(const char* entry, const char* selector) {
  const std::size_t length = std::strlen(entry);
  const int dot = hostStrFind(entry, length, ".", 1);
  if (dot <= 0 || entry[dot - 1] != '*') {
    return selector;
  }
  const std::size_t component =
      directoryLength(std::string_view(entry, static_cast<std::size_t>(dot)));
  return entry + component;
}

// A path that does not fit the entry buffer ends the walk: a cut path would
// name another file, or none.  The message shows both ends of a long
// directory part.  False.
bool pathTooLong(std::string_view directory, std::string_view name, rescatFailure* failure) {
  if (directory.size() <= 2 * shownEnd) {
    return rescatFail(failure, nullptr, "Error: Path too long in the directory walk: %.*s%.*s\n",
                      static_cast<int>(directory.size()), directory.data(),
                      static_cast<int>(name.size()), name.data());
  }
  return rescatFail(
      failure, nullptr, "Error: Path too long in the directory walk: %.*s...%.*s%.*s (%zu bytes)\n",
      shownEnd, directory.data(), shownEnd, directory.data() + directory.size() - shownEnd,
      static_cast<int>(name.size()), name.data(), directory.size() + name.size());
}

// Ends an enumeration that the walk leaves before its end.
void closeEnumeration(hostDirEntry* record) {
  if (record->handle_hostDirEntry != nullptr) {
    hostError ignored{};
    hostDirClose(record->handle_hostDirEntry, &ignored);
    record->handle_hostDirEntry = nullptr;
  }
}

// The record of something the walk passes over and goes on after.
void printRecord(const hostError* err, rescatWalk* walk) {
  rescatPrintError(err, walk->sink_rescatWalk.messages_rescatSink);
  walk->reported_rescatWalk = true;
}

// Records the directory that the enumeration of entry opened, once.
void recordDirectory(const char* entry, const rescatWalk& walk) {
  if (walk.notes_rescatWalk.dirs_rescatWalkNotes == nullptr) {
    return;
  }
  const std::string_view text(entry);
  std::size_t length = directoryLength(text);
  // "mesg/" names mesg, "/" the root, a bare pattern the current directory.
  if (length > 1) {
    --length;
  }
  const std::string name = length == 0 ? std::string(".") : std::string(text.substr(0, length));
  std::vector<std::string>& names = walk.notes_rescatWalk.dirs_rescatWalkNotes->names_rescatDirList;
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    names.push_back(name);
  }
}

// Enumerates the entry in entry (no time zone check: a descent is never the
// special entry) with selector already chosen.  Recursive, one level per
// descent, so the frame holds little besides its directory-entry record.
// False when the walk must end.
bool walkLevel(char* entry, const char* selector, rescatWalk* walk) {
  rescatCatalog* catalog = walk->catalog_rescatWalk;
  const std::size_t directory = directoryLength(entry);
  // A descent adds the separator its entry was split at, so its paths keep
  // the style the user typed; a bare pattern gets the backslash.
  const char separator = directory > 0 ? entry[directory - 1] : '\\';
  hostDirEntry record;
  record.handle_hostDirEntry = nullptr;
  bool opened = false;
  bool recorded = false;
  // One level deeper for as long as this enumeration runs.
  struct level {
    int& depth;
    explicit level(int& d) : depth(d) { ++depth; }
    ~level() { --depth; }
    level(const level&) = delete;
    level& operator=(const level&) = delete;
  } deeper(walk->depth_rescatWalk);
  for (;;) {
    const int step = rescatDirStep(entry, &record, walk, &opened);
    // Recorded as soon as it opened, before a descent reuses the buffer; an
    // enumeration that matched nothing counts too.
    if (opened && !recorded) {
      recordDirectory(entry, *walk);
      recorded = true;
    }
    if (step == RESCAT_DIR_STEP_FAILED) {
      return false;
    }
    if (step == 0) {
      return true;
    }
    const std::string_view name = fieldText(record.name_hostDirEntry, nameField);
    // The image and the directory list read '\\' as a separator, and so does
    // the host when it opens the path: such a name would be cataloged but
    // another file, or none, read in its place.  The host's status of the
    // name reads the rewritten path too, so a name whose status failed is
    // refused as well: passed over, it would be lost without a word when
    // nothing is there.  Windows forbids the name.
    if (name.find('\\') != std::string_view::npos) {
      closeEnumeration(&record);
      return rescatFail(walk->failure_rescatWalk, nullptr,
                        "Error: The file name %.*s%.*s holds a backslash, which rescat reads as a "
                        "separator; rename the file\n",
                        static_cast<int>(directory), entry, static_cast<int>(name.size()),
                        name.data());
    }
    // Where the host takes names by Windows' rules, a name that Win32 would
    // read as another file, or as a device, is refused before its status
    // counts: Win32 reads the status of "a." as that of "a", which may fail.
    if (const char* refusal = rescatUnopenableName(name)) {
      closeEnumeration(&record);
      return rescatFail(walk->failure_rescatWalk, nullptr,
                        "Error: The file name %.*s%.*s %s, so Windows cannot open the file by "
                        "its name; rename the file\n",
                        static_cast<int>(directory), entry, static_cast<int>(name.size()),
                        name.data(), refusal);
    }
    // A name whose status cannot be read was said with its record.
    if (step < 0) {
      continue;
    }
    if (rescatIsSkippedName(name)) {
      rescatNoteSkipped(std::string_view(entry, directory), name, walk->sink_rescatWalk,
                        &walk->skipped_rescatWalk);
      continue;
    }
    const bool isDirectory = (record.attrib_hostDirEntry & HOST_ATTRIB_DIRECTORY) != 0;
    const std::size_t tail = isDirectory ? 2 : 0;  // "<sep>*"
    if (directory + name.size() + tail + 1 > static_cast<std::size_t>(RESCAT_ENTRY_BUFFER)) {
      closeEnumeration(&record);
      return pathTooLong(std::string_view(entry, directory), name, walk->failure_rescatWalk);
    }
    char* end = entry + directory;
    std::memcpy(end, name.data(), name.size());
    end += name.size();
    if (isDirectory) {
      *end++ = separator;
      *end++ = '*';
      *end = '\0';
      if (!walkLevel(entry, selector, walk)) {
        closeEnumeration(&record);
        return false;
      }
    } else {
      *end = '\0';
      if (!rescatAddFile(entry, selector, &record, catalog, walk->failure_rescatWalk)) {
        closeEnumeration(&record);
        return false;
      }
    }
  }
}

// Adds what the entry gave to the catalog's entry list, and the directory
// part of an entry whose directory does not exist to its directory list.
void noteOutcome(std::string_view entry, std::uint32_t files, const rescatWalk& walk) {
  const rescatWalkNotes& notes = walk.notes_rescatWalk;
  if (notes.entries_rescatWalkNotes != nullptr) {
    rescatEntryOutcome outcome;
    outcome.entry_rescatEntryOutcome = std::string(entry);
    outcome.files_rescatEntryOutcome = files;
    outcome.missing_rescatEntryOutcome = walk.missing_rescatWalk;
    outcome.reported_rescatEntryOutcome = walk.reported_rescatWalk;
    notes.entries_rescatWalkNotes->entries_rescatEntryList.push_back(outcome);
  }
  if (walk.missing_rescatWalk && notes.dirs_rescatWalkNotes != nullptr) {
    std::size_t length = directoryLength(entry);
    if (length > 1) {
      --length;
    }
    const std::string name = length == 0 ? std::string(".") : std::string(entry.substr(0, length));
    std::vector<std::string>& missing = notes.dirs_rescatWalkNotes->missing_rescatDirList;
    if (std::find(missing.begin(), missing.end(), name) == missing.end()) {
      missing.push_back(name);
    }
  }
}

}  // namespace

bool rescatWalkList(char* pathList, const char* extensions, rescatCatalog* catalog,
                    const rescatSink& sink, rescatFailure* failure, rescatWalkNotes notes) {
  catalog->count_rescatCatalog = 0;
  rescatWalk walk{catalog, sink, failure};
  walk.notes_rescatWalk = notes;
  char entry[RESCAT_ENTRY_BUFFER];
  char* next = pathList;
  for (;;) {
    while (*next == ' ') {
      ++next;
    }
    if (*next == '\0') {
      return true;
    }
    char* start = next;
    while (*next != ' ' && *next != '\0') {
      ++next;
    }
    const std::size_t length = static_cast<std::size_t>(next - start);
    if (*next == ' ') {
      *next++ = '\0';
    }
    if (length + 1 > sizeof entry) {
      return pathTooLong(std::string_view(start, length), {}, failure);
    }
    std::memcpy(entry, start, length + 1);
    // An entry that catalogs nothing and said nothing is most often a typo
    // in a wildcard: the build would go on without the files it meant.
    const std::uint32_t before = catalog->count_rescatCatalog;
    walk.reported_rescatWalk = false;
    walk.missing_rescatWalk = false;
    if (!rescatWalkEntry(entry, extensions, &walk)) {
      return false;
    }
    if (catalog->count_rescatCatalog == before && !walk.reported_rescatWalk) {
      rescatWarningOn(sink, "%s catalogs no file", start);
    }
    noteOutcome(std::string_view(start, length), catalog->count_rescatCatalog - before, walk);
  }
}

namespace {

bool rescatWalkEntry(char* entry, const char* selector, rescatWalk* walk) {
  if (isTzEntry(entry)) {
    char neededBy[RESCAT_ENTRY_BUFFER + 96];
    hostFormat(neededBy, sizeof neededBy,
               "the directory list's entry %s stands for the two time zone files", entry);
    return rescatAddTzFiles(walk->catalog_rescatWalk, neededBy, walk->failure_rescatWalk);
  }
  return walkLevel(entry, chooseSelector(entry, selector), walk);
}

int rescatDirStep(const char* entry, hostDirEntry* record, rescatWalk* walk, bool* opened) {
  // Cleared whole (code 0, empty information text and all), so a failure
  // that fills less than the record prints nothing stale.
  hostError err{};
  if (record->handle_hostDirEntry == nullptr) {
    record->handle_hostDirEntry = hostDirOpen(entry, &err);
    if (record->handle_hostDirEntry == nullptr) {
      // Following a loop would never end, and a directory the system cannot
      // reach would lose its files unseen; every other unreadable directory
      // only loses its own files, and says so.
      if (err.code_hostError == HOST_ERROR_LOOP) {
        rescatFail(walk->failure_rescatWalk, &err, "Error: Directory loop at %s\n", entry);
        return RESCAT_DIR_STEP_FAILED;
      }
      if (err.code_hostError == HOST_ERROR_TOO_LONG) {
        pathTooLong(entry, {}, walk->failure_rescatWalk);
        return RESCAT_DIR_STEP_FAILED;
      }
      printRecord(&err, walk);
      // The entry's own directory, not one met on the way down, is what
      // the list named.
      if (walk->depth_rescatWalk == 1 && err.code_hostError == HOST_ERROR_SYSTEM &&
          hostOsErrorIsMissing(err.oserr_hostError) != 0) {
        walk->missing_rescatWalk = true;
      }
      return 0;
    }
    if (opened != nullptr) {
      *opened = true;
    }
  }
  record->name_hostDirEntry[0] = '\0';
  if (hostDirRead(record->handle_hostDirEntry, &err, record) == 0) {
    return 1;
  }
  if (err.code_hostError == HOST_ERROR_TOO_LONG) {
    pathTooLong(fieldText(err.info_hostError, sizeof err.info_hostError), {},
                walk->failure_rescatWalk);
    closeEnumeration(record);
    return RESCAT_DIR_STEP_FAILED;
  }
  // A name whose status cannot be read is passed over, and said so unless
  // it vanished since the directory was listed (then both phases agree that
  // it is gone) or is one the walk passes over anyway.  A link whose target
  // is missing is no vanished name: the name is there.  Any other failure
  // ends the enumeration, and says so.
  if (err.code_hostError == HOST_ERROR_STAT || err.code_hostError == HOST_ERROR_DANGLING) {
    const bool vanished =
        err.code_hostError == HOST_ERROR_STAT && hostOsErrorIsMissing(err.oserr_hostError) != 0;
    if (!vanished && !rescatIsSkippedName(fieldText(record->name_hostDirEntry, nameField))) {
      printRecord(&err, walk);
    }
    return -1;
  }
  if (err.code_hostError != 0) {
    printRecord(&err, walk);
  }
  hostDirClose(record->handle_hostDirEntry, &err);
  record->handle_hostDirEntry = nullptr;
  return 0;
}

}  // namespace
