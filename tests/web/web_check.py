#!/usr/bin/env python3
"""The web edition against the programs, in headless Chromium driven over its DevTools protocol.

  web_check.py DIST CAPTURE PICTURE_HASHES SOURCE_DIR

DIST is the built page (build-web/dist), CAPTURE the capture tool (its `--scale 1 --frame T`
is the native reference frame), PICTURE_HASHES the native picture list, SOURCE_DIR the source
tree, whose app/show_constants.h holds the event's facts the page must carry. Checks:
  1. every picture of the pack decodes in the page to the pixels the native loader gives, with
     the gzip copies blocked (the plain files' fallback);
  2. the page's test mode (?frame=T) shows, at each of several show times, exactly the
     native frame (screenshots compared pixel for pixel with ImageMagick);
  3. the page's head: title, description, Open Graph and Twitter tags, the JSON-LD Event with
     the facts, the preview image and the icons at their sizes;
  4. at device pixel ratios 1 to 3 and three window sizes the canvas covers the device pixels
     the programs' fitting rule gives, and at a whole scale every show pixel is a solid block;
  5. a visitor on a desktop: the facts, the flash warning and named controls in the
     accessibility tree before the start; Tab does not start the show, Enter does; a few seconds
     of changing frames on the audio clock with the facts hidden; Escape ends it with the tape
     stop and the facts come back; the bytes before the start control and in all within the
     budget;
  6. a visitor on a phone (touch, portrait, reduced motion asked for): "tap" on the control, the
     gentle switch on, the picture at the top with the facts below it, and a tap starts it;
  7. opened from a file, the page says how to serve it.
Prints the page's frame time and download sizes. Exit status 0 when all hold. With
WEB_SCREENSHOTS=FOLDER the page before the start, during and at the end, at 1920x1080 and on the
phone, are also written there (JPEG).
"""
import base64
import functools
import html.parser
import http.server
import json
import math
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
# The page's weight, as the README states it: transferred bytes (no compression by the server).
BUDGET_BEFORE_START = 1_200_000
BUDGET_WHOLE_PAGE = 2_200_000
# The show's two files, named by the build from the show's constants (CTest's environment).
PACK_NAME = os.environ["PACK_NAME"]
MUSIC_NAME = os.environ["MUSIC_NAME"]
RATIOS = [1, 1.25, 1.5, 2, 3]
WINDOWS = [(1920, 1080), (1366, 768), (390, 844)]


def fail(message):
    print(f"web_check: FAIL: {message}", flush=True)
    sys.exit(1)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class Isolated(Quiet):
    """Cross-origin isolation, under which the browser's clock (performance.now) counts in
    5 us steps instead of 100 us: for timing the page's frames."""

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


def serve(folder, isolated=False):
    handler = Isolated if isolated else Quiet
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=folder))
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

    def open(self, url, width, height, ratio=1, mobile=False):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                  mobile=mobile)
        self.call("Page.navigate", url=url)

    def key(self, key, code, vk):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=vk,
                      text="\r" if key == "Enter" and kind == "keyDown" else "")

    def accessible_nodes(self):
        """(role, name) of every node of the accessibility tree that assistive technology sees."""
        nodes = self.call("Accessibility.getFullAXTree")["nodes"]
        return [(n.get("role", {}).get("value", ""), n.get("name", {}).get("value", ""))
                for n in nodes if not n.get("ignored")]

    def wait_for(self, expression, what, failure_expected=False):
        deadline = time.time() + WAIT_LIMIT
        while time.time() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            state = self.evaluate("document.body && document.body.dataset.state")
            if state == "failed" and not failure_expected:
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


def event_facts(source_dir):
    """The event's facts from the show's constants, where the page must have taken them from."""
    with open(os.path.join(source_dir, "app", "show_constants.h")) as f:
        text = f.read()
    facts = dict(re.findall(r'constexpr const char\* (EVENT_[A-Z_]+|WINDOW_TITLE) = "([^"]*)";', text))
    m = re.search(r"EVENT_COMPETITIONS\[\d+\] = \{([^}]*)\}", text)
    if not m or "EVENT_NAME" not in facts:
        fail("app/show_constants.h: the event's facts are not where this test reads them")
    facts["COMPETITIONS"] = re.findall(r'"([^"]*)"', m.group(1))
    return facts


