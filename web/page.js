// The page's shared parts, loaded before the other scripts (index.html lists them in order),
// which use these names: the query's modes, the page's elements, its state and messages, and
// what the visitor sees around the show: the canvas placed by the programs' fitting rule,
// fullscreen, the gentle switch, the screen kept awake while playing, the links at the end.
//
// Query parameters:
//   ?frame=T     test mode: fixed-step clock (?fps=N, default 60), no sound; the frame shown
//                at show time T (negative: a loading frame, T seconds before the music) drawn
//                1:1 at the top-left corner with nothing else (?fit: placed and scaled as for
//                a visitor). body[data-state] becomes "done".
//   ?pictures    picture check: the pack's pictures as the show decodes them, one line each
//                ("path width height hash") in #pictures; body[data-state] becomes "done".
//   ?stats       real time: the frame time in the corner.
//   ?bench       the benchmark (bench.js).
'use strict';

const FRAME_W = 640, FRAME_H = 480;
const params = new URLSearchParams(location.search);
const testMode = params.has('frame');
const pictureMode = params.has('pictures');
const offline = testMode || pictureMode;  // no sound, no visitor
const canvas = document.getElementById('screen');
const context2d = canvas.getContext('2d', { alpha: false });
const stage = document.getElementById('stage');
const notice = document.getElementById('notice');
const progress = document.getElementById('progress');
const playButton = document.getElementById('play');
const gentleSwitch = document.getElementById('gentle');
const touchScreen = window.matchMedia('(pointer: coarse)').matches;
// controlShownAt: performance.now() when the start control appeared (the soundtrack is only
// asked for after it); downloadedBytes: the show's files, as transferred.
const stats = { frames: 0, totalMs: 0, maxMs: 0, msPerFrame: 0, downloadedBytes: 0, controlShownAt: -1 };
window.showStats = stats;
if (offline) document.body.classList.add('test');

function setState(state, detail) {
  document.body.dataset.state = state;
  if (detail !== undefined) document.body.dataset.detail = detail;
}
function currentState() { return document.body.dataset.state; }

function say(text) { notice.textContent = text; }
function sayProgress(text) { progress.textContent = text; }

// ---- Scaling: the programs' rule (FitFrame, compiled into the page) on the window in device
// pixels, so that a whole scale gives each show pixel a whole number of screen pixels at any
// device pixel ratio. The canvas is then sized and placed in CSS pixels of value/ratio.
// Portrait, before the start and at the end: the picture at the top, the facts below it.
// Layout keeps CSS positions in whole fractions of a pixel (1/64 in Chromium, 1/60 in Firefox);
// a canvas whose edge falls between device pixels is drawn shifted by a fraction of a pixel,
// which nearest sampling turns into uneven columns (measured at a ratio of 1.25: 267 device
// pixels is 213.6 CSS pixels, kept as 213.59375). So the edge goes to the nearest device
// pixel that both hold exactly: at most a few pixels off centre (every 5th at 1.25, 3rd at 1.5).
function exactPosition(device, ratio) {
  const exact = (v, units) => Math.abs(v * units / ratio - Math.round(v * units / ratio)) < 1e-6;
  for (let d = 0; d <= 16; ++d) {
    for (const v of [device - d, device + d]) if (v >= 0 && exact(v, 64) && exact(v, 60)) return v;
  }
  return device;
}

function fitCanvas() {
  if (testMode && !params.has('fit')) return;
  if (!window.Module || !Module._WebFitFrame) return;  // again once the program has loaded
  const ratio = window.devicePixelRatio || 1;
  const portrait = window.innerHeight > window.innerWidth;
  document.body.classList.toggle('portrait', portrait && !testMode);
  const outW = Math.round(window.innerWidth * ratio), outH = Math.round(window.innerHeight * ratio);
  const at = Module._WebFitFrame(outW, outH) >> 2;
  const [x, y, w, h] = Module.HEAP32.subarray(at, at + 4);
  const pictureAtTop = portrait && currentState() !== 'playing' && !testMode;
  const top = pictureAtTop ? 0 : exactPosition(y, ratio);
  const left = exactPosition(x, ratio);
  canvas.style.left = `${left / ratio}px`;
  canvas.style.top = `${top / ratio}px`;
  canvas.style.width = `${w / ratio}px`;
  canvas.style.height = `${h / ratio}px`;
  stage.style.height = pictureAtTop ? `${h / ratio}px` : '';
  document.body.style.setProperty('--picture-height', `${h / ratio}px`);
  canvas.style.visibility = 'visible';
  stats.fit = { x: left, y: top, width: w, height: h, ratio };
}
window.addEventListener('resize', fitCanvas);
// A change of the device pixel ratio alone (a window moved to another screen, browser zoom)
// fires no resize everywhere: listen for the ratio in force, then for the next.
(function watchRatio() {
  const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  query.addEventListener('change', () => { fitCanvas(); watchRatio(); }, { once: true });
})();

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
}
const fullscreenButton = document.getElementById('fullscreen');
fullscreenButton.addEventListener('click', (e) => { e.stopPropagation(); toggleFullscreen(); });
fullscreenButton.hidden = !document.fullscreenEnabled;

// ---- The gentle version: the program's softened flashes (WebSetGentle), asked for before the
// start and whenever the switch changes.
function applyGentle() {
  if (window.Module && typeof Module._WebSetGentle === 'function') Module._WebSetGentle(gentleSwitch.checked ? 1 : 0);
}
gentleSwitch.checked = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
gentleSwitch.addEventListener('change', applyGentle);

// ---- The screen kept awake while the show plays (where the browser offers it); the browser
// drops the lock when the page is hidden, so it is asked for again when it comes back.
let wakeLock = null;
function keepAwake() {
  if (!navigator.wakeLock || wakeLock) return;
  navigator.wakeLock.request('screen').then((lock) => {
    wakeLock = lock;
    lock.addEventListener('release', () => { wakeLock = null; });
  }).catch(() => {});
}
function releaseWakeLock() {
  if (wakeLock) wakeLock.release().catch(() => {});
  wakeLock = null;
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible' && currentState() === 'playing') keepAwake();
});

// ---- The end: replay, and the release's video and Linux archive where they are published:
// beside the page's folder, as the release lays them out, or in it.
function offerReleaseLinks() {
  const links = document.getElementById('links');
  if (links.dataset.offered) return;
  links.dataset.offered = '1';
  const offers = [[links.dataset.video, 'watch the video'], [links.dataset.archive, 'download the show for Linux']];
  for (const [file, text] of offers) {
    const found = ['../' + file, file].map((path) =>
      fetch(encodeURI(path), { method: 'HEAD' }).then((r) => (r.ok ? path : null), () => null));
    Promise.all(found).then((paths) => {
      const path = paths.find((p) => p);
      if (!path) return;
      const a = document.createElement('a');
      a.href = encodeURI(path);
      a.textContent = text;
      links.appendChild(a);
    });
  }
}
document.getElementById('replay').addEventListener('click', () => location.reload());
