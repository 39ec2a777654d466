// The show's fixed facts in one place: the cue times that picture and music share, the work
// stack's image indices, the file names, and the event the invitation is for. The timeline,
// its blocks, the manifest, the content builder and the tests all read them from here, so a
// moved cue moves the pictures and the soundtrack together.
#pragma once

// ---- Cues: seconds from the music's start ---------------------------------------------
// Each names a moment where the picture changes and a section of the music starts with a hit.
enum Cue {
  CUE_WORDS,          // the title gives way to the first words
  CUE_BALL,           // the 3D ball
  CUE_COMPETITIONS,   // the competitions picture
  CUE_SECOND_WORDS,   // the second words, right after the white double flash
  CUE_THIRD_WORDS,    // the third words
  CUE_LOGO,           // the pulsing logo under the radial blur
  CUE_FACTS,          // the event's facts
  CUE_LAST_FLASH,     // the last flash and the facts' slide
  CUE_CLOSING_FADE,   // the closing fade
  CUE_COUNT
};
constexpr double CUE_TIMES[CUE_COUNT] = {5.3, 10.6, 16.6, 22.2, 27.5, 33.1, 44.5, 49.3, 52.5};

// The brightest moment: the white double flash peaks here (with the solarize before it).
constexpr double WHITE_FLASH_TIME = 22.0;
// The music's volume falls from here, a step of 1 every 0.12 s, and the output stops when it
// reaches 0, 12 s later: the soundtrack must have ended by MUSIC_STOP_TIME.
constexpr double MUSIC_FADE_START = 53.5;
constexpr double MUSIC_STOP_TIME = MUSIC_FADE_START + 12.0;
// The closing's later changes of the picture: the facts start to fade out, and the canvas is
// cleared to black (under the fading facts and then the credits). The music's closing hits
// and its last chord fall on them.
constexpr double FACTS_FADE_OUT_TIME = 55.5;
constexpr double CANVAS_CLEAR_TIME = 60.0;
// The timeline's pi, as written; 14 * SHOW_PI ends the logo's pulse (43.98229715026 s).
constexpr double SHOW_PI = 3.14159265359;

// ---- Work stack images (the manifest's order) --------------------------------------------
enum WorkImage {
  IMAGE_NOISE = 0,         // noise, then the feedback of plasma and rectangles
  IMAGE_PLASMA = 1,        // sine plasma
  IMAGE_RECTS = 2,         // accumulated rectangles
  IMAGE_SHAKE = 3,         // the canvas copy the shake blits back
  IMAGE_LOGO = 4,          // data/mirtalo.png
  IMAGE_TITLE = 5,         // data/title.png
  IMAGE_OBJECT = 6,        // the 3D object is rendered here
  IMAGE_TRAIL = 7,         // the object's trail
  IMAGE_COMPETITIONS = 8,  // data/compo.png
  IMAGE_FACTS = 9,         // data/end.png
  IMAGE_CREDITS = 10,      // data/cred.png
  IMAGE_BLANK = 11,        // data/blank.png
  WORD_GROUP_1_FIRST = 12,
  WORD_GROUP_2_FIRST = 32,
  WORD_GROUP_3_FIRST = 42,  // loaded, never drawn
  WORD_GROUP_4_FIRST = 49,
  IMAGE_FAREWELL = 69,     // data/seeyou.png
  IMAGE_LOADING = 70,      // data/loading.png
  MANIFEST_SIZE = 71
};

// ---- Files ----------------------------------------------------------------------------
constexpr const char* PACK_PATH = "data.pak";
constexpr const char* MUSIC_PATH = "dralvenk - quenthrix.mp3";
constexpr const char* DATA_DIR = "data";  // where the pack is unpacked during start-up
constexpr const char* MESH_PATH = "data/spiky.ASE";
constexpr const char* LOGO_PICTURE = "data/mirtalo.png";
constexpr const char* TITLE_PICTURE = "data/title.png";
constexpr const char* COMPETITIONS_PICTURE = "data/compo.png";
constexpr const char* FACTS_PICTURE = "data/end.png";
constexpr const char* CREDITS_PICTURE = "data/cred.png";
constexpr const char* BLANK_PICTURE = "data/blank.png";
constexpr const char* FAREWELL_PICTURE = "data/seeyou.png";
constexpr const char* LOADING_PICTURE = "data/loading.png";

// ---- The event ------------------------------------------------------------------------
// Each fact is one word of the zooming text as well as a line of the pictures.
constexpr const char* EVENT_NAME = "borvindalesk";
constexpr const char* EVENT_YEAR = "20005";
constexpr const char* EVENT_EDITION = "10th";
constexpr const char* EVENT_FIRST_DAY = "11th";
constexpr const char* EVENT_LAST_DAY = "13th";
constexpr const char* EVENT_MONTH = "november";
constexpr const char* EVENT_TOWN = "vorl";
constexpr const char* EVENT_REGION = "quarne";
// The competitions, as the competitions picture lists them (three lines of two).
constexpr const char* EVENT_COMPETITIONS[3] = {"demo + music", "intro 64k + 4k", "graphics + wild"};
// EVENT_NAME + " " + EVENT_YEAR + " invitation" (checked by the manifest tests).
constexpr const char* WINDOW_TITLE = "borvindalesk 20005 invitation";
// Said wherever a viewer meets the show before it starts: --help, the videos' tags, the page.
constexpr const char* FLASH_WARNING = "contains flashing lights that may affect photosensitive viewers";