def fit_reference(out_w, out_h, frame_w=640, frame_h=480):
    """The fitting rule, written plainly: the largest whole scale k if it is at least 85% of the
    scale s of the largest fitting 4:3 rectangle, else that rectangle (rounded down)."""
    s = min(out_w / frame_w, out_h / frame_h)
    k = math.floor(s)
    if k >= 1 and k >= 0.85 * s:
        return k * frame_w, k * frame_h, k
    if out_w * frame_h <= out_h * frame_w:
        return out_w, out_w * frame_h // frame_w, None
    return out_h * frame_w // frame_h, out_h, None


class HeadReader(html.parser.HTMLParser):
    """The page's title, meta tags, icon links and JSON-LD, as a crawler reads them."""

    def __init__(self):
        super().__init__()
        self.title, self.meta, self.links, self.json_ld = "", {}, {}, []
        self._in = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "meta" and ("property" in a or "name" in a):
            self.meta[a.get("property") or a.get("name")] = a.get("content", "")
        elif tag == "link":
            self.links[a.get("rel")] = a.get("href")
        elif tag == "title" or (tag == "script" and a.get("type") == "application/ld+json"):
            self._in = tag
            if tag == "script":
                self.json_ld.append("")

    def handle_endtag(self, tag):
        self._in = None

    def handle_data(self, data):
        if self._in == "title":
            self.title += data
        elif self._in == "script":
            self.json_ld[-1] += data


def check_head(dist, facts, failures):
    reader = HeadReader()
    with open(os.path.join(dist, "index.html")) as f:
        reader.feed(f.read())
    name = f"{facts['EVENT_NAME']} {facts['EVENT_YEAR']}"
    if reader.title.strip() != facts["WINDOW_TITLE"]:
        failures.append(f"head: the title is {reader.title!r}, not {facts['WINDOW_TITLE']!r}")
    for key in ("description", "og:title", "og:description", "og:image", "og:type", "twitter:card",
                "twitter:title", "twitter:description", "twitter:image"):
        if not reader.meta.get(key):
            failures.append(f"head: no {key} meta tag")
    description = reader.meta.get("description", "")
    for fact in ("EVENT_NAME", "EVENT_YEAR", "EVENT_FIRST_DAY", "EVENT_LAST_DAY", "EVENT_MONTH", "EVENT_TOWN"):
        if facts[fact] not in description:
            failures.append(f"head: the description lacks {facts[fact]!r} ({fact})")
    if reader.meta.get("twitter:card") != "summary_large_image":
        failures.append("head: the Twitter card is not summary_large_image")
    event = {}
    if len(reader.json_ld) != 1:
        failures.append(f"head: {len(reader.json_ld)} JSON-LD scripts, not 1")
    else:
        try:
            event = json.loads(reader.json_ld[0])
        except ValueError as e:
            failures.append(f"head: the JSON-LD does not parse: {e}")
        start, end = event.get("startDate", ""), event.get("endDate", "")
        place = json.dumps(event.get("location", {}))
        if (event.get("@context") != "https://schema.org" or event.get("@type") != "Event" or
                event.get("name") != name or not event.get("description") or
                facts["EVENT_FIRST_DAY"] not in start or facts["EVENT_LAST_DAY"] not in end or
                not all(facts["EVENT_MONTH"] in d and facts["EVENT_YEAR"] in d for d in (start, end)) or
                facts["EVENT_TOWN"] not in place or facts["EVENT_REGION"] not in place or
                event.get("image") != reader.meta.get("og:image")):
            failures.append(f"head: the JSON-LD Event does not hold the facts: {event}")
    sizes = {reader.meta.get("og:image"): (1200, 630), reader.links.get("apple-touch-icon"): (180, 180)}
    for image, size in sizes.items():
        path = os.path.join(dist, image or "missing")
        if not os.path.isfile(path) or image_info(path)[:2] != size:
            failures.append(f"head: {image} is missing or not {size[0]}x{size[1]}")
    icon = os.path.join(dist, reader.links.get("icon") or "favicon.ico")
    ico = open(icon, "rb").read() if os.path.isfile(icon) else b""
    if not (ico[:4] == b"\0\0\1\0" and ico[6:8] == b"\x20\x20" and ico[22:30] == b"\x89PNG\r\n\x1a\n"):
        failures.append(f"head: {icon} is not an icon file holding a 32x32 PNG")
    print(f"head: title, {len(reader.meta)} meta tags, the JSON-LD Event ({event.get('startDate')!r} to "
          f"{event.get('endDate')!r}), preview and icons checked", flush=True)


