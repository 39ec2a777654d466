#!/usr/bin/env python3
"""The web edition against the programs, in headless Chromium driven over its DevTools protocol.

  web_check.py DIST CAPTURE PICTURE_HASHES

DIST is the built page (build-web/dist), CAPTURE the capture tool (its `--scale 1 --frame T`
is the native reference frame), PICTURE_HASHES the native picture list. Checks:
  1. every picture of the pack decodes in the page to the pixels the native loader gives;
  2. the page's test mode (?frame=T) shows, at each of several show times, exactly the
     native frame (screenshots compared pixel for pixel with ImageMagick);
  3. a real-time run with autoplay allowed shows changing, non-flat frames for a few seconds,
     on the audio clock, and Escape ends it with the closing tape stop.
Prints the page's frame time and download size. Exit status 0 when all hold.
"""
import base64
import functools
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket  # Debian: python3-websocket

# Show times of the compared frames; negative: a loading frame, seconds before the music.
FRAME_TIMES = [-2, 0.5, 12, 20, 35, 50, 75]
WAIT_LIMIT = 600  # seconds for anything the page does, generous on a loaded machine


def fail(message):
    print(f"web_check: FAIL: {message}", flush=True)
    sys.exit(1)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


class Browser:
    def __init__(self, profile, extra=()):
        args = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--force-color-profile=srgb", "--force-device-scale-factor=1", "--hide-scrollbars",
                "--mute-audio", f"--user-data-dir={profile}", "--remote-debugging-port=0", *extra, "about:blank"]
        # Its own process group, so that closing ends the browser and every helper it started.
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                        start_new_session=True)
        port = None
        deadline = time.time() + WAIT_LIMIT
        while port is None and time.time() < deadline:
            line = self.process.stderr.readline()
            if not line:
                fail("chromium ended before it listened for DevTools")
            m = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
            if m:
                port = int(m.group(1))
        threading.Thread(target=lambda: [None for _ in self.process.stderr], daemon=True).start()
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=WAIT_LIMIT, suppress_origin=True)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    fail(f"{method}: {reply['error']}")
                return reply["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result["result"].get("value")

    def open(self, url, width, height):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=False)
        self.call("Page.navigate", url=url)

    def wait_for(self, expression, what):
        deadline = time.time() + WAIT_LIMIT
        while time.time() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            state = self.evaluate("document.body && document.body.dataset.state")
            if state == "failed":
                fail(f"{what}: the page failed: {self.evaluate('document.body.dataset.detail')}")
            time.sleep(0.1)
        fail(f"{what}: not within {WAIT_LIMIT} s")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.ws.send(json.dumps({"id": 0, "method": "Browser.close", "params": {}}))
            self.ws.close()
        except Exception:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)  # helpers left behind by the browser
        except ProcessLookupError:
            pass


def differing_pixels(a, b):
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    if r.returncode > 1:
        fail(f"compare {a} {b}: {r.stderr.strip()}")
    return int(float(r.stderr.split()[0]))


def image_info(path):
    out = subprocess.run(["identify", "-format", "%w %h %k", path], capture_output=True, text=True, check=True).stdout
    w, h, colours = (int(v) for v in out.split())
    return w, h, colours


