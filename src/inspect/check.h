// rescat-inspect check: compares a stored library with the image that
// `rescat -s` would write into it now, from the same directory list in the
// same directory and environment.
#pragma once

// Walks list (and extensions, or null) as -s does, and prints one line per
// difference ("missing", "extra", "size", "content" and the name) and what
// would block a store, or (json) one JSON object.  The status is cmp's:
// RESCAT_INSPECT_OK when the library holds exactly the tree,
// RESCAT_INSPECT_FAILED when it differs (or a store would be blocked),
// RESCAT_INSPECT_TROUBLE when it cannot tell (said on standard error): no
// array, an unreadable file, a list the walk fails on, an image that is not
// stored or fails a check.
int rescatInspectCheck(const char* path, const char* list, const char* extensions, bool json);
