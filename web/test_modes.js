// The page's test modes, where the page shows what the checks compare with the programs:
// ?frame=T, one frame of a fixed-step run drawn 1:1 (web_check.py against `capture
// --frame`), and ?pictures, the pack's pictures as the show decodes them (against the
// native loader's list). Nothing here runs for a visitor.
'use strict';

// The picture check's list, "path width height hash" a line, in #pictures in place of the
// picture; called while the pack is unpacked.
function showPictureList() {
  const list = document.getElementById('pictures');
  list.textContent = Module.UTF8ToString(Module._WebPictureHashes());
  list.hidden = false;
  stage.hidden = true;
}

// The fixed-step run up to the asked-for frame, which alone reaches the canvas.
function runToTestFrame() {
  const fps = Number(params.get('fps') || 60);
  Module._WebSetPresenting(0);
  Module._WebStartUp(fps, Number(params.get('frame')));
  testLoop();
}

// Frames for a few milliseconds at a time, so the page stays responsive, until the frame.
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
