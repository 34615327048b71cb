// rescat-inspect list: where the image lies in the library, its header and
// state, and one row per record.
#pragma once

// Lists the library at path, as text or (json) as one JSON object on
// standard output.  RESCAT_INSPECT_OK for every state; RESCAT_INSPECT_FAILED
// when the file holds no array or cannot be read, or a stored image fails a
// check (said on standard error; the rows that passed are listed all the
// same).
int rescatInspectList(const char* path, bool json);
