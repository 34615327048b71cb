// The note for a name on the skip list: the walk passes over such a file or
// directory without cataloging it, in every mode, and says so once per name
// and walk on the log stream, so that the reader of a build log knows why a
// file of that name is not in the library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/messages.h"

// Says "rescat: note: <directory><name> is passed over: ..." on the sink's
// log, unless said (the names the walk said it of) holds name already, and
// then adds it there.  "." and ".." are never said: every directory holds
// them.
void rescatNoteSkipped(std::string_view directory, std::string_view name, const rescatSink& sink,
                       std::vector<std::string>* said);
