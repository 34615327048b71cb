// The store phase, -s: fills the reserved array of a linked library in place.
#pragma once

// The mode: checks the arguments, walks the directory list, finds the array
// in the library and stores the files into it.  Returns when everything was
// stored; every failure ends the process with status 1.
void rescatStore(int argc, char** argv);
