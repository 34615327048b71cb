"""The bench's table (Markdown) and plot (gnuplot PNG) from its figures."""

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


def _met(ok):
    return "n/a" if ok is None else "met" if ok else "**not met**"


def table(res):
    m = res["machine"]
    out = [f"Machine: {m['cpu']}, {m['nproc']} cores ({m['system']}); compiler: {m['cc']}; "
           f"date: {m['date']}; {res['runs']} runs a way, medians"
           + (" (--quick: small corpora)" if res["quick"] else "") + ".", ""]
    out += ["| corpus | files | MiB | rescat pipeline (-c / cc / -s) | .incbin | ld -r -b binary "
            "| xxd -i | rescat / .incbin | xxd -i / rescat |",
            "|---|---|---|---|---|---|---|---|---|"]
    cs = res["corpora"]
    for kind, r in cs.items():
        p = r["parts"]
        xxd = r["xxd"]
        xxd_text = "not run" if xxd is None else _ms(xxd["median"]) + (
            f" ({xxd['runs']} run)" if xxd["runs"] == 1 else "")
        out.append(
            f"| {NAMES.get(kind, kind)} | {r['files']} | {r['bytes'] / 2**20:.1f} | "
            f"{_ms(r['rescat']['median'])} ({_ms(p['-c'])} / {_ms(p['cc'])} / {_ms(p['-s'])}) | "
            f"{_ms(r['incbin']['median'])} | {_ms(r['ld']['median'])} | {xxd_text} | "
            f"{_fmt_ratio(_ratio(r['rescat']['median'], r['incbin']['median']))} | "
            f"{_fmt_ratio(_ratio(_median(r, 'xxd'), r['rescat']['median']))} |")
    out += ["", "| corpus | -s | cat floor | -s / floor | search | read to marker | search / read "
            "| read whole library | peak RSS of -s |", "|---|---|---|---|---|---|---|---|---|"]
    for kind, r in cs.items():
        out.append(
            f"| {NAMES.get(kind, kind)} | {_ms(r['store']['median'])} | {_ms(r['cat']['median'])} | "
            f"{_fmt_ratio(_ratio(r['store']['median'], r['cat']['median']))} | "
            f"{_ms(r['search']['median'])} | {_ms(r['read_to_marker']['median'])} | "
            f"{_fmt_ratio(_ratio(r['search']['median'], r['read_to_marker']['median']))} | "
            f"{_ms(r['read_library']['median'])} | {r['store_maxrss_kib'] / 1024:.1f} MiB |")

    a, b, c = cs.get("a"), cs.get("b"), cs.get("c")
    s = res["sort"]
    rows = []
    if a:
        x = _ratio(a["rescat"]["median"], a["incbin"]["median"])
        rows.append(("rescat pipeline on (a) at most 1.1 x .incbin", _fmt_ratio(x),
                     x is not None and x <= 1.1))
        x = _ratio(_median(a, "xxd"), a["rescat"]["median"])
        rows.append(("xxd -i pipeline on (a) at least 100 x rescat's", _fmt_ratio(x),
                     None if x is None else x >= 100))
        x = _ratio(_median(a, "rebuild_incbin"), _median(a, "rebuild_rescat"))
        rows.append((f"data-only rebuild: .incbin {_ms(_median(a, 'rebuild_incbin'))} at least "
                     f"5 x rescat -s {_ms(_median(a, 'rebuild_rescat'))}", _fmt_ratio(x),
                     x is not None and x >= 5))
        x = _ratio(a["store"]["median"], a["cat"]["median"])
        rows.append(("-s on (a) at most 1.3 x the copy floor", _fmt_ratio(x),
                     x is not None and x <= 1.3))
        x = _ratio(a["search"]["median"], a["read_to_marker"]["median"])
        rows.append(("marker search on (a) within 1.5 x one read up to the marker",
                     _fmt_ratio(x), x is not None and x <= 1.5))
    rss = {k: r["store_maxrss_kib"] for k, r in cs.items()}
    if rss:
        same = "a" not in rss or "c" not in rss or abs(rss["a"] - rss["c"]) <= 512
        text = ", ".join(f"({k}) {v / 1024:.1f} MiB" for k, v in rss.items())
        rows.append(("peak RSS of -s under 8 MiB, the same for (a) and (c)", text,
                     max(rss.values()) < 8 * 1024 and same))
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
            rows.append((f"{label} on (b) {_ms(b[key]['median'])} at most 3 x stat of each file "
                         f"{_ms(b['stat']['median'])}", _fmt_ratio(x), x is not None and x <= 3))
    out += ["", "| target | measured | |", "|---|---|---|"]
    out += [f"| {t} | {v} | {_met(ok)} |" for t, v, ok in rows]
    out.append("")
    return "\n".join(out)


def plot(res, out_dir, script):
    """pipeline.png: pipeline time against corpus size for the four ways."""
    data = os.path.join(out_dir, "pipeline.dat")
    with open(data, "w") as f:
        f.write("# MiB rescat incbin ld xxd\n")
        rows = sorted(res["corpora"].values(), key=lambda r: r["bytes"])
        for r in rows:
            cells = [r["rescat"]["median"], r["incbin"]["median"], r["ld"]["median"],
                     _median(r, "xxd")]
            f.write(f"{r['bytes'] / 2**20:.3f} " +
                    " ".join("NaN" if v is None else f"{v:.4f}" for v in cells) + "\n")
    subprocess.run(["gnuplot", "-e", f"data='{data}'; out='{out_dir}/pipeline.png'", script],
                   check=True)
