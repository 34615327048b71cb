#include "image/create.h"

#include <cstdio>

#include "host/host.h"

// The create phase is not part of this build yet; say so plainly rather than
// write a source file that could be mistaken for a real one.
void rescatCreates(int, char**) {
  std::fputs("Error: the create phase (-c) is not available in this build\n", stderr);
  hostExit(1);
}
