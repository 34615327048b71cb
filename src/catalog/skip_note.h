// The note for a name on the skip list: the walk passes over such a file or
// directory without cataloging it, in every mode, and says so once per name
// and run on standard error, so that the reader of a build log knows why a
// file of that name is not in the library.
#pragma once

#include <string_view>

// Says "rescat: note: <directory><name> is passed over: ..." on standard
// error, unless this run has said it of name already.  "." and ".." are
// never said: every directory holds them.
void rescatNoteSkipped(std::string_view directory, std::string_view name);
