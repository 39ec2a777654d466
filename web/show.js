// The page around the show: fetches the pack (a gzip copy where the browser can decode it)
// and then the soundtrack, both with progress, decodes the pack's pictures with the browser,
// runs the show's start-up and then one show frame per animation frame, places the 640x480
// canvas by the programs' fitting rule in device pixels, and plays the soundtrack through Web
// Audio as the show asks. The event's facts are the page's own text (filled in at build time);
// they and the start control stand over the loading picture until the visitor starts the show,
// and come back at its end.
//
// body[data-state]: loading -> ready (the start control is shown) -> waiting (started, the
// soundtrack still loading) -> playing -> ended; "failed" with body[data-detail] on an error.
//
// Query parameters:
//   ?frame=T     test mode: fixed-step clock (?fps=N, default 60), no sound; the frame shown
//                at show time T (negative: a loading frame, T seconds before the music) drawn
//                1:1 at the top-left corner with nothing else (?fit: placed and scaled as for
//                a visitor). body[data-state] becomes "done".
//   ?pictures    picture check: the pack's pictures as the show decodes them, one line each
//                ("path width height hash") in #pictures; body[data-state] becomes "done".
//   ?stats       real time: the frame time in the corner.
'use strict';

// The show's two files, named in index.html by the build from the show's constants.
const MUSIC_NAME = document.body.dataset.music;
const PACK_NAME = document.body.dataset.pack;
const FRAME_W = 640, FRAME_H = 480;
const VK_ESCAPE = 0x1b;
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

// ---- Sound. The graph: looping buffer source -> channel gain -> master gain -> output.
// Calls come from the show (bass_web.cpp); "later" is the schedule offset that the player's
// waits add to, so its closing fade is laid out on the audio clock without blocking.
const webAudio = {
  ctx: null, buffer: null, failed: false, source: null, channel: null, master: null,
  later: 0, slideEnd: 0, rate: 1, volume: 1, startSec: 0, clockOffset: 0, lastClock: 0, lastSource: '',

  create() {
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    this.ctx = new AudioContextClass({ latencyHint: 'interactive' });
    this.master = this.ctx.createGain();
    this.master.connect(this.ctx.destination);
  },
  now() { return this.ctx ? this.ctx.currentTime + this.later : this.later; },
  running() { return this.ctx !== null && this.ctx.state === 'running'; },
  trackSeconds(path) {
    if (path !== MUSIC_NAME || this.failed) return -1;
    return this.buffer ? this.buffer.duration : 0;
  },
  // Microseconds: what the output plays now on the audio clock, or the page's clock without
  // sound. A change of source continues from the last value rather than jumping.
  clock() {
    let seconds, source;
    if (this.running()) {
      const ts = this.ctx.getOutputTimestamp ? this.ctx.getOutputTimestamp() : null;
      if (ts && ts.contextTime > 0) {
        seconds = ts.contextTime + Math.max(0, performance.now() - ts.performanceTime) / 1000;
      } else {
        seconds = this.ctx.currentTime;
      }
      source = 'audio';
    } else {
      seconds = performance.now() / 1000;
      source = 'page';
    }
    if (source !== this.lastSource) {
      this.clockOffset = this.lastClock - seconds * 1e6;
      this.lastSource = source;
    }
    this.lastClock = seconds * 1e6 + this.clockOffset;
    return this.lastClock;
  },
  startedAt() { return this.startSec * 1e6 + this.clockOffset; },
  play(restart) {
    if (!this.ctx || !this.buffer) return;
    if (this.source && !restart) return;
    if (this.source) this.source.stop();
    this.channel = this.ctx.createGain();
    this.channel.connect(this.master);
    this.source = this.ctx.createBufferSource();
    this.source.buffer = this.buffer;
    this.source.loop = true;
    this.source.connect(this.channel);
    // A moment ahead, so the first sample is not late; the show's clock starts there.
    this.startSec = this.ctx.currentTime + 0.03;
    this.source.start(this.startSec);
  },
  stop() {
    if (this.source) this.source.stop(this.now());
  },
  masterVolume(v) {
    if (v === this.volume || !this.ctx) { this.volume = v; return; }
    const t = this.now();
    this.master.gain.cancelScheduledValues(t);
    this.master.gain.setValueAtTime(this.volume, t);
    this.master.gain.linearRampToValueAtTime(v, t + 0.006);
    this.volume = v;
  },
  slide(rate, gain, stopAtEnd, seconds) {
    const t = this.now();
    this.slideEnd = Math.max(this.slideEnd, t + seconds);
    if (!this.source) return;
    if (rate >= 0) {
      this.source.playbackRate.setValueAtTime(this.rate, t);
      this.source.playbackRate.linearRampToValueAtTime(rate, t + seconds);
      this.rate = rate;
    }
    if (gain >= 0) {
      this.channel.gain.setValueAtTime(this.channel.gain.value, t);
      this.channel.gain.linearRampToValueAtTime(gain, t + seconds);
    }
    if (stopAtEnd) this.source.stop(t + seconds);
  },
  sliding() { return this.now() < this.slideEnd ? 3 : 0; },
  wait(seconds) { this.later += seconds; },
  close() {
    if (this.source) this.source.stop(this.now());
    this.source = null;
    this.later = 0;
  },
};

