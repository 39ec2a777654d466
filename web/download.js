// The page's downloads: the show's files with progress (one figure over all that the start
// control waits for), the gzip copies where the browser can decode them, and the program's
// script.
'use strict';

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
