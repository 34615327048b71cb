"""The bench's corpora, made from a seed so that every run on every machine
embeds the same names and the same bytes.

  a  about 2000 files in 8 directories, 128 MiB in all, sizes spread
     log-uniformly from a few bytes to a few MiB
  b  4096 small files of 0 to 4 KiB in one directory
  c  four files of 64 MiB
  r  4096 small files whose names the walk gives in the reverse of the
     store's name order (12 letters of A and _, which the store's case
     folding orders the other way round)
  s  the same sizes as r, with names that arrive already in store order
  huge  not in the default set: 3000 small files of 0 to 4 KiB and four
     large ones that together fill an image to within 1 MiB of its limit,
     4 GiB - 8 bytes
"""

import itertools
import os
import random

MIB = 1024 * 1024

# name: (files, total bytes or None, seed), for the full run and --quick.
FULL = {"a": (2000, 128 * MIB), "b": (4096, None), "c": (4, 256 * MIB),
        "r": (4096, None), "s": (4096, None), "huge": (3004, None)}
QUICK = {"a": (200, 2 * MIB), "b": (512, None), "c": (4, 2 * MIB),
         "r": (1024, None), "s": (1024, None), "huge": (3004, None)}

# The largest image (RESCAT_MAX_IMAGE_BYTES), and how far below it the huge
# corpus's image ends.
MAX_IMAGE = 0xFFFFFFF8
HUGE_SLACK = 512 * 1024
HUGE_LARGE = 4


def _pad8(n):
    return (n + 7) & ~7


def image_bytes(paths, sizes):
    """The image's length as -c sizes it: marker and header, the records,
    the names (each with its NUL, padded to 8 together), each file padded
    to 8."""
    names = sum(len(p.encode()) + 1 for p in paths)
    return 32 + _pad8(16 * len(paths) + names) + sum(_pad8(s) for s in sizes)


def _huge_sizes(rng, paths):
    small = [rng.randint(0, 4096) for _ in range(len(paths) - HUGE_LARGE)]
    # The large files take what the small ones and the names leave.
    left = MAX_IMAGE - HUGE_SLACK - image_bytes(paths, small + [0] * HUGE_LARGE)
    each = left // HUGE_LARGE // 8 * 8
    return [each] * HUGE_LARGE + small


def _sizes(rng, count, total):
    if total is None:
        return [rng.randint(0, 4096) for _ in range(count)]
    if count <= 8:
        return [total // count] * count
    # Log-uniform from 3 bytes to 4 MiB, then scaled to the total; the
    # scale keeps the largest a few MiB.
    raw = [int(3 * (4 * MIB / 3) ** rng.random()) for _ in range(count)]
    scale = total / sum(raw)
    sizes = [max(1, int(s * scale)) for s in raw]
    sizes[0] += total - sum(sizes)
    return sizes


def _names(kind, count):
    if kind == "a":
        return [f"d{i % 8}/f{i:05d}.msb" for i in range(count)]
    if kind == "b":
        return [f"f{i:05d}.msb" for i in range(count)]
    if kind == "c":
        return [f"big{i}.dat" for i in range(count)]
    if kind == "huge":
        return ([f"big{i}.dat" for i in range(HUGE_LARGE)]
                + [f"s/f{i:05d}.msb" for i in range(count - HUGE_LARGE)])
    letters = "A_" if kind == "r" else "_a"
    width = max(1, (count - 1).bit_length())
    words = ("".join(w) for w in itertools.product(letters, repeat=width))
    return [w + ".msb" for w in itertools.islice(words, count)]


def make(work, kind, quick):
    """Writes corpus kind under work/corpus-<kind> (once: a stamp keeps it)
    and returns its file paths relative to work, in walk order."""
    count, total = (QUICK if quick else FULL)[kind]
    root = f"corpus-{kind}{'-quick' if quick else ''}"
    rng = random.Random(f"rescat-bench-{kind}-{count}-{total}")
    names = _names(kind, count)
    paths = [f"{root}/{n}" for n in names]
    sizes = _huge_sizes(rng, paths) if kind == "huge" else _sizes(rng, count, total)
    stamp = os.path.join(work, f".made-{root}")
    if not os.path.exists(stamp):
        for path, size in zip(paths, sizes):
            full = os.path.join(work, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                # Large files a block at a time: memory stays small.
                for at in range(0, size, 64 * MIB):
                    f.write(rng.randbytes(min(64 * MIB, size - at)))
        open(stamp, "w").close()
    return root, sorted(paths, key=lambda p: p.encode())


def planned_bytes(kind, quick):
    """The corpus's data bytes, without making it."""
    count, total = (QUICK if quick else FULL)[kind]
    root = f"corpus-{kind}{'-quick' if quick else ''}"
    rng = random.Random(f"rescat-bench-{kind}-{count}-{total}")
    paths = [f"{root}/{n}" for n in _names(kind, count)]
    sizes = _huge_sizes(rng, paths) if kind == "huge" else _sizes(rng, count, total)
    return sum(sizes), image_bytes(paths, sizes)
