// The show's fixed facts in one place: the cue times that picture and music share and the
// moments that hang off them, the file names, the event the invitation is for, its words, and
// the work stack's image indices. The timeline,
// its blocks, the manifest, the content builder and the tests all read them from here, so a
// moved cue moves the pictures and the soundtrack together.
#pragma once

#include <iterator>  // std::size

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
// The cues' names as the tools print them (the preview's overlay, the analysis tool).
constexpr const char* CUE_NAMES[] = {"words", "ball",  "competitions", "second words", "third words",
                                     "logo",  "facts", "last flash",   "closing fade"};
static_assert(sizeof CUE_NAMES / sizeof CUE_NAMES[0] == CUE_COUNT, "a name for every cue");

// The brightest moment: the white double flash peaks here (with the solarize before it).
constexpr double WHITE_FLASH_TIME = 22.0;
// The main loop stops here: this frame is composed but no longer shown.
constexpr float END_TIME = 90.0f;

// ---- Moments that hang off a cue ------------------------------------------------------------
// Every other time of the timeline, its blocks, the slides and the music's fade, written from
// the cue (or the flash, or the end) it belongs to: moving a cue moves all of them (the word
// groups start at their cues too). Each sum was checked to be the very double the show was
// tuned with (33.1 - 0.6 rounds to 32.5, 44.5 - 3.5 is 41 exactly). A white flash marks a cue
// for one second from the cue on.
constexpr double CUE_FLASH_LENGTH = 1.0;

// The ball: a second of outlines, then filled; the picture slides up from 0.4 s after the cue
// for a second, and the rows the slide left below the picture are cleared once in the second
// after it; the spin about z turns over 3 s after the cue (angle BALL_SPIN_TURN - 1 - t).
constexpr double BALL_FILLED_TIME = CUE_TIMES[CUE_BALL] + 1.0;
constexpr double BALL_SLIDE_TIME = CUE_TIMES[CUE_BALL] + 0.4;
constexpr double BALL_SLIDE_CLEAR_TIME = BALL_SLIDE_TIME + 1.0;
constexpr double BALL_SPIN_TURN_TIME = CUE_TIMES[CUE_BALL] + 3.0;

// The white flash: the canvas is solarized from half a second before its peak to half a
// second after, falling from 255 to 0.
constexpr double FLASH_SOLARIZE_START = WHITE_FLASH_TIME - 0.5;
constexpr double FLASH_SOLARIZE_END = WHITE_FLASH_TIME + 0.5;

// The third words: the plasma starts solarizing half a second in.
constexpr double PLASMA_SOLARIZE_TIME = CUE_TIMES[CUE_THIRD_WORDS] + 0.5;

// The logo: the shake switches to its second run (and the ball's blur pair stops) 0.6 s
// before the cue, the picture slides up from 0.1 s before it, the slide's leftovers are
// cleared once two seconds after the slide starts; the logo pulses from 0.4 s after the cue
// until 14 pi s (its pulse's own phase) and the noise starts solarizing 0.9 s after it.
constexpr double SHAKE_SWITCH_TIME = CUE_TIMES[CUE_LOGO] - 0.6;
constexpr double LOGO_SLIDE_TIME = CUE_TIMES[CUE_LOGO] - 0.1;
constexpr double LOGO_SLIDE_CLEAR_TIME = LOGO_SLIDE_TIME + 2.0;
constexpr double LOGO_SHOWN_TIME = CUE_TIMES[CUE_LOGO] + 0.4;
constexpr double NOISE_SOLARIZE_TIME = CUE_TIMES[CUE_LOGO] + 0.9;

// The run-up to the facts: the edges of the rectangles are traced from 3.5 s before the cue,
// the blur pair comes back 3 s before it, the shake ends half a second before it and the
// noise combines with the plasma by exclusive or from half a second after it.
constexpr double EDGE_TRACE_TIME = CUE_TIMES[CUE_FACTS] - 3.5;
constexpr double BLUR_RETURN_TIME = CUE_TIMES[CUE_FACTS] - 3.0;
constexpr double SHAKE_END_TIME = CUE_TIMES[CUE_FACTS] - 0.5;
constexpr double NOISE_XOR_TIME = CUE_TIMES[CUE_FACTS] + 0.5;

// The closing: the canvas whitens from a second before the cue for 11 s and darkens from the
// cue for 8 s (8 * 31.875 = 255); the music fades from a second after it. The facts picture
// holds until 3 s after the cue, the canvas is black from 7.5 s to 13 s after it, the credits
// fade in from 9 s and out from 16 s, the farewell fades in from 20 s (the stars brighten
// then), out from 28 s, and is gone 30 s after the cue.
constexpr double WHITEN_START = CUE_TIMES[CUE_CLOSING_FADE] - 1.0;
constexpr double WHITEN_END = CUE_TIMES[CUE_CLOSING_FADE] + 10.0;
constexpr double DARKEN_END = CUE_TIMES[CUE_CLOSING_FADE] + 8.0;
constexpr double FACTS_FADE_OUT_TIME = CUE_TIMES[CUE_CLOSING_FADE] + 3.0;
constexpr double BLACK_START = CUE_TIMES[CUE_CLOSING_FADE] + 7.5;
constexpr double BLACK_END = CUE_TIMES[CUE_CLOSING_FADE] + 13.0;
constexpr double CREDITS_IN_TIME = CUE_TIMES[CUE_CLOSING_FADE] + 9.0;
constexpr double CREDITS_OUT_TIME = CUE_TIMES[CUE_CLOSING_FADE] + 16.0;
constexpr double FAREWELL_IN_TIME = CUE_TIMES[CUE_CLOSING_FADE] + 20.0;
constexpr double FAREWELL_OUT_TIME = CUE_TIMES[CUE_CLOSING_FADE] + 28.0;
constexpr double FAREWELL_GONE_TIME = CUE_TIMES[CUE_CLOSING_FADE] + 30.0;
// The music's volume falls from here, a step of 1 every 0.12 s, and the output stops when it
// reaches 0, 12 s later: the soundtrack must have ended by MUSIC_STOP_TIME.
constexpr double MUSIC_FADE_START = CUE_TIMES[CUE_CLOSING_FADE] + 1.0;
constexpr double MUSIC_STOP_TIME = MUSIC_FADE_START + 12.0;

