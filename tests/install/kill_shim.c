/*
 * A planned stop for the install tests: preloaded into rescat -s, it
 * kills the process with SIGKILL at a fixed point of the store, with no
 * chance to clean up, as a kill -9 or a power cut would.
 *
 *   RESCAT_KILL_AT=<n>       at the n-th write to a file (standard streams
 *                            aside) or time change of the run, before it;
 *   RESCAT_KILL_AT=stored    at the time change that ends the store, after
 *                            every write.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int seen;

static void point(int final_mark) {
  const char* at = getenv("RESCAT_KILL_AT");
  if (at == NULL) {
    return;
  }
  ++seen;
  if ((strcmp(at, "stored") == 0 && final_mark) || atoi(at) == seen) {
    raise(SIGKILL);
  }
}

ssize_t write(int fd, const void* bytes, size_t count) {
  static ssize_t (*real)(int, const void*, size_t);
  if (real == NULL) {
    real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  }
  if (fd > 2) {
    point(0);
  }
  return real(fd, bytes, count);
}

int utimensat(int dir, const char* path, const struct timespec times[2], int flags) {
  static int (*real)(int, const char*, const struct timespec*, int);
  if (real == NULL) {
    real = (int (*)(int, const char*, const struct timespec*, int))dlsym(RTLD_NEXT, "utimensat");
  }
  point(0);
  return real(dir, path, times, flags);
}

int futimens(int fd, const struct timespec times[2]) {
  static int (*real)(int, const struct timespec*);
  if (real == NULL) {
    real = (int (*)(int, const struct timespec*))dlsym(RTLD_NEXT, "futimens");
  }
  point(1);
  return real(fd, times);
}
