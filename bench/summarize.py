#!/usr/bin/env python3
"""Ratios from one passBenchmark run (JSON, with repetitions): every figure is
the fastest repetition of its benchmark, as measured side by side in that run."""
import json
import sys
from collections import defaultdict


def load(path):
    with open(path) as f:
        data = json.load(f)
    best = defaultdict(lambda: None)
    samples = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"].replace("/real_time", "").replace("/iterations:1", "")
        ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        if best[name] is None or ms < best[name]:
            best[name] = ms
        samples[name] = b.get("samples")
        for key in ("peak_MB", "float_planes_MB", "threads", "pass_threads"):
            if key in b:
                samples[name + ":" + key] = b[key]
    return data["context"], best, samples


def modules(ms, paths):
    """The modules' whole pass (moduleTiming's lines: layout, parameters, ms)
    against the native pass on all threads and on one."""
    timings = []
    for path in paths:
        rows = {}
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 3 and parts[0] != "layout" and parts[2] != "failed":
                    rows["%s/%s" % (parts[0], parts[1])] = float(parts[2])
        timings.append(rows)
    print("%-18s " % "cell" + " ".join("%22s" % ("module %d: ms, / all, / 1" % (32 * (i + 1)))
                                       for i in range(len(paths))))
    for key in sorted(set().union(*timings), key=lambda k: (k.split("/")[0], k)):
        native_all, native_one = ms.get("threads/%s/all" % key), ms.get("fast/" + key)
        cells = []
        for rows in timings:
            t = rows.get(key)
            cells.append("%22s" % ("%.1f, %s, %s" % (t, "%.2f" % (t / native_all) if native_all else "-",
                                                     "%.2f" % (t / native_one) if native_one else "-")
                                   if t else "-"))
        print("%-18s " % key + " ".join(cells))


