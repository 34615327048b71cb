"""The bench's tables (Markdown) and plot (gnuplot PNG) from its figures."""

import os
import subprocess

NAMES = {"a": "(a) ~2000 files", "b": "(b) 4096 small files", "c": "(c) four large files"}


def _ms(x):
    return "n/a" if x is None else f"{x * 1000:.1f} ms" if x < 10 else f"{x:.1f} s"


def _median(r, key):
    v = r.get(key)
    return None if v is None else v["median"]


def _ratio(x, y):
    return None if x is None or y is None or y == 0 else x / y


def _fmt_ratio(x):
    return "n/a" if x is None else f"{x:.2f}" if x < 100 else f"{x:.0f}"


def _spread(r, x, y):
    """The lowest and highest of the per-round ratios x / y: the ways run
    in turns, so round i of each is taken at about the same moment."""
    xs, ys = (r.get(x) or {}).get("all"), (r.get(y) or {}).get("all")
    if not xs or not ys or len(xs) != len(ys):
        return None
    ratios = [p / q for p, q in zip(xs, ys) if q]
    return (min(ratios), max(ratios)) if ratios else None


def _with_spread(r, x, y):
    """The ratio of the medians, with the per-round spread."""
    value = _ratio(_median(r, x), _median(r, y))
    s = _spread(r, x, y)
    text = _fmt_ratio(value)
    if s is not None and value is not None:
        text += f" ({_fmt_ratio(s[0])}-{_fmt_ratio(s[1])})"
    return value, text


def _met(ok):
    return "n/a" if ok is None else "met" if ok else "**not met**"


def _linker_rows(res):
    """(linker, corpus kind, figures) for every run."""
    for ld, corpora in res.get("by_linker", {"default": res["corpora"]}).items():
        for kind, r in corpora.items():
            yield ld, kind, r


