// The create phase, -c: writes the source that reserves the embedded-file
// array.
#pragma once

// The mode: checks the arguments and the symbol prefix, walks the directory
// list and writes the source.  Returns after the source is written; every
// failure ends the process with status 1.
void rescatCreates(int argc, char** argv);