// The end: the last fade to black takes 8 s (8 * 32 = 256) and is complete before END_TIME.
constexpr double FINAL_FADE_START = END_TIME - 8.0;

// The timeline's pi, as written; 14 * SHOW_PI ends the logo's pulse (43.98229715026 s).
constexpr double SHOW_PI = 3.14159265359;
constexpr double LOGO_END_TIME = 14 * SHOW_PI;

// ---- Files ----------------------------------------------------------------------------
constexpr const char* PACK_PATH = "data.pak";
constexpr const char* MUSIC_PATH = "dralvenk - quenthrix.mp3";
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
// The facts picture's lines, top to bottom: every fact above, the name with the year.
constexpr const char* FACTS_LINES[4] = {"the 10th edition", "borvindalesk 20005", "vorl quarne",
                                        "11th - 13th november"};
// EVENT_NAME + " " + EVENT_YEAR + " invitation" (checked by the manifest tests).
constexpr const char* WINDOW_TITLE = "borvindalesk 20005 invitation";
// Said wherever a viewer meets the show before it starts: --help, the videos' tags, the page.
constexpr const char* FLASH_WARNING = "contains flashing lights that may affect photosensitive viewers";

// ---- The words --------------------------------------------------------------------------
// The zooming text, in four groups; each word is a picture, "data/<word>.png", loaded in this
// order from image WORD_GROUP_1_FIRST on. The third group is loaded but never drawn. Every
// count and image index of the words follows from these lists.
//
// The first group is ordered for its facts. The words pop every 0.4 s from 5.3 s and stay 0.88 s,
// and the timeline flashes white at 5.3 and 10.6 s: words 0-2 and 12-15 are shown in a flash,
// and words 16-19 over the 3D ball, whose bright spikes and blurred bands leave a word little
// contrast at times. The facts (name, edition, place, days) take the nine places between, and
// the month the ball's first, where each reads for at least 90% of its display at 30 and 60 fps
// (text_readability). A word popping over the one before covers it: the name and the edition
// are followed by short words.
inline constexpr const char* WORD_GROUP_1[] = {"hello",   "come",     "to",       EVENT_NAME,      "the",
                                               EVENT_EDITION, "edition", EVENT_TOWN, EVENT_REGION, EVENT_FIRST_DAY,
                                               "to",      EVENT_LAST_DAY, "three", "days",          "in",
                                               "late",    EVENT_MONTH, "see",     "you",            "there"};
inline constexpr const char* WORD_GROUP_2[] = {"we", "will", "again", "rock", "the", "future", "with", "your",
                                               "favorite", "technology"};
inline constexpr const char* WORD_GROUP_3[] = {"the", "usual", "compos", "with", "a", "few", "surprises"};
inline constexpr const char* WORD_GROUP_4[] = {"enough", "beer", "and",  "party", "spirit", "and",      "the",
                                               "best",   "crew", "alive", "will", "ensure", "you",      "a",
                                               "pleasant", "stay", "in", "the",  "year",   EVENT_YEAR};

// A word group as its words and their number, for the code that walks all four.
struct WordList {
  const char* const* words;
  int count;
};
template <size_t N>
constexpr WordList ListOf(const char* const (&words)[N]) {
  return {words, static_cast<int>(N)};
}
inline constexpr WordList WORD_LISTS[] = {ListOf(WORD_GROUP_1), ListOf(WORD_GROUP_2), ListOf(WORD_GROUP_3),
                                          ListOf(WORD_GROUP_4)};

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
  // The words, group after group (with today's words: 12, 32, 42 and 49, then 69).
  WORD_GROUP_1_FIRST,
  WORD_GROUP_2_FIRST = WORD_GROUP_1_FIRST + ListOf(WORD_GROUP_1).count,
  WORD_GROUP_3_FIRST = WORD_GROUP_2_FIRST + ListOf(WORD_GROUP_2).count,  // loaded, never drawn
  WORD_GROUP_4_FIRST = WORD_GROUP_3_FIRST + ListOf(WORD_GROUP_3).count,
  IMAGE_FAREWELL = WORD_GROUP_4_FIRST + ListOf(WORD_GROUP_4).count,  // data/seeyou.png
  IMAGE_LOADING,                                                       // data/loading.png
  MANIFEST_SIZE                                                        // 71 with today's words
};
// All the word pictures (57 today).
constexpr int WORD_COUNT = IMAGE_FAREWELL - WORD_GROUP_1_FIRST;