// ---- Pictures. The browser decodes each PNG of the pack; the show's loader asks for them by
// their bytes (picture_png_web.cpp). Only 8-bit grey or RGB without transparency is taken,
// where the browser's pixels are exact.
const pictures = [];
const pictureErrors = [];

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

function pngProblem(bytes) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (bytes.length < 33 || signature.some((v, i) => bytes[i] !== v)) return 'not a PNG file (wrong signature)';
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const depth = bytes[24], colourType = bytes[25];
  if (depth !== 8 || (colourType !== 0 && colourType !== 2))
    return `PNG of bit depth ${depth}, colour type ${colourType}: the web edition reads 8-bit grey and RGB only`;
  for (let p = 8; p + 8 <= bytes.length;) {
    const length = view.getUint32(p);
    const type = String.fromCharCode(bytes[p + 4], bytes[p + 5], bytes[p + 6], bytes[p + 7]);
    if (type === 'tRNS') return 'PNG with transparency: the web edition reads opaque pictures only';
    p += 12 + length;
  }
  return null;
}

async function decodePicture(bytes) {
  const problem = pngProblem(bytes);
  if (problem) { pictureErrors.push({ bytes, problem }); return; }
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                         { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const scratch = document.createElement('canvas');
  scratch.width = bitmap.width;
  scratch.height = bitmap.height;
  const c = scratch.getContext('2d', { willReadFrequently: true });
  c.drawImage(bitmap, 0, 0);
  const rgba = c.getImageData(0, 0, bitmap.width, bitmap.height).data;
  pictures.push({ bytes, width: bitmap.width, height: bitmap.height, rgba });
  bitmap.close();
}

window.Module = {
  webAudio,
  findPicture(bytes) {
    for (let i = 0; i < pictures.length; ++i)
      if (sameBytes(pictures[i].bytes, bytes)) return { index: i, width: pictures[i].width, height: pictures[i].height };
    return null;
  },
  copyPicture(index, out) {
    const { rgba, width, height } = pictures[index];
    const words = Module.HEAPU32;
    const base = out >> 2;
    for (let i = 0, n = width * height; i < n; ++i)
      words[base + i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];  // 0x00RRGGBB
  },
  pictureError(bytes) {
    const e = pictureErrors.find((x) => sameBytes(x.bytes, bytes));
    return e ? e.problem : 'picture not decoded by the page';
  },
  // The show leaves the loading picture once the visitor has started it and the soundtrack
  // is decoded and playing: picture and sound start together, never one without the other.
  readyToStart() { return started && webAudio.buffer !== null && webAudio.running(); },
  onFrame(pointer, width, height) {
    context2d.putImageData(new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, width * height * 4),
                                         width, height), 0, 0);
  },
  onShowMessage(caption, text) { say(`${caption}: ${text}`); },
  onExit(status) {
    if (status !== 0) setState('failed', `exit status ${status}`);
  },
  onEnded() {
    releaseWakeLock();
    setTimeout(() => {  // after the tape stop
      context2d.fillStyle = '#000';
      context2d.fillRect(0, 0, FRAME_W, FRAME_H);
      sayProgress('');
      setState('ended');
      fitCanvas();
      offerReleaseLinks();
    }, 600);
  },
  // The program's code through fetchCompressed; emscripten then goes on as with its own fetch.
  instantiateWasm(imports, receive) {
    fetchCompressed('intro.wasm', loadProgress('intro.wasm'))
      .then((bytes) => WebAssembly.instantiate(bytes, imports))
      .then((result) => receive(result.instance, result.module))
      .catch(fail);
    return {};
  },
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};

let started = false;

