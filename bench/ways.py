"""The ways to embed a corpus, each as the commands a build would run, and
the floors they are measured against.  A step is (argv, stdout file or
None, append); every step is a whole process."""

import os
import re

MARKER = bytes.fromhex("DDDEC697ACD7E8AE0000A8ED01000000")


def _symbol(path):
    return re.sub(r"[^A-Za-z0-9_]", "_", path)


def rescat_steps(env, name, paths, cc=None, cflags=()):
    """-c, compile and link against the client stand-in, -s (with cc, or
    the bench's compiler, and cflags)."""
    lst = env.dir_list(name)
    src, lib = f"{name}/vtxei.c", f"{name}/libvtxei.so"
    return [
        ([env.rescat, "-c", lst, ".msb .dat"], src, False),
        # Another compiler's warnings about the generated source are left out.
        ([cc or env.cc, "-shared", "-fPIC", "-std=c17", "-I", env.include, src, "-o", lib]
         + (["-w"] if cc else []) + list(cflags) + env.link + env.vtx_link, None, False),
        ([env.rescat, "-s", lib, lst, ".msb .dat"], f"{name}/store.txt", False),
    ]


def store_step(env, name, out=None):
    lib = f"{name}/libvtxei.so"
    return [([env.rescat, "-s", lib, env.dir_list(name), ".msb .dat"], out or f"{name}/store.txt",
             False)]


def array_words(source):
    """The array's length in words, from the source -c wrote."""
    with open(source) as f:
        m = re.search(r"#define \w+_ARRSIZE\s+(\d+)", f.read())
    return int(m.group(1))


def search_step(env, name):
    """-s with a list that catalogs nothing: the run ends at the file count,
    right after the marker search."""
    return [([env.rescat, "-s", f"{name}/libvtxei.so", f"{name}/no-such-dir/*"], os.devnull, False)]


def write_incbin_source(env, name, paths):
    """One .incbin per file and an index table of name, address, length."""
    lines = ["\t.section .rodata"]
    for i, p in enumerate(paths):
        lines += ["\t.balign 8", f"r{i}:", f'\t.incbin "{p}"', f"r{i}_end:"]
    for i, p in enumerate(paths):
        lines += [f"n{i}:", f'\t.asciz "{p}"']
    lines += ['\t.section .data.rel.ro,"aw"', "\t.balign 8", "\t.globl incbin_table",
              "incbin_table:"]
    for i in range(len(paths)):
        lines.append(f"\t.quad n{i}, r{i}, r{i}_end - r{i}")
    lines += ["\t.globl incbin_count", f"incbin_count:\t.quad {len(paths)}",
              '\t.section .note.GNU-stack,"",@progbits', ""]
    with open(f"{name}/incbin.s", "w") as f:
        f.write("\n".join(lines))


def incbin_steps(env, name, paths):
    """Assemble and link (the source is written once, outside the time)."""
    return [([env.cc, "-shared", "-fPIC", f"{name}/incbin.s", "-o", f"{name}/libincbin.so"]
             + env.link, None, False)]


def _index_source(entries):
    """A C index table over entries of (path, start, and the end of the data
    or the address of its length, declarations): addresses only, so that it
    is a constant initialiser."""
    decls, rows = [], []
    for path, start, length, decl in entries:
        decls.append(decl)
        rows.append(f'  {{"{path}", {start}, {length}}},')
    return ("\n".join(decls) + "\nconst struct { const char *name; const void *data;"
            " const void *end_or_size; } embedded_table[] = {\n" + "\n".join(rows) + "\n};\n")


def write_ld_index(env, name, paths):
    entries = []
    for p in paths:
        s = "_binary_" + _symbol(p)
        entries.append((p, f"{s}_start", f"{s}_end",
                        f"extern const unsigned char {s}_start[], {s}_end[];"))
    with open(f"{name}/ld_index.c", "w") as f:
        f.write(_index_source(entries))


def ld_steps(env, name, paths):
    """ld -r -b binary over every file (GNU ld's input conversion, whatever
    the linker), then the index table and the link."""
    obj = f"{name}/ld_data.o"
    return [
        (["ld", "-r", "-b", "binary", "-z", "noexecstack", "-o", obj] + paths, None, False),
        ([env.cc, "-shared", "-fPIC", f"{name}/ld_index.c", obj, "-z", "noexecstack", "-o",
          f"{name}/libld.so"] + env.link, None, False),
    ]


