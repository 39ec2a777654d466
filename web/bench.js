// The benchmark mode of the page, ?bench: the whole show on the test mode's fixed-step clock
// (60 frames a second, no sound, nothing drawn on the canvas), then the main-loop frames'
// time, the line the programs' show_bench prints as "show: ...":
//   web: frames=N mean_ms=M median_ms=D p99_ms=P max_ms=X hash=H
// in #notice, in body[data-bench] and on the console. Loaded first: before page.js reads
// the query, it becomes the test mode's ?frame=90 (the last frame) with bench kept.
'use strict';
(function () {
  const query = new URLSearchParams(location.search);
  if (!query.has('bench')) return;
  query.set('frame', '90');
  history.replaceState(null, '', `${location.pathname}?${query}`);
  const report = () => {
    if (document.body.dataset.state !== 'done') return false;
    const line = Module.UTF8ToString(Module._WebBenchReport());
    document.body.dataset.bench = line;
    const notice = document.getElementById('notice');
    notice.textContent = line;
    notice.style.display = 'block';
    console.log(line);
    return true;
  };
  const timer = setInterval(() => { if (report()) clearInterval(timer); }, 200);
})();