function kilobytes(n) { return `${Math.round(n / 1000)} kB`; }

// The body of a response read as it arrives, with onProgress(bytes so far, total or 0).
async function readWithProgress(response, onProgress) {
  const total = Number(response.headers.get('Content-Length')) || 0;
  if (!response.body || !response.body.getReader) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    onProgress(bytes.length, total);
    return bytes;
  }
  const reader = response.body.getReader();
  const parts = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    length += value.length;
    onProgress(length, total);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const part of parts) { bytes.set(part, at); at += part.length; }
  return bytes;
}

async function fetchBytes(name, onProgress = () => {}) {
  const response = await fetch(encodeURI(name));
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const bytes = await readWithProgress(response, onProgress);
  stats.downloadedBytes += bytes.length;
  return bytes;
}

// The pack and the program: their gzip copies (static hosts rarely compress binary files; the
// pack's text mesh and the program shrink to a third), decoded by the browser's
// DecompressionStream, or the plain files where that is missing or a copy cannot be had. A
// host that sends a copy with Content-Encoding: gzip has the browser decode it already: the
// bytes then lack the gzip signature and are the file itself.
async function fetchCompressed(name, onProgress) {
  if (typeof DecompressionStream === 'function') {
    try {
      const bytes = await fetchBytes(name + '.gz', onProgress);
      if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (e) {
      console.warn(`${name}.gz: ${e.message || e}; fetching ${name}`);
    }
  }
  return fetchBytes(name, onProgress);
}

// What the start control waits for, with one progress figure over all of it.
const loads = {};
function loadProgress(name) {
  return (bytes, total) => {
    loads[name] = { bytes, total };
    let have = 0, want = 0;
    for (const { bytes: b, total: t } of Object.values(loads)) { have += b; want += t || b; }
    if (currentState() === 'loading') sayProgress(`loading the show ${Math.floor(100 * have / Math.max(want, 1))}%`);
  };
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = src;
    s.onload = resolve;
    s.onerror = () => reject(new Error(`${src} did not load`));
    document.body.appendChild(s);
  });
}

function runtimeReady() {
  return new Promise((resolve) => { Module.onRuntimeInitialized = resolve; });
}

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

// ---- The start. Enter, Space, a click or a tap on the control or the picture start the show;
// Tab and the other keys only move between and use the controls.
function soundtrackProgressText() {
  if (webAudio.failed) return 'the soundtrack cannot be played';
  if (webAudio.buffer) return '';
  const { bytes, total } = soundtrackLoaded;
  if (!bytes) return 'loading the soundtrack';
  return total ? `soundtrack ${Math.floor(100 * bytes / total)}%` : `soundtrack ${kilobytes(bytes)}`;
}
const soundtrackLoaded = { bytes: 0, total: 0 };

function showProgress() {
  const sound = soundtrackProgressText();
  if (currentState() === 'waiting') sayProgress(`starting once the soundtrack has loaded: ${sound}`);
  else if (currentState() === 'ready') sayProgress(sound);
}

function start() {
  if (currentState() === 'ended') { location.reload(); return; }
  if (currentState() !== 'ready') return;
  started = true;
  applyGentle();
  if (webAudio.ctx && webAudio.ctx.state !== 'running') webAudio.ctx.resume();
  setState('waiting');
  showProgress();
}

function showStartControl() {
  playButton.textContent = touchScreen ? 'tap to play with sound' : 'play with sound';
  playButton.hidden = false;
  stats.controlShownAt = performance.now();
  setState('ready');
  showProgress();
}

playButton.addEventListener('click', start);
stage.addEventListener('click', () => { if (!offline) start(); });

// ---- Keys: as on the desktop. F11 and Alt+Enter switch fullscreen; while the show plays
// every other key reaches the show as a key-down with its virtual key (Escape ends it).
function virtualKey(e) {
  if (e.key === 'Escape') return VK_ESCAPE;
  if (e.key === 'Enter') return 0x0d;
  if (e.key === ' ') return 0x20;
  if (e.key.length === 1) return e.key.toUpperCase().charCodeAt(0) & 0xff;
  return 0;
}

// Enter and Space belong to a focused link or other button (fullscreen, watch again), and
// Space to the gentle switch; anywhere else they start the show.
function keyStarts(e) {
  if (e.key !== 'Enter' && e.key !== ' ') return false;
  const focus = document.activeElement;
  if (focus && focus !== playButton && (focus.tagName === 'BUTTON' || focus.tagName === 'A')) return false;
  if (focus === gentleSwitch && e.key === ' ') return false;
  return true;
}