# xxd's arrays go into sources of up to this much input each: one source
# for everything would need the compiler's memory many times over.
XXD_SOURCE_BYTES = 4 * 1024 * 1024


def xxd_groups(paths, sizes):
    groups, current, held = [], [], 0
    for p in paths:
        if current and held + sizes[p] > XXD_SOURCE_BYTES:
            groups.append(current)
            current, held = [], 0
        current.append(p)
        held += sizes[p]
    if current:
        groups.append(current)
    return groups


def write_xxd_index(env, name, paths):
    entries = []
    for p in paths:
        s = _symbol(p)
        entries.append((p, s, f"&{s}_len",
                        f"extern unsigned char {s}[]; extern unsigned int {s}_len;"))
    with open(f"{name}/xxd_index.c", "w") as f:
        f.write(_index_source(entries))


def xxd_steps(env, name, paths, sizes):
    """xxd -i of every file into a few sources, then compile and link."""
    steps, sources = [], []
    for g, group in enumerate(xxd_groups(paths, sizes)):
        src = f"{name}/xxd_{g}.c"
        sources.append(src)
        for i, p in enumerate(group):
            steps.append((["xxd", "-i", p], src, i > 0))
    steps.append(([env.cc, "-shared", "-fPIC"] + sources + [f"{name}/xxd_index.c", "-o",
                                                           f"{name}/libxxd.so"] + env.link,
                  None, False))
    return steps


def cat_steps(env, name, paths):
    """The copy floor: the same bytes into one file on the same file system."""
    return [(["cat"] + paths, f"{name}/floor.bin", False)]


def marker_offset(library):
    with open(library, "rb") as f:
        return f.read().find(MARKER)


def read_steps(env, name, upto):
    """The search floor: one process that reads the library up to the marker
    (or, with upto None, all of it)."""
    lib = f"{name}/libvtxei.so"
    if upto is None:
        return [(["cat", lib], os.devnull, False)]
    return [(["head", "-c", str(upto), lib], os.devnull, False)]


def stat_steps(env, paths):
    """stat of each file, in one process."""
    return [(["stat", "-c", "%s"] + paths, os.devnull, False)]


def listing_steps(env, name):
    return [([env.rescat, "-d", env.dir_list(name), ".msb"], os.devnull, False)]


def create_steps(env, name):
    return [([env.rescat, "-c", env.dir_list(name), ".msb"], os.devnull, False)]


def write_embed_source(env, name, paths, sizes):
    """C23: one array per file, filled by #embed, and the same index table
    of name, address, length as the other ways."""
    lines, entries = [], []
    for i, p in enumerate(paths):
        # An empty file embeds nothing; if_empty keeps its array legal.
        lines += [f"static const unsigned char e{i}[] = {{",
                  f'#embed "{os.path.abspath(p)}" if_empty(0)', "};"]
        entries.append((p, f"e{i}", f"(const void *){sizes[p]}", ""))
    with open(f"{name}/embed.c", "w") as f:
        f.write("\n".join(lines) + "\n" + _index_source(entries))


def embed_steps(env, name):
    """Compile the #embed source with the C23 compiler, and link."""
    return [([env.embed_cc, "-std=c23", "-shared", "-fPIC", f"{name}/embed.c", "-o",
              f"{name}/libembed.so"] + env.link, None, False)]


def kernel_copy_steps(env, name, paths):
    """The in-kernel copy floor: the data copied by copy_file_range into one
    existing file of the image's size, each file at a multiple of 8."""
    return [([env.kcopy, f"{name}/kfloor.bin"] + paths, None, False)]


def make_kernel_floor(name, size):
    """The floor's target: one file of size bytes that exists before the
    copy, its blocks written, as the library's are for -s."""
    block = bytes(64 << 20)
    with open(f"{name}/kfloor.bin", "wb") as f:
        for at in range(0, size, len(block)):
            f.write(block[:min(len(block), size - at)])


def inspect_steps(env, name, what):
    lib = f"{name}/libvtxei.so"
    if what == "list":
        return [([env.inspect, "list", lib], os.devnull, False)]
    return [([env.inspect, "check", lib, env.dir_list(name), ".msb .dat"], os.devnull, False)]


def read_all_steps(env, name, paths):
    """One read of the data and the library: what a check must read."""
    return [(["cat", f"{name}/libvtxei.so"] + paths, os.devnull, False)]