def main():
    if "--modules" in sys.argv:
        _, ms, _ = load(sys.argv[1])
        modules(ms, [a for a in sys.argv[2:] if a != "--modules"])
        return
    context, ms, counters = load(sys.argv[1])
    print("CPU: %d x %.0f MHz, load average %s" % (context["num_cpus"], context["mhz_per_cpu"],
                                                 context.get("load_avg")))
    ns = {n: ms[n] * 1e6 / counters[n] for n in ms if counters.get(n)}
    layouts = ["Gray8", "RGB8", "Gray16", "RGB16"]

    print("\nFast pass on 4000 x 3000 on 1 thread (ms, ns per sample), reference on a 320 x 240 crop"
          " (ns per sample)")
    print("%-22s %9s %9s %12s %9s" % ("", "fast ms", "fast ns", "reference ns", "speed-up"))
    for layout in layouts:
        for a in (1, 2, 3):
            for w in (0, 50):
                for t in (255, 128):
                    key = "%s/a%d/w%d/t%d" % (layout, a, w, t)
                    f, r = "fast/" + key, "reference/" + key
                    if f not in ms:
                        continue
                    ref = ns.get(r)
                    print("%-22s %9.1f %9.2f %12s %9s" % (key, ms[f], ns[f], "%.0f" % ref if ref else "-",
                                                          "%.0fx" % (ref / ns[f]) if ref else "-"))
    print("\nThe load-and-store floor (the pass at Amount 0, on 1 thread and on all) and OpenCV medianBlur (ms)")
    print("%-8s %9s %9s %9s %9s %9s %11s %11s %11s" % ("", "floor", "floor all", "k3", "k5", "k7", "k3 all",
                                                      "k5 all", "k7 all"))
    for layout in layouts:
        row = [ms.get("floor/" + layout), ms.get("floor/%s/all" % layout)]
        row += [ms.get("opencv/%s/k%d" % (layout, k)) for k in (3, 5, 7)]
        row += [ms.get("opencv-all/%s/k%d" % (layout, k)) for k in (3, 5, 7)]
        print("%-8s " % layout + " ".join(("%9s" if i < 5 else "%11s") % ("%.1f" % v if v else "-")
                                          for i, v in enumerate(row)))

    def ratio(a, b):
        return ms[a] / ms[b] if a in ms and b in ms else float("nan")

    def all_threads(key):
        return "threads/%s/all" % key

    print("\nOne thread: ours / OpenCV medianBlur with cv::setNumThreads(1) [<= 1.0];"
          " all cores: ours / OpenCV on all cores")
    print("%-18s %9s %9s %7s %11s %11s %7s" % ("cell", "ours 1", "OpenCV 1", "ratio", "ours all", "OpenCV all",
                                              "ratio"))
    for layout in layouts:
        for a in (1, 2, 3):
            key = "%s/a%d/w0/t255" % (layout, a)
            if "fast/" + key not in ms:
                continue
            cv1, cvall = "opencv/%s/k%d" % (layout, 2 * a + 1), "opencv-all/%s/k%d" % (layout, 2 * a + 1)
            ours_all = ms.get(all_threads(key))
            print("%-18s %9.1f %9s %7s %11s %11s %7s" % (
                key, ms["fast/" + key], "%.1f" % ms[cv1] if cv1 in ms else "-",
                "%.2f" % ratio("fast/" + key, cv1) if cv1 in ms else "-",
                "%.1f" % ours_all if ours_all else "-", "%.1f" % ms[cvall] if cvall in ms else "-",
                "%.2f" % ratio(all_threads(key), cvall) if cvall in ms and ours_all else "-"))
    print("\nThreshold 128 and Weight 50 against the plain pass of the same size, 1 thread [<= 1.2]")
    for layout in layouts:
        cells = []
        for a in (1, 2, 3):
            plain = "fast/%s/a%d/w0/t255" % (layout, a)
            cells.append("A%d t128 %.2f w50 %.2f both %.2f" % (
                a, ratio("fast/%s/a%d/w0/t128" % (layout, a), plain),
                ratio("fast/%s/a%d/w50/t255" % (layout, a), plain),
                ratio("fast/%s/a%d/w50/t128" % (layout, a), plain)))
        print("%-7s " % layout + "; ".join(cells))
    counts = sorted({int(n.rsplit("/", 1)[1]) for n in ms if n.startswith("threads/") and
                     n.rsplit("/", 1)[1].isdigit()})
    print("\nSpeed-up over one thread (time on 1 / time on n; every: every processor whatever the work;"
          " all: the threads the pass chooses, in brackets) [all: >= 4 at A1, >= 6 at A2 and A3]")
    print("%-18s " % "cell" + " ".join("%6s" % n for n in [1] + counts + ["every", "all"]))
    for layout in layouts:
        for p in ("a1/w0/t255", "a2/w0/t255", "a3/w0/t255", "a3/w50/t128"):
            key = "%s/%s" % (layout, p)
            one = ms.get("fast/" + key)
            if not one:
                continue
            cells = ["%6.2f" % 1.0]
            for n in counts + ["every", "all"]:
                t = ms.get("threads/%s/%s" % (key, n))
                cells.append("%6.2f" % (one / t) if t else "%6s" % "-")
            chosen = counters.get("threads/%s/all:pass_threads" % key)
            print("%-18s " % key + " ".join(cells) + (" (%d)" % chosen if chosen else ""))
    machine = max([int(n.rsplit("/", 1)[1]) for n in ms if n.startswith("copy/")] or [0])

    def copy_on(layout, n):
        return ms.get("copy/%s/%d" % (layout, n))

    print("\nThe limit of the memory: a streaming copy of the same bytes on the same threads, ms, and each cell"
          " against it (x the copy on those threads; x the copy on all %d) [3 x 3 and the identity: all <= 2]"
          % machine)
    print("%-24s %8s %8s %9s %9s" % ("cell", "ms", "copy ms", "x copy", "x all"))
    for layout in layouts:
        limit = copy_on(layout, machine)
        rows = [("fast/%s/a%d/w0/t255" % (layout, a), 1) for a in (1, 2, 3)]
        rows += [("identity/" + layout, 1), ("floor/" + layout, 1)]
        for p in ("a1/w0/t255", "a2/w0/t255", "a3/w0/t255", "a3/w50/t128"):
            for n in counts + ["every", "all"]:
                key = "threads/%s/%s/%s" % (layout, p, n)
                chosen = counters.get(key + ":pass_threads")
                rows.append((key, machine if n == "every" else chosen if n == "all" else int(n)))
        rows += [("identity/%s/all" % layout, counters.get("identity/%s/all:pass_threads" % layout)),
                 ("floor/%s/all" % layout, machine)]
        for key, n in rows:
            t, c = ms.get(key), copy_on(layout, int(n)) if n else None
            if not t:
                continue
            print("%-24s %8.3f %8s %9s %9s" % (key.replace("threads/", ""), t, "%.3f" % c if c else "-",
                                              "%.2f" % (t / c) if c else "-", "%.2f" % (t / limit) if limit else "-"))
    print("\nThe pass that changes nothing (Weight 100) against the plain 3 x 3 pass [1 thread: <= 1]"
          " and the copy limit [all: <= 2]")
    for layout in layouts:
        one, plain = ms.get("identity/" + layout), ms.get("fast/%s/a1/w0/t255" % layout)
        every, limit = ms.get("identity/%s/all" % layout), copy_on(layout, machine)
        if one and plain and every and limit:
            print("%-7s 1 thread %.3f ms (x %.2f the 3 x 3 pass), all %.3f ms (x %.2f the copy limit)"
                  % (layout, one, one / plain, every, every / limit))
    print("\n3 x 3 on all cores against OpenCV's medianBlur on %d row bands in a pool [<= 1]" % machine)
    for layout in layouts:
        ours, bands = ms.get("threads/%s/a1/w0/t255/all" % layout), ms.get("opencv-bands/%s/k3" % layout)
        if ours and bands:
            print("%-7s ours %.3f ms, OpenCV on bands %.3f ms, ratio %.2f" % (layout, ours, bands, ours / bands))
    levels = sorted({int(n.split("/z")[1].split("/")[0]) for n in ms if n.startswith("render/")})
    print("\nFiltered renders of an 800 x 600 frame on 4000 x 3000 by zoom level (ms) [all threads: <= 5]")
    print("%-26s " % "cell" + " ".join("%6d" % z for z in levels))
    for layout in layouts:
        for p in ("a1/w0/t255", "a2/w0/t255", "a3/w0/t255", "a3/w50/t128"):
            for n in ("all", "1"):
                cells = [ms.get("render/%s/%s/z%d/%s" % (layout, p, z, n)) for z in levels]
                if any(cells):
                    print("%-26s " % ("%s/%s/%s" % (layout, p, n)) +
                          " ".join("%6s" % ("%.2f" % c if c else "-") for c in cells))
    print("\nOne plane of 4000 x 3000 by instruction set (ms)")
    for depth in ("8", "16"):
        for p in ("a1/w0/t255", "a2/w0/t255", "a3/w0/t255", "a3/w0/t128", "a3/w50/t255", "a3/w50/t128"):
            row = [ms.get("plane/%s/%s/%s" % (depth, isa, p)) for isa in ("scalar", "SSE2", "AVX2")]
            print("%2s-bit %-12s " % (depth, p) + " ".join("%8s" % ("%.1f" % v if v else "-") for v in row)
                  + "   (scalar, SSE2, AVX2)")
    print("\nPeak memory in use during one pass, Amount 3 Weight 50 Threshold 128 (MB)")
    for layout in layouts:
        f = counters.get("memory/fast/%s:peak_MB" % layout)
        r = counters.get("memory/reference/%s:peak_MB" % layout)
        rf = counters.get("memory/reference/%s:float_planes_MB" % layout)
        ff = counters.get("memory/fast/%s:float_planes_MB" % layout)
        f1 = counters.get("memory/fast1/%s:peak_MB" % layout)
        print("%-7s fast %7.1f on 1 thread, %7.1f on %d (float planes of the same area %7.1f); reference crop"
              " %6.2f (its float planes %6.2f)" % (layout, f1 or 0, f or 0,
                                                   counters.get("memory/fast/%s:threads" % layout) or 0,
                                                   ff or 0, r or 0, rf or 0))


main()