def main():
    if len(sys.argv) != 4:
        fail("usage: web_check.py DIST CAPTURE PICTURE_HASHES")
    dist, capture, picture_hashes = (os.path.abspath(a) for a in sys.argv[1:])
    work = tempfile.mkdtemp(prefix="web_check-")
    server, base = serve(dist)
    failures = []
    try:
        browser = Browser(os.path.join(work, "profile"))
        try:
            # 1. Pictures.
            browser.open(base + "index.html?pictures", 640, 480)
            browser.wait_for("document.body.dataset.state === 'done'", "picture check")
            web_list = browser.evaluate("document.getElementById('pictures').textContent")
            native = subprocess.run([picture_hashes, os.path.join(dist, "data.pak")], capture_output=True, text=True)
            if native.returncode != 0:
                fail(f"picture_hashes: {native.stderr.strip()}")
            if web_list != native.stdout or not web_list.strip():
                failures.append("pictures differ from the native loader's:\n--- page\n" + web_list +
                                "--- native\n" + native.stdout)
            else:
                print(f"pictures: {len(web_list.splitlines())} decoded by the page equal the native loader's")

            # 2. Frames.
            for t in FRAME_TIMES:
                web_png = os.path.join(work, f"web-{t}.png")
                native_png = os.path.join(work, f"native-{t}.png")
                browser.open(base + f"index.html?frame={t}", 640, 480)
                browser.wait_for("document.body.dataset.state === 'done'", f"frame {t}")
                browser.screenshot(web_png)
                ms = browser.evaluate("window.showStats.msPerFrame")
                r = subprocess.run([capture, "--scale", "1", "--frame", str(t), native_png], cwd=dist,
                                   capture_output=True, text=True)
                if r.returncode != 0:
                    fail(f"capture --frame {t}: {r.stderr.strip()}")
                if image_info(web_png)[:2] != (640, 480):
                    failures.append(f"frame {t}: screenshot is {image_info(web_png)[:2]}, not 640x480")
                    continue
                n = differing_pixels(web_png, native_png)
                print(f"frame at {t:>5} s: {n} pixels differ ({ms:.2f} ms a frame in the page)", flush=True)
                if n != 0:
                    keep = os.path.join(os.getcwd(), f"web_check-frame-{t}")
                    shutil.copy(web_png, keep + "-web.png")
                    shutil.copy(native_png, keep + "-native.png")
                    failures.append(f"frame at {t} s differs from the native frame in {n} pixels ({keep}-*.png)")
        finally:
            browser.close()

        # 3. Real time, sound allowed without a gesture.
        browser = Browser(os.path.join(work, "profile-live"), ["--autoplay-policy=no-user-gesture-required"])
        try:
            browser.open(base + "index.html", 1280, 960)
            browser.wait_for("window.Module && Module._WebShowTime && document.body.dataset.state === 'running' &&"
                             " Module._WebShowTime() > 0.5", "the show's start")
            shots = []
            for i in range(5):
                path = os.path.join(work, f"live-{i}.png")
                browser.screenshot(path)
                shots.append((browser.evaluate("Module._WebShowTime()"), path))
                time.sleep(1)
            stats = browser.evaluate("window.showStats")
            clock = browser.evaluate("webAudio.lastSource")
            # Escape ends the show as on the desktop: the tape stop is scheduled on the audio
            # clock (the slides' end lies ahead of the fade's start) and the page says so.
            browser.call("Input.dispatchKeyEvent", type="keyDown", key="Escape", code="Escape",
                         windowsVirtualKeyCode=27)
            browser.wait_for("document.getElementById('notice').textContent === 'click to watch again'",
                             "the end after Escape")
            fade = browser.evaluate("webAudio.slideEnd")
        finally:
            browser.close()
        if clock != "audio":
            failures.append(f"real time: the show's clock runs on the {clock} clock, not the audio clock")
        if not fade > 0:
            failures.append("real time: Escape did not schedule the closing tape stop")
        times = [t for t, _ in shots]
        print(f"real time: show times {', '.join(f'{t:.2f}' for t in times)}; "
              f"{stats['msPerFrame']:.2f} ms a frame on average, {stats['maxMs']:.1f} ms at most over "
              f"{stats['frames']} frames; the page downloaded {stats['downloadedBytes']} bytes of show data")
        if not all(b > a for a, b in zip(times, times[1:])):
            failures.append(f"real time: the show's clock does not advance: {times}")
        for t, path in shots:
            w, h, colours = image_info(path)
            if colours < 16:
                failures.append(f"real time: the frame at {t:.2f} s is flat ({colours} colours)")
        for (t1, a), (t2, b) in zip(shots, shots[1:]):
            if differing_pixels(a, b) == 0:
                failures.append(f"real time: the frames at {t1:.2f} s and {t2:.2f} s are the same")
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print(f"web_check: FAIL: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
