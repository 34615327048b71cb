// The process's threads for work that runs in parallel: started at the
// first call that asks for them and kept, idle, for the calls after it, so
// that a run that goes parallel many times (a directory's statuses, the
// store's checks and reads) starts each thread once.
#pragma once

#include <functional>

// The most helpers the process keeps: a call that would need more gets
// those that are free.
inline constexpr unsigned HOST_WORKERS_MOST = 32;

// Runs job(1) to job(k) on k helper threads, k at most helpers (fewer when
// the system gives no more threads, or none: k is 0), and meanwhile
// caller(k) on the calling thread; returns k once every one of them has
// returned.  A call made from inside a job gets no helpers.
unsigned hostRunWorkers(unsigned helpers, const std::function<void(unsigned)>& job,
                        const std::function<void(unsigned)>& caller);
