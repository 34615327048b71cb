// The temporary files that the depfile and the header are written into
// beside their names: a run killed while it wrote one leaves it behind, and
// the next run that writes there removes it once the host proves its
// writer gone.
#pragma once

#include "host/host_tree.h"

// Removes, in the directory that tree is open on, the temporary files of
// runs that were stopped before they could remove them (killed, say), when
// the host can prove their writer gone; keeps every other, whatever its
// age.  A directory that cannot be read keeps them for a later run.  Null
// is ignored.
void rescatSweepTemporaries(hostTree* tree);
