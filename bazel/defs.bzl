"""rescat_library: a shared library that holds a data tree, for a cc_binary to depend on.

    load("@rescat//bazel:defs.bzl", "rescat_library")

    rescat_library(
        name = "catalog",
        files = glob(["data/**"]),
        tree = "data",
        dirs = ["mesg/", "nls/*.nlb", "zencore/zoneinfo"],
        prefix = "catalog",
    )

    cc_binary(
        name = "product",
        srcs = ["product.c"],
        deps = [":catalog"],
    )

The macro makes, for `name`:

  <name>_source        RescatCreate: `rescat -c` over the files, writing
                       <name>_source/<prefix>.c
  lib<name>.linked.so  CppCompile, CppLink: that source (with srcs and deps)
                       compiled and linked by Bazel's own C++ rules against
                       @rescat//:vtx, SONAME lib<name>.so
  lib<name>.so         RescatStore: a copy of the linked library that
                       `rescat -s` filled; with verify, RescatCheck runs
                       `rescat-inspect check` on it
  <name>               the cc_library to depend on: programs link against the
                       linked library and load the stored one, with vtx

Every action runs in the data tree with ZENTRA_HOME pointing into it, sees only
its declared inputs, and writes only its own outputs, which follow from those
inputs alone: no absolute path, time or host name reaches them, so the same
inputs give the same action keys in any workspace, output base or machine, and
a shared remote cache serves them all.  docs/bazel.md tells more.
"""

_DEFAULT_EXTENSIONS = [".msb", ".nlb", ".dat"]

# The environment of every action, whole: nothing of the machine's own
# environment enters an action key.  RESCAT_STRICT makes an entry that
# catalogs nothing an error rather than a warning, which a build that nobody
# watches would not see.
_ENVIRONMENT = {
    "PATH": "/bin:/usr/bin",
    "RESCAT_STRICT": "1",
}

# The fixed text of the generated source draws two warnings that its users
# cannot mend.
_SOURCE_OPTIONS = [
    "-Wno-pointer-sign",
    "-Wno-unused-variable",
]

_IDENTIFIER_START = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"
_IDENTIFIER_REST = _IDENTIFIER_START + "0123456789"

def _list(what, words):
    """The words joined by single spaces, as rescat takes a list; fails on an empty one."""
    if not words:
        fail("rescat_library: %s names no entry" % what)
    for word in words:
        if not word or " " in word:
            fail("rescat_library: %s entry \"%s\" is empty or holds a space, which separates the entries of the list" % (what, word))
    return " ".join(words)

def _check_prefix(prefix):
    if not prefix or prefix[0] not in _IDENTIFIER_START:
        fail("rescat_library: prefix \"%s\" does not begin a C identifier" % prefix)
    for c in prefix.elems():
        if c not in _IDENTIFIER_REST:
            fail("rescat_library: prefix \"%s\" is not a C identifier" % prefix)

def _relative(what, path):
    """path, relative and without . or .. components, as a list of components."""
    if path.startswith("/"):
        fail("rescat_library: %s \"%s\" is absolute; give it relative, so that no path of the machine enters the build" % (what, path))
    parts = [part for part in path.split("/") if part and part != "."]
    if ".." in parts:
        fail("rescat_library: %s \"%s\" leaves its directory" % (what, path))
    return parts

def _tree_path(ctx):
    """The data tree's directory in the execution root: its files' root, the package, the tree.

    Every file must lie below it, in one root (the source tree, or one output
    directory when the files are made by the build).
    """
    files = ctx.files.files
    if not files:
        fail("rescat_library: %s has no files" % ctx.label)
    roots = {f.root.path: True for f in files}
    if len(roots) != 1:
        fail("rescat_library: the files of %s come from %d roots (%s); give them all from the source tree or all from one rule's outputs" % (ctx.label, len(roots), ", ".join(roots.keys())))
    parts = [part for part in files[0].root.path.split("/") if part]
    parts += [part for part in ctx.label.workspace_root.split("/") if part]
    parts += [part for part in ctx.label.package.split("/") if part]
    parts += _relative("tree", ctx.attr.tree)
    tree = "/".join(parts) if parts else "."
    for f in files:
        if tree != "." and not f.path.startswith(tree + "/"):
            fail("rescat_library: %s lies outside the tree %s of %s" % (f.path, ctx.attr.tree, ctx.label))
    return tree

def _home(ctx):
    parts = _relative("home", ctx.attr.home)
    return "/".join(parts) if parts else "."

