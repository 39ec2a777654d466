// The page around the show: fetches the pack (a gzip copy where the browser can decode it)
// and then the soundtrack, both with progress, decodes the pack's pictures with the browser,
// runs the show's start-up and then one show frame per animation frame, and plays the
// soundtrack through Web Audio as the show asks. The event's facts are the page's own text
// (filled in at build time); they and the start control stand over the loading picture until
// the visitor starts the show, and come back at its end. Loaded last: the page's other
// scripts (page.js first; index.html lists them) hold its parts.
//
// body[data-state]: loading -> ready (the start control is shown) -> waiting (started, the
// soundtrack still loading) -> playing -> ended; "failed" with body[data-detail] on an error;
// "done" in the test modes (page.js, test_modes.js).
'use strict';

// The show's two files, named in index.html by the build from the show's constants.
const MUSIC_NAME = document.body.dataset.music;
const PACK_NAME = document.body.dataset.pack;

// The program's side of the page: what the show's web platform calls (Module.*) and how
// emscripten gets the program's code.
window.Module = {
  webAudio,
  findPicture,  // pictures.js
  copyPicture,
  pictureError,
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

function runtimeReady() {
  return new Promise((resolve) => { Module.onRuntimeInitialized = resolve; });
}

// ---- The start. Enter, Space, a click or a tap on the control or the picture start the show;
// Tab and the other keys only move between and use the controls (keys.js).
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
  if (pictureMode) showPictureList();  // test_modes.js
  Module._WebForgetPack();
  if (pictureMode) { setState('done'); return; }

  if (testMode) {
    runToTestFrame();  // test_modes.js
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
