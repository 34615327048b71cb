// A directory list cataloged the way the builds and their check catalog it:
// the walk, the notes it takes, and the strict check on what each entry gave.
#pragma once

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "diagnostics/messages.h"

// What a room asks of the catalog.
struct rescatCatalogRequest {
  const char* list_rescatCatalogRequest;        // the directory list, shorter than
                                                // RESCAT_MAX_FILENAME bytes
  const char* extensions_rescatCatalogRequest;  // the extension list, or null
  bool strict_rescatCatalogRequest;             // an entry that catalogs nothing fails
  rescatSink sink_rescatCatalogRequest;         // where the walk's records and warning go
};

// What the catalog gave besides its files.
struct rescatCatalogOutcome {
  bool ok_rescatCatalogOutcome = false;  // false: failure holds why
  rescatDirList dirs_rescatCatalogOutcome;
  rescatEntryList entries_rescatCatalogOutcome;
};

// Fills catalog from the request's list (rescatWalkList on a copy of it),
// then refuses, under strict, an entry that cataloged nothing
// (rescatCheckEntries) and a path cataloged twice (rescatCheckDuplicates).  The outcome says
// whether it succeeded, with the directories the walk enumerated and what each entry gave; on a
// failure, failure holds it.
rescatCatalogOutcome rescatBuildCatalog(const rescatCatalogRequest& request, rescatCatalog* catalog,
                                        rescatFailure* failure);
