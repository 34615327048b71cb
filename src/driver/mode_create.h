// The create phase, -c: writes the source that reserves the embedded-file
// array.
#pragma once

// The mode: checks the arguments and the symbol prefix, walks the directory
// list and writes the source.  0 after the source is written;
// RESCAT_FATAL_STATUS after a failure, which it has printed.
int rescatCreates(int argc, char** argv);
