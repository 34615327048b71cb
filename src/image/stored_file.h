// The store's last step: the library's path must still name the file the
// store opened.  A file renamed over the path while -s ran (a link step
// that writes its output beside it and renames it into place) took the
// path away from the open file: every write went into the old file, now
// nameless, and the file at the path was never stored.
#pragma once

#include "diagnostics/failure.h"
#include "image/marker.h"

// True when path names the file that marker holds open, as the host's file
// identity tells (the device and the inode; the volume and the file index
// on Windows).  False when another file is there now, or none, or the
// identity cannot be had; failure then says so, naming path.  Call it after
// the last write and before the close: a file renamed over the path after
// this check, or one whose bytes another program rewrites in place, is
// beyond it.
bool rescatCheckStoredFile(const rescatMarker& marker, const char* path, rescatFailure* failure);
