#!/usr/bin/python3
"""The web edition's frame time: the page's benchmark mode (?bench) in headless Chromium.

  web_bench.py [--times FILE] [--browser-arg ARG]... DIST [RUNS]
  web_bench.py --profile FILE [--interval US] [--top N] [--under NAME] DIST

DIST is the built page (build-web/dist; scripts/build-web.sh). Each run loads
index.html?bench, which plays the whole show on the fixed-step clock without sound, and
prints the page's line:
  web: frames=N mean_ms=M median_ms=D p99_ms=P max_ms=X hash=H
H chains FNV-1a over every shown canvas and frame exactly as `show_bench --hash` prints
"frames hash: H", so equal values mean every frame of the page is the programs' frame.
With several runs the last line is the best (lowest mean) of them. The times are wall time
(the browser has no thread CPU time, which show_bench's summary gives), so on a busy machine
compare the medians, or the mean with the wall mean of show_bench's "all" row. The page is
served cross-origin isolated, where the browser's clock has 5 us steps (100 us otherwise).

--profile runs the page once under the DevTools protocol's sampling profiler, writes the
whole profile to FILE (a .cpuprofile, which the browser's performance panel opens) and prints
the functions with the most self time. Only samples whose stack holds the function NAME
(default RunShowStep, the step the benchmark times; its hash and the page's loading are left
out) are counted; --under '' counts every sample. Function names need a build that keeps them:
INTRO_WEB_PROFILE=1 bash scripts/build-web.sh build-web-prof (never the shipped page). The
sampling itself slows the page, so the line printed with a profile is not a benchmark figure.
"""
import argparse
import collections
import contextlib
import json
import os
import re
import shutil
import sys
import tempfile

# web_check.py reads the show's file names from the environment, which only its own checks use.
os.environ.setdefault("PACK_NAME", "")
os.environ.setdefault("MUSIC_NAME", "")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from web_check import Browser, fail, serve  # noqa: E402


@contextlib.contextmanager
def fresh_browser(browser_args):
    """A headless Chromium with a profile folder of its own, closed and removed afterwards."""
    work = tempfile.mkdtemp(prefix="web_bench-")
    browser = Browser(os.path.join(work, "profile"), browser_args)
    try:
        yield browser
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


def run_page(browser, base, times=None):
    browser.open(base + "index.html?bench", 640, 480)
    line = browser.wait_for("document.body.dataset.bench", "the benchmark run")
    if times:
        values = browser.evaluate("Array.from(new Float64Array(Module.HEAPU8.buffer, Module._WebBenchFrameTimes(), "
                                  "Module._WebBenchFrameCount()))")
        with open(times, "w") as f:
            # The main loop's frames at 60 a second from show time 0.
            f.writelines(f"{i / 60:.3f} {ms:.3f}\n" for i, ms in enumerate(values))
    return line


def named(node, name):
    """Whether the node's function is `name`: a WebAssembly function's name may carry a "$"
    before it and its parameters after it."""
    own = node["callFrame"]["functionName"].lstrip("$")
    return own == name or own.startswith(name + "(")


def self_times(profile, under, interval):
    """Self time in microseconds per function (name, script) over the samples whose stack holds
    a function called `under` (every sample when empty), and the microseconds counted."""
    nodes = {n["id"]: n for n in profile["nodes"]}
    # A node is inside when it or a caller is `under`: marked from the root down (the root is
    # the first node, every other one some node's child).
    inside = {}
    stack = [(profile["nodes"][0]["id"], not under)]
    while stack:
        node_id, above = stack.pop()
        here = above or named(nodes[node_id], under)
        inside[node_id] = here
        stack.extend((child, here) for child in nodes[node_id].get("children", []))

    # Every sample counts as one sampling interval: on a busy machine the gaps between samples
    # also hold the time the page was not running at all (half the run at a load of 8 on two
    # cores), which a sample's own gap would add to whatever function it caught.
    times = collections.Counter()
    total = 0
    for node_id in profile.get("samples", []):
        if not inside.get(node_id):
            continue
        frame = nodes[node_id]["callFrame"]
        times[(frame["functionName"] or "(anonymous)", os.path.basename(frame.get("url", "")))] += interval
        total += interval
    return times, total


def profile_run(args, base):
    with fresh_browser(args.browser_arg) as browser:
        browser.call("Profiler.enable")
        browser.call("Profiler.setSamplingInterval", interval=args.interval)
        browser.call("Profiler.start")
        line = run_page(browser, base)
        profile = browser.call("Profiler.stop")["profile"]
    with open(args.profile, "w") as f:
        json.dump(profile, f)
    print(f"{line}  (under the profiler)")
    times, total = self_times(profile, args.under, args.interval)
    if not total:
        fail(f"no sample has {args.under!r} on its stack: is the build's names section kept "
             "(INTRO_WEB_PROFILE=1)? --under '' counts every sample")
    where = f"under {args.under}" if args.under else "in all"
    print(f"self time {where}: {total / 1e3:.0f} ms sampled; the top {args.top} functions:")
    for (name, script), us in times.most_common(args.top):
        print(f"  {100 * us / total:5.1f}%  {us / 1e3:8.1f} ms  {name}  [{script}]")


def main():
    parser = argparse.ArgumentParser(description="The page's frame time in headless Chromium.")
    parser.add_argument("dist")
    parser.add_argument("runs", nargs="?", type=int, default=1)
    parser.add_argument("--browser-arg", action="append", default=[], metavar="ARG",
                        help="an extra Chromium argument, for diagnosis only (e.g. "
                        "--browser-arg=--js-flags=--no-wasm-dynamic-tiering: optimised code from the start)")
    parser.add_argument("--times", metavar="FILE", help="write each frame's show time and milliseconds (last run)")
    parser.add_argument("--profile", metavar="FILE", help="sample the run and write the profile here")
    parser.add_argument("--interval", type=int, default=200, help="sampling interval in microseconds")
    parser.add_argument("--top", type=int, default=25, help="functions to print")
    parser.add_argument("--under", default="RunShowStep", help="count only samples with this function on the stack")
    args = parser.parse_args()
    dist = os.path.abspath(args.dist)
    if not os.path.isfile(os.path.join(dist, "bench.js")):
        fail(f"{dist} has no bench.js: build the page first (scripts/build-web.sh)")
    server, base = serve(dist, isolated=True)
    try:
        if args.profile:
            profile_run(args, base)
            return 0
        lines = []
        for _ in range(args.runs):
            with fresh_browser(args.browser_arg) as browser:
                line = run_page(browser, base, args.times)
            print(line, flush=True)
            lines.append(line)
    finally:
        server.shutdown()
    if args.runs > 1:
        best = min(lines, key=lambda l: float(re.search(r"mean_ms=([0-9.]+)", l).group(1)))
        print("best " + best)
    return 0


if __name__ == "__main__":
    sys.exit(main())