def check_fit(browser, base, work, failures):
    """The canvas's device-pixel box at each ratio and window size, against the rule; at a whole
    scale, the screenshot's picture reduced to 640x480 and enlarged again is itself."""
    rows = []
    for ratio in RATIOS:
        for width, height in WINDOWS:
            browser.open(base + "index.html?frame=2&fit", width, height, ratio)
            browser.wait_for("document.body.dataset.state === 'done'", f"fitted frame at {ratio}x {width}x{height}")
            r = browser.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                                 " return [r.left, r.top, r.width, r.height]; })()")
            left, top, w, h = (v * ratio for v in r)
            out_w, out_h = round(width * ratio), round(height * ratio)
            want_w, want_h, k = fit_reference(out_w, out_h)
            got = (round(w), round(h))
            # Positions in CSS pixels are kept to 1/64 of a pixel by the layout, and painted at
            # the nearest device pixel.
            ok = got == (want_w, want_h) and all(abs(v - round(v)) < ratio / 64 for v in (left, top, w, h))
            blocks = ""
            if ok and k:
                shot = os.path.join(work, "fit.png")
                browser.screenshot(shot)
                crop = os.path.join(work, "fit-crop.png")
                again = os.path.join(work, "fit-again.png")
                geometry = f"{want_w}x{want_h}+{round(left)}+{round(top)}"
                subprocess.run(["convert", shot, "-crop", geometry, "+repage", crop], check=True)
                subprocess.run(["convert", crop, "-sample", "640x480!", "-sample", f"{want_w}x{want_h}!", again],
                               check=True)
                n = differing_pixels(crop, again)
                blocks = f", {k}x{k} blocks: {n} pixels off"
                ok = n == 0
            rows.append(f"  {ratio:>4} x {width}x{height} -> device {out_w}x{out_h}: canvas {got[0]}x{got[1]} at "
                        f"({left:.2f}, {top:.2f}), rule {want_w}x{want_h}{blocks}{'' if ok else '  FAIL'}")
            if not ok:
                failures.append(f"fit: at ratio {ratio} and {width}x{height} the canvas is {got} at ({left}, {top}),"
                                f" the rule gives {(want_w, want_h)}{blocks}")
    print("fit (device pixels):\n" + "\n".join(rows), flush=True)


def accessible_text(nodes):
    return "\n".join(f"{role}: {name}" for role, name in nodes if name)


def check_facts_shown(nodes, facts, when, failures):
    headings = [name for role, name in nodes if role == "heading"]
    text = accessible_text(nodes)
    wanted = {
        "the name": any(facts["EVENT_NAME"] in h and facts["EVENT_YEAR"] in h for h in headings),
        "the dates": any(all(facts[k] in h for k in ("EVENT_FIRST_DAY", "EVENT_LAST_DAY", "EVENT_MONTH", "EVENT_YEAR"))
                         for h in headings),
        "the place": any(facts["EVENT_TOWN"] in h and facts["EVENT_REGION"] in h for h in headings),
        "the edition": facts["EVENT_EDITION"] in text,
        "the competitions": all(c in text for c in facts["COMPETITIONS"]),
        "the labelled picture": any(role in ("img", "image") and facts["EVENT_NAME"] in name for role, name in nodes),
    }
    for what, present in wanted.items():
        if not present:
            failures.append(f"accessibility tree {when}: {what} missing:\n{text}")


def save_screenshot(browser, folder, name, work, scale=None):
    if not folder:
        return
    shot = os.path.join(work, "shot.png")
    browser.screenshot(shot)
    args = ["convert", shot] + (["-resize", scale] if scale else []) + ["-quality", "85", os.path.join(folder, name)]
    subprocess.run(args, check=True)


