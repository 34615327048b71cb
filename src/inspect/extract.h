// rescat-inspect extract: the stored bytes of one embedded file, or of every
// one below a directory.
#pragma once

// The file name of the stored image at path, found as the generated lookup
// finds it (A to Z folded), to standard output or, when output is not null,
// into the file output (written beside it and renamed over it, so that a
// file there is replaced and never written into).  RESCAT_INSPECT_FAILED, said,
// when the image is not stored, fails a check, holds no such file, or a
// read or write fails.
int rescatInspectExtract(const char* path, const char* name, const char* output);

// Every file of the stored image at path below directory (made when
// missing), each name's components as directories.  Every name is checked
// before anything is written (extract_names.h): one that is refused, or two
// that would share a path, refuse the whole extraction, as does an image
// that is not stored or fails a check, and names longer than the system
// takes.  Every directory below directory is entered from the one above it
// and every file written beside its name and renamed over it (host_tree.h's
// trees): a symbolic link below directory is never written through, not
// even one that takes a directory's place while the files are written, and
// an existing file is replaced, never written into.
int rescatInspectExtractAll(const char* path, const char* directory);
