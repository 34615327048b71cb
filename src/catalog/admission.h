// Admission: the last test a file passes before it enters the catalog, and
// the copy of its path that the catalog owns.
#pragma once

#include "catalog/catalog.h"
#include "host/host.h"

// Admits path with the pattern chosen from the selector: the path's own
// extension when there is a selector, so that what enters the catalog is
// decided by the entry's wildcard and the skip list alone.
void rescatAddFile(const char* path, const char* selector, const hostDirEntry* record,
                   rescatCatalog* catalog);

// Appends path when it matches pattern (null or empty: always).  1 admitted,
// 0 rejected.  Ends the process when the catalog is full or memory runs out.
int rescatFilterFile(const char* path, int length, const char* pattern, const hostDirEntry* record,
                     rescatCatalog* catalog);
