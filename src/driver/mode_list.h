// The listing mode, -d: the catalog the build phases would embed.
#pragma once

// The mode: checks the arguments, walks the directory list and prints the
// catalog.  0 after a complete listing; RESCAT_FATAL_STATUS after a
// failure, which it has printed.
int rescatDirectory(int argc, char** argv);
