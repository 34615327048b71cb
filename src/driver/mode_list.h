// The listing mode, -d: the catalog the build phases would embed.
#pragma once

// The mode: checks the arguments, walks the directory list and prints the
// catalog.  Returns after a complete listing; every failure ends the
// process with status 1.
void rescatDirectory(int argc, char** argv);