def _environment(ctx):
    environment = dict(_ENVIRONMENT)
    if ctx.attr.headroom:
        environment["RESCAT_HEADROOM"] = ctx.attr.headroom
    return environment

def _lists(ctx):
    return [
        _list("dirs", ctx.attr.dirs),
        _list("extensions", ctx.attr.extensions),
    ]

def _create_impl(ctx):
    _check_prefix(ctx.attr.prefix)
    tree = _tree_path(ctx)
    source = ctx.actions.declare_file("%s/%s.c" % (ctx.label.name, ctx.attr.prefix))

    # The header that declares the accessors (RESCAT_HEADER), beside the
    # source: the macro's cc_library hands it to the programs that depend on
    # the library.
    header = ctx.actions.declare_file("%s/%s.h" % (ctx.label.name, ctx.attr.prefix))
    ctx.actions.run(
        executable = ctx.executable._step,
        arguments = [
            "create",
            tree,
            _home(ctx),
            source.path,
            ctx.executable._rescat.path,
            header.path,
        ] + _lists(ctx) + [ctx.attr.prefix],
        inputs = ctx.files.files,
        tools = [ctx.executable._rescat],
        outputs = [source, header],
        env = _environment(ctx),
        mnemonic = "RescatCreate",
        progress_message = "rescat -c: the image of %s" % ctx.label,
    )
    return [
        DefaultInfo(files = depset([source])),
        OutputGroupInfo(rescat_header = depset([header])),
    ]

_COMMON_ATTRS = {
    "files": attr.label_list(
        allow_files = True,
        doc = "The data files: every file the lists catalog, the two time zone files among them.",
    ),
    "tree": attr.string(
        default = ".",
        doc = "The data tree, relative to the package: where the actions run and the lists are read.",
    ),
    "home": attr.string(
        default = ".",
        doc = "ZENTRA_HOME, relative to the tree: it holds zencore/zoneinfo/tzsmall.dat and tzlarge.dat.",
    ),
    "dirs": attr.string_list(
        mandatory = True,
        doc = "The entries of the directory list.",
    ),
    "extensions": attr.string_list(
        default = _DEFAULT_EXTENSIONS,
        doc = "The entries of the extension list.",
    ),
    "headroom": attr.string(
        doc = "RESCAT_HEADROOM for every action: room the array reserves beyond the files' need.",
    ),
    "_rescat": attr.label(
        default = Label("//:rescat"),
        executable = True,
        cfg = "exec",
    ),
    "_step": attr.label(
        default = Label("//bazel:rescat_step.sh"),
        allow_single_file = True,
        executable = True,
        cfg = "exec",
    ),
}

_rescat_create = rule(
    implementation = _create_impl,
    attrs = dict(_COMMON_ATTRS, prefix = attr.string(mandatory = True)),
    doc = "The generated source of a rescat image: `rescat -c` over the data files.",
)

def _store_impl(ctx):
    tree = _tree_path(ctx)
    home = _home(ctx)
    lists = _lists(ctx)
    environment = _environment(ctx)
    linked = ctx.file.linked
    stored = ctx.outputs.out
    report = ctx.actions.declare_file(stored.basename + ".store.txt", sibling = stored)
    ctx.actions.run(
        executable = ctx.executable._step,
        arguments = [
            "store",
            tree,
            home,
            report.path,
            ctx.executable._rescat.path,
            linked.path,
            stored.path,
        ] + lists,
        inputs = ctx.files.files + [linked],
        tools = [ctx.executable._rescat],
        outputs = [stored, report],
        env = environment,
        mnemonic = "RescatStore",
        progress_message = "rescat -s: the files into %s" % stored.short_path,
    )
    validation = []
    if ctx.attr.verify:
        checked = ctx.actions.declare_file(stored.basename + ".check.txt", sibling = stored)
        ctx.actions.run(
            executable = ctx.executable._step,
            arguments = [
                "check",
                tree,
                home,
                checked.path,
                ctx.executable._inspect.path,
                stored.path,
            ] + lists,
            inputs = ctx.files.files + [stored],
            tools = [ctx.executable._inspect],
            outputs = [checked],
            env = environment,
            mnemonic = "RescatCheck",
            progress_message = "rescat-inspect check: %s against its tree" % stored.short_path,
        )
        validation.append(checked)
    return [
        DefaultInfo(files = depset([stored])),
        OutputGroupInfo(
            rescat_report = depset([report]),
            rescat_check = depset(validation),
            _validation = depset(validation),
        ),
    ]

