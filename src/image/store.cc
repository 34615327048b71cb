#include "image/store.h"

#include "host/host.h"

// The store phase is not part of this build yet; fail before touching any
// library file.
void rescatStore(int, char**) {
  hostPrintf("Error: the store phase (-s) is not available in this build\n");
  hostExit(1);
}
