// rescat-inspect extract: the stored bytes of one embedded file, or of every
// one below a directory.
#pragma once

// The file name of the stored image at path, found as the generated lookup
// finds it (A to Z folded), to standard output or, when output is not null,
// into the file output (created, or emptied).  RESCAT_INSPECT_FAILED, said,
// when the image is not stored, fails a check, holds no such file, or a
// read or write fails.
int rescatInspectExtract(const char* path, const char* name, const char* output);

// Every file of the stored image at path below directory (made when
// missing), each name's components as directories.  Every name is checked
// before anything is written (extract_names.h): one that is refused, or two
// that would share a path, refuse the whole extraction, as does an image
// that is not stored or fails a check.  Existing files are replaced; a
// symbolic link below directory is never written through.
int rescatInspectExtractAll(const char* path, const char* directory);
