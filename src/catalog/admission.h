// Admission: the last test a file passes before it enters the catalog, and
// the copy of its path that the catalog owns.
#pragma once

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "host/host_dir.h"

// Admits path with the pattern chosen from the selector: the path's own
// extension when there is a selector, so that what enters the catalog is
// decided by the entry's wildcard and the skip list alone.  False when the
// catalog is full or memory runs out (failure says which).
bool rescatAddFile(const char* path, const char* selector, const hostDirEntry* record,
                   rescatCatalog* catalog, rescatFailure* failure);

// What rescatFilterFile gives when the file could not be admitted.
inline constexpr int RESCAT_ADMISSION_FAILED = -1;

// Appends path when it matches pattern (null or empty: always), with its
// size and the status the enumeration read of it (hostDirLastStatus of the
// record's enumeration; none for a record of no enumeration).  1 admitted,
// 0 rejected, RESCAT_ADMISSION_FAILED when the catalog is full or memory runs
// out (failure says which).
int rescatFilterFile(const char* path, int length, const char* pattern, const hostDirEntry* record,
                     rescatCatalog* catalog, rescatFailure* failure);
