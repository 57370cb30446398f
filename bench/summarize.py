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
        for key in ("peak_MB", "float_planes_MB"):
            if key in b:
                samples[name + ":" + key] = b[key]
    return data["context"], best, samples


def main():
    context, ms, counters = load(sys.argv[1])
    print("CPU: %d x %.0f MHz, load average %s" % (context["num_cpus"], context["mhz_per_cpu"],
                                                 context.get("load_avg")))
    ns = {n: ms[n] * 1e6 / counters[n] for n in ms if counters.get(n)}
    layouts = ["Gray8", "RGB8", "Gray16", "RGB16"]

    print("\nFast pass on 4000 x 3000 (ms, ns per sample), reference on a 320 x 240 crop (ns per sample)")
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
    print("\nAgainst the load-and-store floor (the pass at Amount 0) and OpenCV medianBlur (1 thread)")
    print("%-8s %9s %9s %9s %9s" % ("", "floor ms", "k3 ms", "k5 ms", "k7 ms"))
    for layout in layouts:
        row = [ms.get("floor/" + layout)] + [ms.get("opencv/%s/k%d" % (layout, k)) for k in (3, 5, 7)]
        print("%-8s " % layout + " ".join("%9s" % ("%.1f" % v if v else "-") for v in row))

    def ratio(a, b):
        return ms[a] / ms[b] if a in ms and b in ms else float("nan")

    print("\nTargets (ratio of times; the target in brackets)")
    for layout in ("Gray8", "RGB8"):
        print("%-7s A3 plain / OpenCV k7 %.2f [<= 1.0]; A2 / k5 %.2f [<= 2]; A1 / k3 %.2f [<= 3]; reference / A3 %.0f [>= 60]"
              % (layout, ratio("fast/%s/a3/w0/t255" % layout, "opencv/%s/k7" % layout),
                 ratio("fast/%s/a2/w0/t255" % layout, "opencv/%s/k5" % layout),
                 ratio("fast/%s/a1/w0/t255" % layout, "opencv/%s/k3" % layout),
                 ns.get("reference/%s/a3/w0/t255" % layout, float("nan")) / ns["fast/%s/a3/w0/t255" % layout]))
    for layout, eight in (("Gray16", "Gray8"), ("RGB16", "RGB8")):
        print("%-7s A1 / OpenCV 16-bit k3 %.2f [<= 2]; A2 / k5 %.2f [<= 3]; A3 / our 8-bit A3 %.2f [<= 2]"
              % (layout, ratio("fast/%s/a1/w0/t255" % layout, "opencv/%s/k3" % layout),
                 ratio("fast/%s/a2/w0/t255" % layout, "opencv/%s/k5" % layout),
                 ratio("fast/%s/a3/w0/t255" % layout, "fast/%s/a3/w0/t255" % eight)))
    print("\nThreshold 128 and Weight 50 against the plain case (Threshold 255, Weight 0) [<= 1.3]")
    for layout in layouts:
        cells = []
        for a in (1, 2, 3):
            plain = "fast/%s/a%d/w0/t255" % (layout, a)
            cells.append("A%d t128 %.2f w50 %.2f both %.2f" % (
                a, ratio("fast/%s/a%d/w0/t128" % (layout, a), plain),
                ratio("fast/%s/a%d/w50/t255" % (layout, a), plain),
                ratio("fast/%s/a%d/w50/t128" % (layout, a), plain)))
        print("%-7s " % layout + "; ".join(cells))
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
        print("%-7s fast %7.1f (float planes of the same area %7.1f); reference crop %6.2f (its float planes %6.2f)"
              % (layout, f or 0, ff or 0, r or 0, rf or 0))


main()
