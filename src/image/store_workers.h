// How many threads the store reads with: RESCAT_STORE_THREADS when it is
// set, otherwise one per processor the run may use, at most
// RESCAT_STORE_THREADS_DEFAULT_MOST.  Whatever the number, the store writes
// the same bytes and says the same lines.
#pragma once

#include "diagnostics/failure.h"

inline constexpr const char* RESCAT_STORE_THREADS_VARIABLE = "RESCAT_STORE_THREADS";
// Past this many the writes into the one library wait for each other in
// the system more than the reads gain (bench/README.md).
inline constexpr unsigned RESCAT_STORE_THREADS_DEFAULT_MOST = 4;
// The most the variable may ask for.
inline constexpr unsigned RESCAT_STORE_THREADS_MOST = 64;

// The number into *workers.  False, with the failure's message, for a value
// that is not a number from 1 to RESCAT_STORE_THREADS_MOST.
bool rescatStoreWorkersRequested(unsigned* workers, rescatFailure* failure);
