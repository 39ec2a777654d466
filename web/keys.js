// The page's keys, as on the desktop. F11 and Alt+Enter switch fullscreen here (a browser
// grants it only within the visitor's own key press); while the show plays every other key
// goes to the program by the browser's name for it, and the programs' own key table
// (platform/key_map.h) makes it the virtual key the desktop gives the same key: Escape ends
// the show. Before the start, Enter and Space start it.
'use strict';

// 1 when the key reached the show, 0 for a key the program does not know.
function postKey(e, down) {
  return Module.ccall('WebPostKey', 'number', ['string', 'number', 'number'],
                      [e.key, down ? 1 : 0, down && e.repeat ? 1 : 0]);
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
    postKey(e, true);
    return;
  }
  if (keyStarts(e) && !e.repeat) {
    e.preventDefault();
    start();
  }
});
window.addEventListener('keyup', (e) => {
  if (offline || currentState() !== 'playing') return;
  postKey(e, false);
});
