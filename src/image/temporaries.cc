#include "image/temporaries.h"
#include "host/host_error.h"
#include "host/host_tree.h"

void rescatSweepTemporaries(hostTree* tree) {
  if (tree != nullptr) {
    // Only tidying: a sweep that fails costs nothing but the space.
    hostError ignored{};
    hostTreeSweep(tree, &ignored);
  }
}
