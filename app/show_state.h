// Everything the show carries from one frame to the next, as one value owned by whoever runs
// the show (a program, the headless runner, a test, the web page). Nothing of the show is
// kept anywhere else: two states run side by side or one after the other give the same
// frames, and a copy taken between two steps is the show at that moment (see the note on
// the stacks below).
//
// Left outside on purpose: the window and its presentation (one per process, made by the
// first start-up), the sound device and the music's playback (assets/music_player.h), the
// depth buffer (emptied at the start of every frame, so it carries nothing), and the loaded
// pictures' pixels, which nothing changes after the start-up.
#pragma once

#include <cstdint>
#include <iterator>

#include "app/demo_clock.h"
#include "app/show_constants.h"
#include "imaging/layer_stack.h"
#include "render3d/object3d.h"

struct Star {
  int x;        // canvas column 0..319
  float speed;  // -1.0 .. 0.9 in steps of 0.1
};

struct WordOffset {
  int dx;  // -40..19 from the canvas centre
  int dy;  // -20..19
};

// Where a step-wise run is (RunShowStep, app/show.h): the next step to run.
enum class ShowStep {
  START_UP,       // window, tables, music, pack, images, mesh
  LOADING,        // one loading-phase frame per step until the clock reaches the loading time
  MUSIC_START,    // the music starts playing
  CLOCK_RESTART,  // the show's time restarts at 0 with the music
  MAIN_LOOP,      // one frame per step until 90 s or a quit request
  END_SEQUENCE,   // the music wound down, the audio library released
  DONE,
};

struct ShowState {
  ShowStep step = ShowStep::START_UP;
  DemoClock clock;
  // The classic run-time generator's state (platform/crt_rand.h): never seeded, so 1 at the
  // start of every show.
  uint32_t randState = 1;
  Star stars[20] = {};
  // One offset per word of each group.
  WordOffset wordOffsets1[std::size(WORD_GROUP_1)] = {};
  WordOffset wordOffsets2[std::size(WORD_GROUP_2)] = {};
  WordOffset wordOffsets3[std::size(WORD_GROUP_3)] = {};  // drawn like the others, read by nothing
  WordOffset wordOffsets4[std::size(WORD_GROUP_4)] = {};
  PlasmaPhases plasma;
  Object3D spiky;
  // A stack's copy shares its images (imaging/layer_stack.h), so copying the state copies
  // where the pixels are, not the pixels: ShowSnapshot (app/show_snapshot.h) holds them.
  LayerStack screenStack;  // 640x480: its canvas is the frame
  LayerStack workStack;    // 320x200: its canvas is what the timeline composes
  int canvasTop = 40;
  int doublingPhase = 0;
  int clearPendingAt12 = 1;
  int clearPendingAt35 = 1;
  int quit = 0;  // a quit request (Escape, the window closed, a runner's stop): the main loop ends
};