def button_centre(browser, selector):
    return browser.evaluate(f"(() => {{ const r = document.querySelector('{selector}').getBoundingClientRect();"
                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")


def main():
    if len(sys.argv) != 5:
        fail("usage: web_check.py DIST CAPTURE PICTURE_HASHES SOURCE_DIR")
    dist, capture, picture_hashes, source_dir = (os.path.abspath(a) for a in sys.argv[1:])
    facts = event_facts(source_dir)
    shots_dir = os.environ.get("WEB_SCREENSHOTS")
    work = tempfile.mkdtemp(prefix="web_check-")
    server, base = serve(dist)
    failures = []
    try:
        check_head(dist, facts, failures)
        browser = Browser(os.path.join(work, "profile"))
        try:
            # 1. Pictures, from the plain files: the gzip copies are blocked.
            browser.call("Network.enable")
            browser.call("Network.setBlockedURLs", urls=["*.gz"])
            browser.open(base + "index.html?pictures", 640, 480)
            browser.wait_for("document.body.dataset.state === 'done'", "picture check")
            web_list = browser.evaluate("document.getElementById('pictures').textContent")
            native = subprocess.run([picture_hashes, os.path.join(dist, PACK_NAME)], capture_output=True, text=True)
            if native.returncode != 0:
                fail(f"picture_hashes: {native.stderr.strip()}")
            browser.call("Network.setBlockedURLs", urls=[])
            browser.call("Network.disable")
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
            # 4. Crisp at every device pixel ratio.
            check_fit(browser, base, work, failures)
        finally:
            browser.close()

        # 5. A visitor at 1920x1080: sound needs the visitor's key press.
        browser = Browser(os.path.join(work, "profile-live"))
        try:
            browser.call("Accessibility.enable")
            browser.open(base + "index.html", 1920, 1080)
            browser.wait_for("document.body.dataset.state === 'ready'", "the start control")
            nodes = browser.accessible_nodes()
            check_facts_shown(nodes, facts, "before the start", failures)
            if not any(role == "button" and name == "play with sound" for role, name in nodes):
                failures.append("before the start: no button named 'play with sound'")
            if not any("flashing lights" in name for _, name in nodes):
                failures.append("before the start: no flash warning in the accessibility tree")
            if not any(role == "checkbox" and "gentle" in name for role, name in nodes):
                failures.append("before the start: no 'gentle' switch in the accessibility tree")
            if browser.evaluate("document.getElementById('gentle').checked"):
                failures.append("the gentle switch is on without prefers-reduced-motion")
            save_screenshot(browser, shots_dir, "web-start-1920x1080.jpg", work)
            # Tab reaches the controls without starting; Enter then starts (on the play button or
            # wherever the focus is not another button).
            browser.key("Tab", "Tab", 9)
            after_tab = browser.evaluate("[document.body.dataset.state, document.activeElement.id]")
            if after_tab[0] != "ready" or not after_tab[1]:
                failures.append(f"Tab: the state is {after_tab[0]!r} with the focus on {after_tab[1]!r}, not"
                                " 'ready' with the focus on a control")
            browser.wait_for("webAudio.buffer !== null", "the soundtrack")
            if browser.evaluate("document.body.dataset.state") != "ready":
                failures.append("the show started before Enter")
            browser.key("Enter", "Enter", 13)
            browser.wait_for("document.body.dataset.state === 'playing' && Module._WebShowTime() > 0.5",
                             "the show's start after Enter")
            if browser.evaluate("getComputedStyle(document.getElementById('front')).display") != "none":
                failures.append("while playing: the facts are still shown")
            shots = []
            for i in range(5):
                path = os.path.join(work, f"live-{i}.png")
                browser.screenshot(path)
                shots.append((browser.evaluate("Module._WebShowTime()"), path))
                time.sleep(1)  # spaced frames to compare, not a wait for the page
            if shots_dir:
                browser.wait_for("Module._WebShowTime() > 12.5", "the show at 12.5 s")
                save_screenshot(browser, shots_dir, "web-playing-1920x1080.jpg", work)
            stats = browser.evaluate("window.showStats")
            clock = browser.evaluate("webAudio.lastSource")
            # Escape ends the show as on the desktop: the tape stop is scheduled on the audio
            # clock (the slides' end lies ahead of the fade's start) and the facts come back.
            browser.key("Escape", "Escape", 27)
            browser.wait_for("document.body.dataset.state === 'ended'", "the end after Escape")
            fade = browser.evaluate("webAudio.slideEnd")
            nodes = browser.accessible_nodes()
            check_facts_shown(nodes, facts, "at the end", failures)
            if not any(role == "button" and name == "watch again" for role, name in nodes):
                failures.append("at the end: no button named 'watch again'")
            save_screenshot(browser, shots_dir, "web-end-1920x1080.jpg", work)
            # The weight: every request of the page with its transferred bytes (Resource Timing:
            # headers and body as they came over the wire), split at the start control's moment.
            timing = browser.evaluate(
                "performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
                ".map(e => [decodeURIComponent(e.name.split('/').pop()), e.startTime, e.responseEnd, e.transferSize])")
            shown_at = stats["controlShownAt"]
            before = sum(size for _, _, end, size in timing if end <= shown_at)
            late = [name for name, start, _, _ in timing if start < shown_at and name == MUSIC_NAME]
            whole = sum(size for _, _, _, size in timing)
        finally:
            browser.close()
        print(f"weight: {before} bytes before the start control (budget {BUDGET_BEFORE_START}), {whole} bytes"
              f" in all (budget {BUDGET_WHOLE_PAGE}):\n" +
              "\n".join(f"  {name or 'index.html'}: {size} bytes, done at {end:.0f} ms"
                        for name, _, end, size in timing) + f"\n  start control at {shown_at:.0f} ms", flush=True)
        if before > BUDGET_BEFORE_START or whole > BUDGET_WHOLE_PAGE or before == 0:
            failures.append(f"weight: {before} bytes before the start control, {whole} in all: over the budget")
        if late:
            failures.append("weight: the soundtrack was asked for before the start control appeared")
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

        # 6. A phone: touch, portrait at 390x844 and a device pixel ratio of 3, reduced motion.
        browser = Browser(os.path.join(work, "profile-phone"))
        try:
            browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            browser.call("Emulation.setEmulatedMedia", features=[{"name": "prefers-reduced-motion", "value": "reduce"}])
            browser.open(base + "index.html", 390, 844, 3, mobile=True)
            browser.wait_for("document.body.dataset.state === 'ready'", "the start control on the phone")
            look = browser.evaluate(
                "(() => { const box = (id) => document.getElementById(id).getBoundingClientRect();"
                " return { play: document.getElementById('play').textContent,"
                " gentle: document.getElementById('gentle').checked,"
                " canvas: [box('screen').top, box('screen').width, box('screen').bottom], front: box('facts').top,"
                " hint: getComputedStyle(document.getElementById('hint')).display,"
                " fullscreen: document.getElementById('fullscreen').hidden ? -1 :"
                "   Number(getComputedStyle(document.getElementById('fullscreen')).opacity) }; })()")
            if "tap" not in look["play"]:
                failures.append(f"phone: the start control says {look['play']!r}, without 'tap'")
            if not look["gentle"]:
                failures.append("phone: the gentle switch is off under prefers-reduced-motion")
            top, width, bottom = look["canvas"]
            if top != 0 or abs(width - 390) > 0.5 or look["front"] < bottom or look["hint"] == "none":
                failures.append(f"phone: not the portrait layout (picture at the top, full width, facts and hint "
                                f"below): {look}")
            if look["fullscreen"] < 0.5:
                failures.append(f"phone: the fullscreen control is faded to {look['fullscreen']}")
            save_screenshot(browser, shots_dir, "web-start-phone.jpg", work, "390x844")
            browser.wait_for("webAudio.buffer !== null", "the soundtrack on the phone")
            # The switch reaches the program at the start: its calls are recorded on the way.
            browser.evaluate("window.gentleCalls = []; if (Module._WebSetGentle) { const set = Module._WebSetGentle;"
                             " Module._WebSetGentle = (on) => { gentleCalls.push(on); set(on); }; }")
            x, y = button_centre(browser, "#play")
            browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
            browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            browser.wait_for("document.body.dataset.state === 'playing' && Module._WebShowTime() > 0.5",
                             "the show's start after a tap")
            gentle_calls = browser.evaluate("gentleCalls")
            if gentle_calls[-1:] != [1]:
                failures.append(f"phone: the program was not asked for the gentle frames at the start ({gentle_calls})")
            # Playing, the picture is whole in the middle of the screen, the facts gone.
            playing = os.path.join(work, "phone-playing.png")
            browser.screenshot(playing)
            colours = image_info(playing)[2]
            box = browser.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                                   " return [r.top, r.bottom, innerHeight]; })()")
            if colours < 16 or not 0 < box[0] < box[1] < box[2]:
                failures.append(f"phone: while playing the picture is not shown whole in the middle ({colours} colours,"
                                f" top, bottom, height: {box})")
            if shots_dir:
                browser.wait_for("Module._WebShowTime() > 12.5", "the show at 12.5 s on the phone")
                save_screenshot(browser, shots_dir, "web-playing-phone.jpg", work, "390x844")
                browser.key("Escape", "Escape", 27)
                browser.wait_for("document.body.dataset.state === 'ended'", "the end on the phone")
                save_screenshot(browser, shots_dir, "web-end-phone.jpg", work, "390x844")
            print(f"phone: {look}", flush=True)

            # 7. Opened from a file.
            browser.open("file://" + os.path.join(dist, "index.html"), 640, 480)
            browser.wait_for("document.body.dataset.state === 'failed'", "the page opened from a file", True)
            said = browser.evaluate("document.getElementById('progress').textContent")
            if "scripts/run-web.sh" not in said or "static web host" not in said:
                failures.append(f"from a file the page says {said!r}")
        finally:
            browser.close()
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print(f"web_check: FAIL: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