def table(res):
    m = res["machine"]
    linkers = res.get("linkers", {})
    out = [f"Machine: {m['cpu']}, {m['nproc']} cores ({m['system']}); compiler: {m['cc']}; "
           f"C23 #embed compiler: {m.get('embed_cc', 'not available')}; linkers: "
           + ("; ".join(f"{k}: {v}" for k, v in linkers.items()) or "the compiler's default")
           + f"; date: {m['date']}; {res['runs']} runs a way, medians"
           + (" (--quick: small corpora)" if res["quick"] else "")
           + ". Ratios are of medians, with the lowest and highest per-round ratio in brackets.",
           ""]
    out += ["| linker | corpus | files | MiB | rescat pipeline (-c / cc / -s) | .incbin "
            "| ld -r -b binary | #embed | rescat with the #embed compiler | xxd -i "
            "| rescat / .incbin | #embed / rescat (same compiler) |",
            "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for ld, kind, r in _linker_rows(res):
        p = r["parts"]
        xxd = r["xxd"]
        xxd_text = "not run" if xxd is None else _ms(xxd["median"]) + (
            f" ({xxd['runs']} run)" if xxd["runs"] == 1 else "")
        embed = "not available" if "embed" not in r else _ms(_median(r, "embed"))
        out.append(
            f"| {ld} | {NAMES.get(kind, kind)} | {r['files']} | {r['bytes'] / 2**20:.1f} | "
            f"{_ms(r['rescat']['median'])} ({_ms(p['-c'])} / {_ms(p['cc'])} / {_ms(p['-s'])}) | "
            f"{_ms(r['incbin']['median'])} | {_ms(r['ld']['median'])} | {embed} | "
            f"{_ms(_median(r, 'rescat_embed_cc'))} | {xxd_text} | "
            f"{_with_spread(r, 'rescat', 'incbin')[1]} | "
            f"{_with_spread(r, 'embed', 'rescat_embed_cc')[1] if 'embed' in r else 'n/a'} |")

    out += ["", "| linker | corpus | -s | cat floor | in-kernel copy floor | -s / in-kernel floor "
            "| -s, lines to /dev/null | lines' cost (file against /dev/null) | search "
            "| read to marker | peak RSS of -s |", "|---|---|---|---|---|---|---|---|---|---|---|"]
    for ld, kind, r in _linker_rows(res):
        flush = _ratio(_median(r, "store_turn"), _median(r, "store_null"))
        out.append(
            f"| {ld} | {NAMES.get(kind, kind)} | {_ms(_median(r, 'store_turn'))} | "
            f"{_ms(r['cat']['median'])} | {_ms(_median(r, 'kernel_floor'))} | "
            f"{_with_spread(r, 'store_turn', 'kernel_floor')[1]} | "
            f"{_ms(_median(r, 'store_null'))} | "
            f"{'n/a' if flush is None else f'{(flush - 1) * 100:+.1f} %'} | "
            f"{_ms(r['search']['median'])} | {_ms(r['read_to_marker']['median'])} | "
            f"{r['store_maxrss_kib'] / 1024:.1f} MiB |")

    out += ["", "| corpus | rescat-inspect list | marker search | list / search "
            "| rescat-inspect check | one read of data and library | check / read |",
            "|---|---|---|---|---|---|---|"]
    for kind, r in res["corpora"].items():
        if not res.get("inspect"):
            out.append(f"| {NAMES.get(kind, kind)} | not available | {_ms(r['search']['median'])} "
                       "| n/a | not available | n/a | n/a |")
            continue
        out.append(
            f"| {NAMES.get(kind, kind)} | {_ms(_median(r, 'inspect_list'))} | "
            f"{_ms(r['search']['median'])} | "
            f"{_fmt_ratio(_ratio(_median(r, 'inspect_list'), r['search']['median']))} | "
            f"{_ms(_median(r, 'inspect_check'))} | {_ms(_median(r, 'read_all'))} | "
            f"{_fmt_ratio(_ratio(_median(r, 'inspect_check'), _median(r, 'read_all')))} |")

    h = res.get("huge")
    if h:
        out.append("")
        if "skipped" in h:
            out.append(f"Huge corpus: not run: {h['skipped']}.")
        else:
            st = h["steps"]
            out += ["| huge corpus | files | image bytes | -c | cc (compile and link) | -s "
                    "| pipeline | -s alone | in-kernel copy floor | -s / floor "
                    "| peak RSS -c / cc / -s |", "|---|---|---|---|---|---|---|---|---|---|---|"]
            out.append(
                f"| {h['data_bytes'] / 2**30:.2f} GiB of data | {h['files']} | "
                f"{h['image_bytes']} (4 GiB - {0xFFFFFFF8 - h['image_bytes'] + 8} bytes) | "
                f"{_ms(st['-c']['seconds'])} | {_ms(st['cc']['seconds'])} | "
                f"{_ms(st['-s']['seconds'])} | {_ms(h['pipeline'])} | {_ms(h['store']['seconds'])} | "
                f"{_ms(h['kernel_floor'])} | "
                f"{_fmt_ratio(_ratio(h['store']['seconds'], h['kernel_floor']))} | "
                f"{st['-c']['maxrss_kib'] / 1024:.1f} / {st['cc']['maxrss_kib'] / 1024:.0f} / "
                f"{h['store']['maxrss_kib'] / 1024:.1f} MiB |")

    rows = []
    by = res.get("by_linker", {"default": res["corpora"]})
    for ld, cs in by.items():
        for kind in ("a", "b", "c"):
            r = cs.get(kind)
            if not r:
                continue
            # Under the floor: the files' data lie side by side, so the store
            # can do with fewer calls than one copy a file.
            most = {"a": 0.8, "b": 0.5, "c": 1.0}[kind]
            x, text = _with_spread(r, "store_turn", "kernel_floor")
            rows.append((f"[{ld}] -s on {NAMES[kind]} at most {most} x the in-kernel copy floor",
                         text, x is not None and x <= most))
            x, text = _with_spread(r, "rescat", "incbin")
            rows.append((f"[{ld}] rescat pipeline on {NAMES[kind]} at most 1.1 x .incbin", text,
                         x is not None and x <= 1.1))
            # The design's floor: the .incbin pipeline plus one in-kernel copy of
            # the data (the link writes the reserved zeros, -s the data).
            floor = _median(r, "incbin") + _median(r, "kernel_floor")
            x = _ratio(_median(r, "rescat"), floor)
            rows.append((f"[{ld}] rescat pipeline on {NAMES[kind]} against the design's floor, "
                         f".incbin + in-kernel copy {_ms(floor)} (medians)", _fmt_ratio(x), None))
    cs = res["corpora"]
    for kind, r in cs.items():
        if "embed" in r:
            x, text = _with_spread(r, "embed", "rescat_embed_cc")
            rows.append((f"rescat pipeline on {NAMES.get(kind, kind)} at least 5 x faster than "
                         f"#embed ({r['embed_cc']} for both)", text, x is not None and x >= 5))
        else:
            rows.append((f"rescat pipeline on {NAMES.get(kind, kind)} at least 5 x faster than "
                         "#embed", "not available", None))
    a, b = cs.get("a"), cs.get("b")
    if a and "rebuild_incbin" in a:
        x, text = _with_spread(a, "rebuild_incbin", "rebuild_rescat")
        rows.append((f"data-only rebuild on (a): .incbin {_ms(_median(a, 'rebuild_incbin'))} at "
                     f"least 10 x rescat -s {_ms(_median(a, 'rebuild_rescat'))}", text,
                     x is not None and x >= 10))
    if a and "incremental_one" in a:
        for kind, what in (("one", "one file"), ("ten", "ten files"), ("all", "every file")):
            n = a[f"incremental_{kind}_files"]
            inc = _median(a, f"incremental_{kind}")
            x, text = _with_spread(a, f"incremental_{kind}_full", f"incremental_{kind}")
            y, ytext = _with_spread(a, f"incremental_{kind}_incbin", f"incremental_{kind}")
            rows.append((f"incremental store on (a), {what} ({n}) edited in place: {_ms(inc)}; "
                         f"the full store {_ms(_median(a, f'incremental_{kind}_full'))} and the "
                         f".incbin relink {_ms(_median(a, f'incremental_{kind}_incbin'))} in "
                         f"multiples of it", f"full / incremental {text}, .incbin / incremental "
                         f"{ytext}", (inc is not None and inc <= 0.005) if kind == "one" else None))
        rows.append(("incremental store on (a): peak RSS of -s under 8 MiB",
                     f"{a['incremental_maxrss_kib'] / 1024:.1f} MiB",
                     a["incremental_maxrss_kib"] < 8 * 1024))
    if h and "incremental_one" in h:
        inc = h["incremental_one"]["median"]
        rows.append((f"huge: incremental store, one file edited in place, at most 50 ms "
                     f"(median of {h['incremental_one']['runs']}; the full -s "
                     f"{_ms(h['store']['seconds'])}, one run)",
                     f"{_ms(inc)} ({_fmt_ratio(_ratio(h['store']['seconds'], inc))} x faster "
                     "than the full store)", inc <= 0.05))
    if b and "kernel_floor" in b:
        n = b["files"]
        x, text = _with_spread(b, "store_turn", "kernel_floor")
        rows.append((f"-s per file on (b): {_median(b, 'store_turn') / n * 1e6:.2f} us against "
                     f"the in-kernel copy floor's {_median(b, 'kernel_floor') / n * 1e6:.2f} us, "
                     "at most 0.5 x", text, x is not None and x <= 0.5))
    if a and "headroom_grow_rescat" in a:
        for kind, what in (("grow", "a file grown by 1 KiB"), ("shrink", "a file shrunk by half"),
                           ("rename", "a file renamed to a longer name")):
            x, text = _with_spread(a, f"headroom_{kind}_incbin", f"headroom_{kind}_rescat")
            rows.append((f"25 % headroom on (a), {what}: .incbin relink "
                         f"{_ms(_median(a, f'headroom_{kind}_incbin'))} at least 10 x one rescat -s "
                         f"{_ms(_median(a, f'headroom_{kind}_rescat'))}", text,
                         x is not None and x >= 10))
        rows.append(("25 % headroom on (a): peak RSS of -s under 8 MiB",
                     f"{a['headroom_store_maxrss_kib'] / 1024:.1f} MiB",
                     a["headroom_store_maxrss_kib"] < 8 * 1024))
    if b:
        x, text = _with_spread(b, "store_turn", "store_null")
        rows.append((f"-s on (b): its lines to a file {_ms(_median(b, 'store_turn'))} against "
                     f"/dev/null {_ms(_median(b, 'store_null'))}: under 3 %",
                     "n/a" if x is None else f"{(x - 1) * 100:+.1f} % (ratio {text})",
                     x is not None and x < 1.03))
    if h and "skipped" not in h:
        rows.append(("huge: peak RSS of -s under 8 MiB", f"{h['store']['maxrss_kib'] / 1024:.1f} MiB",
                     h["store"]["maxrss_kib"] < 8 * 1024))
        x = _ratio(h["store"]["seconds"], h["kernel_floor"])
        rows.append(("huge: -s at most 1.0 x the in-kernel copy floor (one run each)",
                     _fmt_ratio(x), x is not None and x <= 1.0))
    elif h:
        rows.append(("huge corpus", "not run", None))
    if a:
        x = _ratio(a["search"]["median"], a["read_to_marker"]["median"])
        rows.append(("marker search on (a) within 1.5 x one read up to the marker",
                     _fmt_ratio(x), x is not None and x <= 1.5))
    rss = {k: r["store_maxrss_kib"] for k, r in cs.items()}
    if rss:
        text = ", ".join(f"({k}) {v / 1024:.1f} MiB" for k, v in rss.items())
        rows.append(("peak RSS of -s under 8 MiB", text, max(rss.values()) < 8 * 1024))
    s = res["sort"]
    sort = s.get("sort_seconds")
    x = (_ratio(sort, s["r"]["median"]) if sort is not None else
         _ratio(s["r"]["median"] - s["s"]["median"], s["r"]["median"]))
    how = "the sort's time (gdb)" if sort is not None else "the excess over names in order"
    rows.append((f"-s with {s['files']} reversed names {_ms(s['r']['median'])} (in order "
                 f"{_ms(s['s']['median'])}): the sort under 5 %",
                 f"{x * 100:.2f} % ({how}{', ' + _ms(sort) if sort is not None else ''})",
                 x < 0.05))
    if b:
        for key, label in (("list", "-d"), ("create", "-c")):
            x = _ratio(b[key]["median"], b["stat"]["median"])
            rows.append((f"{label} on (b) {_ms(b[key]['median'])} at most 1.5 x stat of each file "
                         f"{_ms(b['stat']['median'])}", _fmt_ratio(x), x is not None and x <= 1.5))
    out += ["", "| target | measured | |", "|---|---|---|"]
    out += [f"| {t} | {v} | {_met(ok)} |" for t, v, ok in rows]
    out.append("")
    return "\n".join(out)


def plot(res, out_dir, script):
    """pipeline.png: pipeline time against corpus size, for every way with
    the first linker and for rescat and .incbin with each further one."""
    data = os.path.join(out_dir, "pipeline.dat")
    by = res.get("by_linker", {"default": res["corpora"]})
    first = next(iter(by))
    if not by[first]:
        return  # the huge corpus alone: no pipelines to plot
    columns = [(first, "rescat", "rescat -c, cc, -s"), (first, "incbin", ".incbin"),
               (first, "ld", "ld -r -b binary"), (first, "xxd", "xxd -i"),
               (first, "embed", "#embed")]
    for ld in list(by)[1:]:
        columns += [(ld, "rescat", "rescat -c, cc, -s"), (ld, "incbin", ".incbin")]
    with open(data, "w") as f:
        f.write("MiB " + " ".join('"' + f"{title} [{ld}]" + '"' for ld, _, title in columns) + "\n")
        kinds = sorted(by[first], key=lambda k: by[first][k]["bytes"])
        for kind in kinds:
            cells = [_median(by[ld].get(kind, {}), way) for ld, way, _ in columns]
            f.write(f"{by[first][kind]['bytes'] / 2**20:.3f} " +
                    " ".join("NaN" if v is None else f"{v:.4f}" for v in cells) + "\n")
    subprocess.run(["gnuplot", "-e", f"data='{data}'; out='{out_dir}/pipeline.png'; "
                    f"n={len(columns) + 1}", script], check=True)
