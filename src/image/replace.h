// A store that replaces the library instead of writing into it.
//
// A process that has the library loaded maps its pages from the file, so a
// store that writes the array in place changes the bytes under it: its
// lookups see records of one store and names or contents of another.  In
// the replace mode the store writes a new file beside the library, a copy
// of it (its extents shared where the file system can, so that only the
// array's pages are written), and renames it over the library's name as a
// linker replaces its output: a running process keeps the image it loaded,
// and the next one loads the whole new one.  The lock, every check before
// the first write and the store version are as in place; the library's
// bytes outside the array are the copy's.
#pragma once

#include <cstddef>

#include "catalog/catalog.h"
#include "diagnostics/failure.h"
#include "diagnostics/limits.h"
#include "host/host_file.h"
#include "image/marker.h"
#include "image/store.h"

// Whether RESCAT_REPLACE asks for the replace mode: set to anything but
// nothing or "0".
bool rescatReplaceWanted();

// rescatFindMarker on path, again while the file it locked is no longer the
// file at path: a store that replaced the library while this one waited for
// the lock left it holding the old one, whose name is gone.  The outcome of
// rescatFindMarker; failed, with failure saying why, when the file's status
// cannot be read or the library kept changing.
rescatSearch rescatFindCurrentMarker(const char* path, rescatMarker* marker,
                                     rescatFailure* failure);

// The new library while it is written.
struct rescatReplacement {
  hostFile* file_rescatReplacement = nullptr;
  char name_rescatReplacement[RESCAT_MAX_FILENAME + 64] = {};  // its own name beside the library
  bool shared_rescatReplacement = false;                       // its extents are the library's
};

// The store of rescatStoreImage into a new file beside objectFile, a copy of
// the library that marker found, then renamed over objectFile.  The library
// itself is never written; it stays open and locked, the caller's to
// close.  False at the first failed step, which failure then holds; the new
// file is then removed.
bool rescatStoreReplacing(const rescatMarker& marker, const char* objectFile,
                          const rescatCatalog* catalog, bool headroom, rescatStoreBuffers& buffers,
                          const rescatSink& sink, rescatFailure* failure);
