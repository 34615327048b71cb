// The catalog: the files one run lists or embeds, in walk order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/failure.h"
#include "diagnostics/limits.h"
#include "host/host_dir.h"

// The directories a walk enumerated, each once, in the order it opened them:
// the directory part of the pattern without its last separator ("." for a
// bare pattern).  A file added to or removed from one of them changes what
// the walk would catalog.
struct rescatDirList {
  std::vector<std::string> names_rescatDirList;
  // The directory part of each entry whose directory could not be opened
  // because it (or a directory above it) does not exist, each once: the
  // directory's creation changes what the walk would catalog.
  std::vector<std::string> missing_rescatDirList;
};

// What one entry of the directory list gave: a run that refuses an entry
// which catalogs nothing decides on it.
struct rescatEntryOutcome {
  std::string entry_rescatEntryOutcome;        // the entry as the list gave it
  std::uint32_t files_rescatEntryOutcome = 0;  // the files it cataloged
  bool missing_rescatEntryOutcome = false;     // its directory does not exist
  bool reported_rescatEntryOutcome = false;    // it printed an error record
};

// The outcome of every entry, in list order.
struct rescatEntryList {
  std::vector<rescatEntryOutcome> entries_rescatEntryList;
};

struct rescatCatalog {
  char* name_rescatCatalog[RESCAT_MAX_FILES];          // heap copies of the paths
  std::uint32_t size_rescatCatalog[RESCAT_MAX_FILES];  // sizes as the enumeration gave them
  // What the enumeration read of each file with its size, where the host
  // gives it: the store's checks and stamps use it instead of a look of
  // their own.  Unknown for a file cataloged otherwise.
  hostDirStatus status_rescatCatalog[RESCAT_MAX_FILES];
  std::uint32_t count_rescatCatalog;  // entries in use
};

// A new, empty catalog from hostMemAlloc for the mode driver named owner.
// Null when there is no memory, with failure holding "Error: SlmMalloc failed
// in <owner>".
rescatCatalog* rescatNewCatalog(const char* owner, rescatFailure* failure);

// Frees every name in index order, then the catalog itself.
void rescatFreeCatalog(rescatCatalog* catalog);

// Frees a catalog when its owner goes out of scope: a room that returns on
// any failure still frees what it allocated.
struct rescatCatalogFree {
  void operator()(rescatCatalog* catalog) const { rescatFreeCatalog(catalog); }
};
using rescatOwnedCatalog = std::unique_ptr<rescatCatalog, rescatCatalogFree>;