window.addEventListener('keydown', (e) => {
  if (offline) return;
  if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
    e.preventDefault();
    toggleFullscreen();
    return;
  }
  if (currentState() === 'playing') {
    const vk = virtualKey(e);
    if (vk) Module._WebPostKey(vk, 1, e.repeat ? 1 : 0);
    return;
  }
  if (keyStarts(e) && !e.repeat) {
    e.preventDefault();
    start();
  }
});
window.addEventListener('keyup', (e) => {
  if (offline || currentState() !== 'playing') return;
  const vk = virtualKey(e);
  if (vk) Module._WebPostKey(vk, 0, 0);
});

// ---- The run.
function frameLoop() {
  const t0 = performance.now();
  const more = Module._WebFrame(0);
  const ms = performance.now() - t0;
  stats.frames += 1;
  stats.totalMs += ms;
  stats.maxMs = Math.max(stats.maxMs, ms);
  stats.msPerFrame = stats.totalMs / stats.frames;
  if (params.has('stats')) say(`${stats.msPerFrame.toFixed(2)} ms a frame (max ${stats.maxMs.toFixed(1)})`);
  if (currentState() === 'waiting' && Module.readyToStart()) {
    setState('playing');
    sayProgress('');
    window.scrollTo(0, 0);
    fitCanvas();
    keepAwake();
  }
  if (more) requestAnimationFrame(frameLoop);
}

function testLoop() {
  const t0 = performance.now();
  const more = Module._WebFrame(40);
  stats.totalMs += performance.now() - t0;
  stats.frames = Module._WebFramesShown();
  if (more) { setTimeout(testLoop, 0); return; }
  const shown = Module._WebShowTime();
  const pointer = Module._WebScreenRgba();
  Module.onFrame(pointer, FRAME_W, FRAME_H);
  stats.msPerFrame = stats.totalMs / Math.max(1, stats.frames);
  setState('done', `time ${shown}`);
}

// The soundtrack, asked for once the start control is up: it is the largest file, and on a
// slow line the control (and the facts behind the loading) come first.
function loadSoundtrack() {
  fetchBytes(MUSIC_NAME, (bytes, total) => {
    soundtrackLoaded.bytes = bytes;
    soundtrackLoaded.total = total;
    showProgress();
  }).then((bytes) => {
    sayProgress(currentState() === 'waiting' ? 'decoding the soundtrack' : '');
    return webAudio.ctx.decodeAudioData(bytes.buffer);
  }).then((buffer) => {
    webAudio.buffer = buffer;
    showProgress();
  }).catch((e) => {
    webAudio.failed = true;
    sayProgress(`the soundtrack cannot be played: ${e.message || e}`);
  });
}

async function main() {
  setState('loading');
  if (location.protocol === 'file:') {
    throw new Error('This page has to be served over HTTP to play: run scripts/run-web.sh in the project, ' +
                    'or put this folder on any static web host and open its address.');
  }
  if (!offline) webAudio.create();
  const [pack] = await Promise.all([fetchCompressed(PACK_NAME, loadProgress(PACK_NAME)),
                                    loadScript('intro.js').then(runtimeReady)]);
  fitCanvas();
  Module.FS.writeFile('/' + PACK_NAME, pack);
  Module.FS.chdir('/');
  if (Module._WebUnpackPack() < 0) throw new Error(`${PACK_NAME} cannot be unpacked`);
  for (const name of Module.FS.readdir('data'))
    if (/\.png$/i.test(name)) await decodePicture(Module.FS.readFile('data/' + name));
  if (pictureMode) {
    const list = document.getElementById('pictures');
    list.textContent = Module.UTF8ToString(Module._WebPictureHashes());
    list.hidden = false;
    stage.hidden = true;
  }
  Module._WebForgetPack();
  if (pictureMode) { setState('done'); return; }

  if (testMode) {
    const fps = Number(params.get('fps') || 60);
    Module._WebSetPresenting(0);  // only the asked-for frame reaches the canvas
    Module._WebStartUp(fps, Number(params.get('frame')));
    testLoop();
    return;
  }
  Module._WebStartUp(0, 0);
  showStartControl();
  loadSoundtrack();
  requestAnimationFrame(frameLoop);
}

function fail(e) {
  console.error(e);
  sayProgress(String(e.message || e));
  setState('failed', String(e.message || e));
}

main().catch(fail);