_rescat_store = rule(
    implementation = _store_impl,
    attrs = dict(
        _COMMON_ATTRS,
        linked = attr.label(mandatory = True, allow_single_file = [".so", ".dll", ".dylib"]),
        out = attr.output(mandatory = True),
        verify = attr.bool(default = True),
        _inspect = attr.label(
            default = Label("//:rescat-inspect"),
            executable = True,
            cfg = "exec",
        ),
    ),
    doc = "A copy of a linked library that `rescat -s` filled, and `rescat-inspect check` on it.",
)

def rescat_library(
        name,
        files,
        dirs,
        tree = ".",
        extensions = _DEFAULT_EXTENSIONS,
        prefix = "vtxei",
        home = ".",
        headroom = "",
        verify = True,
        srcs = [],
        deps = [],
        copts = [],
        linkopts = [],
        visibility = None,
        tags = [],
        testonly = False):
    """A shared library lib<name>.so that holds the data files, and the cc_library <name> to depend on.

    Args:
      name: the cc_library to depend on; the library is lib<name>.so, its SONAME the same.
      files: the data files (a glob, or filegroups), all below the tree.
      dirs: the entries of rescat's directory list, relative to the tree ("mesg/", "nls/*.nlb",
        "zencore/zoneinfo").
      tree: the data tree's directory, relative to the package; every action runs there.
      extensions: the entries of the extension list.
      prefix: the symbol prefix of the array and the accessors (<prefix>Init, ...).
      home: ZENTRA_HOME, relative to the tree; it holds zencore/zoneinfo/tzsmall.dat and tzlarge.dat.
      headroom: RESCAT_HEADROOM for every action (empty: none), room beyond the files' need.
      verify: run `rescat-inspect check` on the stored library as a validation action.
      srcs: more sources of the library, compiled and linked with the generated one.
      deps: libraries linked into it.
      copts: options for compiling its sources.
      linkopts: options for linking it.
      visibility: the visibility of <name> and lib<name>.so.
      tags: tags of every target the macro makes.
      testonly: testonly of every target the macro makes.
    """
    _check_prefix(prefix)
    _list("dirs", dirs)
    _list("extensions", extensions)
    library = "lib%s.so" % name
    common = dict(
        files = files,
        tree = tree,
        home = home,
        dirs = dirs,
        extensions = extensions,
        headroom = headroom,
        tags = tags,
        testonly = testonly,
    )
    _rescat_create(
        name = name + "_source",
        prefix = prefix,
        visibility = ["//visibility:private"],
        **common
    )
    # Beside the stored library, so that the directory a program finds the
    # one it linked against at run time holds the stored one.
    linked = "lib%s.linked.so" % name
    native.cc_binary(
        name = linked,
        srcs = [":%s_source" % name] + srcs,
        deps = deps + [Label("//:vtx")],
        copts = _SOURCE_OPTIONS + copts,
        linkopts = ["-Wl,-soname," + library] + linkopts,
        linkshared = True,
        visibility = ["//visibility:private"],
        tags = tags,
        testonly = testonly,
    )
    _rescat_store(
        name = name + "_stored",
        linked = ":" + linked,
        out = library,
        verify = verify,
        visibility = visibility,
        **common
    )
    # Programs link against the library as it was linked, and load the
    # stored one: the symbols are the same, and so a change of the data
    # alone relinks no program.
    native.cc_import(
        name = name + "_import",
        interface_library = ":" + linked,
        shared_library = ":" + library,
        visibility = ["//visibility:private"],
        tags = tags,
        testonly = testonly,
    )
    # The check's report is a runfile of the library, so that building a
    # program that depends on it runs the check: this Bazel runs validation
    # actions only with --experimental_run_validations.
    native.filegroup(
        name = name + "_checked",
        srcs = [":%s_stored" % name],
        output_group = "rescat_check",
        visibility = ["//visibility:private"],
        tags = tags,
        testonly = testonly,
    )
    # The header, <prefix>.h, for `#include "<prefix>.h"`.
    native.filegroup(
        name = name + "_header",
        srcs = [":%s_source" % name],
        output_group = "rescat_header",
        visibility = ["//visibility:private"],
        tags = tags,
        testonly = testonly,
    )
    native.cc_library(
        name = name,
        hdrs = [":%s_header" % name],
        includes = [name + "_source"],
        data = [":%s_checked" % name],
        deps = [
            ":%s_import" % name,
            Label("//:vtx"),
        ],
        visibility = visibility,
        tags = tags,
        testonly = testonly,
    )
