#!/usr/bin/python3
"""The web edition's frame time: the page's benchmark mode (?bench) in headless Chromium.

  web_bench.py DIST [RUNS]

DIST is the built page (build-web/dist; scripts/build-web.sh). Each run loads
index.html?bench, which plays the whole show on the fixed-step clock without sound, and
prints the page's line:
  web: frames=N mean_ms=M p99_ms=P max_ms=X hash=H
H chains FNV-1a over every shown canvas and frame exactly as `show_bench --hash` prints
"frames hash: H", so equal values mean every frame of the page is the programs' frame.
With several runs the last line is the best (lowest mean) of them.
"""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from web_check import Browser, fail, serve  # noqa: E402


def main():
    if len(sys.argv) not in (2, 3):
        fail("usage: web_bench.py DIST [RUNS]")
    dist = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 1
    if not os.path.isfile(os.path.join(dist, "bench.js")):
        fail(f"{dist} has no bench.js: build the page first (scripts/build-web.sh)")
    work = tempfile.mkdtemp(prefix="web_bench-")
    server, base = serve(dist)
    lines = []
    try:
        for run in range(runs):
            browser = Browser(os.path.join(work, f"profile-{run}"))
            try:
                browser.open(base + "index.html?bench", 640, 480)
                line = browser.wait_for("document.body.dataset.bench", "the benchmark run")
            finally:
                browser.close()
            print(line, flush=True)
            lines.append(line)
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    if runs > 1:
        best = min(lines, key=lambda l: float(re.search(r"mean_ms=([0-9.]+)", l).group(1)))
        print("best " + best)
    return 0


if __name__ == "__main__":
    sys.exit(main())
