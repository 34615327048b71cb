// A store that replaces the library instead of writing into it.
//
// A process that has the library loaded maps its pages from the file, so a
// store that writes the array in place changes the bytes under it: its
// lookups see records of one store and names or contents of another.  In
// the replace mode (RESCAT_REPLACE) the store writes a new file beside the
// library, a file of the run's own made by the host's trees
// (hostTreeCreate), a copy of the library whose extents are shared with it
// where the file system can (hostFileClone), so that only the array's pages
// are written; then it gives the copy the library's name (hostTreeCommit),
// as a linker replaces its output: a running process keeps the image it
// loaded, and the next one loads the whole new one.  The lock, every check
// before the first write and the store version are as in place, and the
// checks read the library itself; the library's bytes outside the array are
// the copy's.
#pragma once

#include "diagnostics/failure.h"
#include "host/host_file.h"
#include "host/host_tree.h"
#include "image/marker.h"

inline constexpr const char* RESCAT_REPLACE_VARIABLE = "RESCAT_REPLACE";

// Whether RESCAT_REPLACE asks for the replace mode: set to anything but the
// empty text and "0".
bool rescatReplaceWanted();

// The new library while it is written.
struct rescatReplacement {
  hostTree* tree_rescatReplacement = nullptr;  // the library's directory
  hostFile* file_rescatReplacement = nullptr;  // the copy, until it has the library's name
};

// Makes the new file beside objectFile a copy of the library that marker
// holds open, after the temporaries of stopped runs there are swept
// (rescatSweepTemporaries).  False, with failure's message ("Error: Cannot make the new
// library beside <library>", "Error: Cannot copy <library> into the new
// library") and nothing left beside the library, when it cannot be.  A
// library named through a symbolic link is refused (the host's trees write
// no file over a link): the link would become a file, and the file it
// names would keep the old image.
bool rescatBeginReplacement(const rescatMarker& marker, const char* objectFile,
                            rescatReplacement* replacement, rescatFailure* failure);

// Gives the new file the library's name, replacing the library, which the
// caller still holds open and locked.  True, and nothing to do, for a null
// replacement (the store in place).  False, with failure's message ("Error:
// Cannot replace <library> by the new library"), when it cannot be; the new
// file is removed then.  The tree is closed either way.
bool rescatCommitReplacement(rescatReplacement* replacement, const char* objectFile,
                             rescatFailure* failure);

// Removes the new file when it has not been given the library's name, and
// closes the tree.  Null, and a replacement already ended, are ignored.
void rescatEndReplacement(rescatReplacement* replacement);
