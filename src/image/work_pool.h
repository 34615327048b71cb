// A numbered list of tasks run on a bounded pool of threads, for the store's
// reads: the files lie side by side in the array, so their bytes can be
// read (and written at their places) in any order, while what the store
// says of them comes out in order.
#pragma once

#include <cstddef>
#include <functional>

// Runs task(k, worker) for the tasks k from 0 to count - 1 on up to workers
// threads (worker, from 0, says which, for a buffer of its own).  The tasks
// are handed out in increasing k.  A task gives false for a failure: no task
// after the lowest failed one is started once that failure is known.  Gives
// that task's k, or count when none failed; every task in front of it ran to
// its end.  progress, when set, is called on the calling thread with done
// each time the tasks in front of done have all ended well, done growing.
//
// With one worker, or when the system gives the run no thread, every task
// runs on the calling thread, in order, up to the first that fails.
std::size_t rescatRunTasks(unsigned workers, std::size_t count,
                           const std::function<bool(std::size_t, unsigned)>& task,
                           const std::function<void(std::size_t)>& progress);
