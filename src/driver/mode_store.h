// The store phase, -s: fills the reserved array of a linked library in place.
#pragma once

// The mode: checks the arguments, walks the directory list, finds the array
// in the library and stores the files into it.  0 when everything was
// stored; RESCAT_FATAL_STATUS after a failure, which it has printed.
int rescatStore(int argc, char** argv);
