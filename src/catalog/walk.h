// The directory walk: turns a directory list into catalog entries.
//
// The list is split at spaces; each entry is "<directory><sep><pattern>",
// where the separator is the entry's last '\' or '/', or a bare pattern for
// the current directory.  The pattern's wildcards are applied by hostDirOpen;
// a directory that it yields is descended into, its whole contents
// cataloged.  The entry "zencore\zoneinfo..." (any eighth character) stands
// for the two time zone files instead.
#pragma once

#include <string_view>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "diagnostics/limits.h"
#include "diagnostics/messages.h"
#include "host/host.h"

// The entry buffer: every path of an entry is built in it.
inline constexpr int RESCAT_ENTRY_BUFFER = RESCAT_MAX_FILENAME;

// Where a walk notes what it met besides the files: each may be null.
struct rescatWalkNotes {
  rescatDirList* dirs_rescatWalkNotes = nullptr;       // the directories it enumerated
  rescatEntryList* entries_rescatWalkNotes = nullptr;  // what each entry gave
};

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
};

// Fills catalog from pathList (its spaces are overwritten with terminators);
// extensions is the extension list or null; the records the walk goes on
// after go to the sink's messages, and the warning for an entry that
// catalogs nothing to its log.  Where notes has an entry list, each entry's outcome
// is added to it; where it has a directory list, the directories the walk
// enumerated are, and so are the directory parts of the entries whose
// directory does not exist.  False on a failure that ends the walk (a full
// catalog, no memory, a time zone lookup, a path that outgrows the entry
// buffer, a directory loop, a name holding a backslash), which failure then
// holds.
bool rescatWalkList(char* pathList, const char* extensions, rescatCatalog* catalog,
                    const rescatSink& sink, rescatFailure* failure, rescatWalkNotes notes = {});

// Walks the one entry held in entry (a RESCAT_ENTRY_BUFFER-byte buffer).
// False when the walk must end.
bool rescatWalkEntry(char* entry, const char* selector, rescatWalk* walk);

// Whether the walk passes over name (".", "..", "attic" and the rest of its
// skip list), file or directory alike: exact, case sensitive.
bool rescatIsSkippedName(std::string_view name);

// What rescatDirStep gives when the walk must end.
inline constexpr int RESCAT_DIR_STEP_FAILED = -2;

// One step of the enumeration of entry.  1 when record holds the next name;
// -1 when the next name cannot be examined; 0 when the enumeration is over or
// could not be opened (its record printed); RESCAT_DIR_STEP_FAILED when the
// walk must end (a directory that an open enumeration already covers, a link
// loop; a path past the host's limit), the enumeration then closed.
// *opened, when opened is not null, is set once the enumeration has been
// opened.
int rescatDirStep(const char* entry, hostDirEntry* record, rescatWalk* walk,
                  bool* opened = nullptr);
