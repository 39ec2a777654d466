// The page's sound: the soundtrack through Web Audio as the show asks for it (bass_web.cpp
// calls Module.webAudio), and the audio clock the show's clock runs on.
'use strict';

// The graph: looping buffer source -> channel gain -> master gain -> output.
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
