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
#include "diagnostics/limits.h"
#include "host/host.h"

// The entry buffer: every path of an entry is built in it.
inline constexpr int RESCAT_ENTRY_BUFFER = RESCAT_MAX_FILENAME;

// Fills catalog from pathList (its spaces are overwritten with terminators);
// extensions is the extension list or null.  Ends the process on a fatal
// failure (a full catalog, no memory, a time zone lookup, a path that outgrows
// the entry buffer, a directory loop).
void rescatWalkList(char* pathList, const char* extensions, rescatCatalog* catalog);

// The catalog of a mode's directory list argument: a new catalog for the
// mode driver owner (rescatNewCatalog), filled by rescatWalkList from a copy
// of list, which must be shorter than RESCAT_MAX_FILENAME bytes (the argument
// checks see to that).  extensions is the extension list or null.  dirs,
// when not null, receives the directories the walk enumerated.
rescatCatalog* rescatCatalogList(const char* list, const char* extensions, const char* owner,
                                 rescatDirList* dirs = nullptr);

// Walks the one entry held in entry (a RESCAT_ENTRY_BUFFER-byte buffer).
void rescatWalkEntry(char* entry, const char* selector, rescatCatalog* catalog);

// One step of the enumeration of entry.  1 when record holds the next name;
// -1 when the next name cannot be examined; 0 when the enumeration is over or
// could not be opened (its diagnostics printed).  A directory that an open
// enumeration already covers (a link loop) ends the process.  *opened, when
// opened is not null, is set once the enumeration has been opened.
int rescatDirStep(const char* entry, hostDirEntry* record, bool* opened = nullptr);
