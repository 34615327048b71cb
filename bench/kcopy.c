/* The bench's in-kernel copy floor: copies each file named after the
 * target into the target, which exists, with copy_file_range, each file
 * starting at a multiple of 8 as in an image.  kcopy TARGET FILE... */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: kcopy TARGET FILE...\n");
    return 2;
  }
  int out = open(argv[1], O_WRONLY);
  if (out < 0) {
    perror(argv[1]);
    return 1;
  }
  off_t at = 0;
  for (int i = 2; i < argc; ++i) {
    int in = open(argv[i], O_RDONLY);
    if (in < 0) {
      perror(argv[i]);
      return 1;
    }
    for (;;) {
      ssize_t n = copy_file_range(in, NULL, out, &at, (size_t)1 << 30, 0);
      if (n < 0) {
        perror("copy_file_range");
        return 1;
      }
      if (n == 0) {
        break;
      }
    }
    close(in);
    at = (at + 7) & ~(off_t)7;
  }
  return close(out) != 0;
}
