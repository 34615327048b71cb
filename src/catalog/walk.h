// The directory walk: turns a directory list into catalog entries.
//
// The list is split at spaces; each entry is "<directory><sep><pattern>",
// where the separator is the entry's last '\' or '/', or a bare pattern for
// the current directory.  The pattern's wildcards are applied by hostDirOpen;
// a directory that it yields is descended into, its whole contents
// cataloged.  The entry "zencore\zoneinfo..." (any eighth character) stands
// for the two time zone files instead.
#pragma once

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "diagnostics/messages.h"

// Where a walk notes what it met besides the files: each may be null.
struct rescatWalkNotes {
  rescatDirList* dirs_rescatWalkNotes = nullptr;       // the directories it enumerated
  rescatEntryList* entries_rescatWalkNotes = nullptr;  // what each entry gave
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
