// The page around the show: fetches the pack and the soundtrack, decodes the pack's pictures
// with the browser, runs the show's start-up and then one show frame per animation frame,
// scales the 640x480 canvas, and plays the soundtrack through Web Audio as the show asks.
//
// Query parameters:
//   ?frame=T     test mode: fixed-step clock (?fps=N, default 60), no sound; the frame shown
//                at show time T (negative: a loading frame, T seconds before the music) drawn
//                1:1 at the top-left corner with nothing else. body[data-state] becomes "done".
//   ?pictures    picture check: the pack's pictures as the show decodes them, one line each
//                ("path width height hash") in #pictures; body[data-state] becomes "done".
//   ?stats       real time: the frame time in the corner.
'use strict';

const MUSIC_NAME = 'dralvenk - quenthrix.mp3';
const PACK_NAME = 'data.pak';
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
const stats = { frames: 0, totalMs: 0, maxMs: 0, msPerFrame: 0, downloadedBytes: 0 };
window.showStats = stats;
if (offline) document.body.classList.add('test');

function setState(state, detail) {
  document.body.dataset.state = state;
  if (detail !== undefined) document.body.dataset.detail = detail;
}

function say(text) { notice.textContent = text; }

// ---- Scaling: the largest whole multiple of 640x480 that fits, if it fills at least 85% of
// the largest fitting 4:3 rectangle; otherwise that rectangle. Nearest sampling (CSS).
function fitCanvas() {
  if (offline) return;
  const w = window.innerWidth, h = window.innerHeight;
  const fit = Math.min(w / FRAME_W, h / FRAME_H);
  const whole = Math.floor(fit);
  const scale = whole >= 1 && whole / fit >= 0.85 ? whole : fit;
  canvas.style.width = Math.floor(FRAME_W * scale) + 'px';
  canvas.style.height = Math.floor(FRAME_H * scale) + 'px';
}
window.addEventListener('resize', fitCanvas);
fitCanvas();

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
}
document.getElementById('fullscreen').addEventListener('click', (e) => { e.stopPropagation(); toggleFullscreen(); });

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
  readyToStart() { return webAudio.buffer !== null && webAudio.running(); },
  onFrame(pointer, width, height) {
    context2d.putImageData(new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, width * height * 4),
                                         width, height), 0, 0);
  },
  onShowMessage(caption, text) { say(`${caption}: ${text}`); },
  onExit(status) {
    if (status !== 0) setState('failed', `exit status ${status}`);
  },
  onEnded() {
    stage.classList.remove('playing');
    setTimeout(() => {
      context2d.fillStyle = '#000';
      context2d.fillRect(0, 0, FRAME_W, FRAME_H);
      say('click to watch again');
      ended = true;
    }, 600);  // after the tape stop
  },
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};

let ended = false;
let started = false;

async function fetchBytes(name) {
  const response = await fetch(encodeURI(name));
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  stats.downloadedBytes += bytes.length;
  return bytes;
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

// ---- Keys: as on the desktop. F11 and Alt+Enter switch fullscreen; every other key reaches
// the show as a key-down with its virtual key (Escape ends the show). The first key or
// click starts the show (browsers allow sound only after one).
function virtualKey(e) {
  if (e.key === 'Escape') return VK_ESCAPE;
  if (e.key === 'Enter') return 0x0d;
  if (e.key === ' ') return 0x20;
  if (e.key.length === 1) return e.key.toUpperCase().charCodeAt(0) & 0xff;
  return 0;
}

function gesture() {
  if (ended) { location.reload(); return; }
  started = true;
  if (webAudio.ctx && webAudio.ctx.state !== 'running') webAudio.ctx.resume();
  if (!webAudio.buffer) say('loading the soundtrack');
}

window.addEventListener('keydown', (e) => {
  if (offline) return;
  if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
    e.preventDefault();
    toggleFullscreen();
    return;
  }
  if (!started || ended) { gesture(); return; }
  const vk = virtualKey(e);
  if (vk) Module._WebPostKey(vk, 1, e.repeat ? 1 : 0);
});
window.addEventListener('keyup', (e) => {
  if (offline || !started) return;
  const vk = virtualKey(e);
  if (vk) Module._WebPostKey(vk, 0, 0);
});
stage.addEventListener('click', () => { if (!offline && (!started || ended)) gesture(); });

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
  if (webAudio.running() && webAudio.buffer && !notice.dataset.quiet) {
    notice.dataset.quiet = '1';
    started = true;  // by a gesture, or allowed to play without one
    if (!params.has('stats')) say('');
    stage.classList.add('playing');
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

async function main() {
  setState('loading');
  if (!offline) webAudio.create();
  // The soundtrack loads while the show's start-up and loading picture run.
  if (!offline) fetchBytes(MUSIC_NAME).then((bytes) => {
    say(started || webAudio.running() ? 'decoding the soundtrack' : 'click or press a key to start');
    return webAudio.ctx.decodeAudioData(bytes.buffer);
  }).then((buffer) => {
    webAudio.buffer = buffer;
    if (!started && !webAudio.running()) say('click or press a key to start');
  }).catch((e) => {
    webAudio.failed = true;
    say(`the soundtrack cannot be played: ${e.message || e}`);
  });

  const [pack] = await Promise.all([fetchBytes(PACK_NAME), loadScript('intro.js').then(runtimeReady)]);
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
  if (!webAudio.buffer && !webAudio.failed) say('loading the soundtrack');
  Module._WebStartUp(0, 0);
  setState('running');
  requestAnimationFrame(frameLoop);
}

main().catch((e) => {
  console.error(e);
  say(String(e.message || e));
  setState('failed', String(e.message || e));
});
