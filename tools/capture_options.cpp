/*
 * Turns the command line into a CaptureOptions by text checks alone, without touching a file.
 * ParseCaptureOptions has the arguments split by the option table, reads each value into a local
 * copy through the small helpers, then works out the picture's size, the mode and the kind of
 * output, and last refuses combinations that contradict each other. Later checks lean on earlier
 * ones, so their order matters. The caller's struct is filled only on success, or given just two
 * flags for help and version.
 */
#include "tools/capture_options.h"

#include "launch/command_line.h"


const char DEFAULT_PRESET[] = "ultrafast";

// The ranges and defaults named here are written by hand, not taken from the parser: a new limit
// in ParseRate, ParseSize or the --scale branch needs this text and the matching error message
// changed too.
const char CAPTURE_USAGE[] =
    "usage: capture [--fps N|N/M] [--scale N | --size WxH] [--from T] [--to T] [--no-loading]\n"
    "               [--lossless] [--preset NAME] [--gentle] [--force] OUTPUT\n"
    "       capture [--fps N|N/M] [--scale N | --size WxH] [--gentle] [--force] --frame T OUTPUT.png\n"
    "       capture [--fps N|N/M] [--from T] [--to T] [--no-loading] [--gentle] [--force]\n"
    "               --sheet OUTPUT.png\n"
    "\n"
    "Renders the show frame-exactly on a virtual clock (one frame is exactly 1/fps s) with its\n"
    "soundtrack mixed offline: the same pictures and sound whatever the machine's speed.\n"
    "It uses data.pak and the soundtrack of the working folder (build/show) when it holds them,\n"
    "else the copies installed with it.\n"
    "\n"
    "OUTPUT\n"
    "  NAME.mp4        H.264 video with AAC sound (needs ffmpeg)\n"
    "  NAME.mkv        the same in Matroska; with --lossless FFV1 video with FLAC sound\n"
    "  FOLDER/         numbered PNG frames frame_000000.png ... and sound.wav; the folder is\n"
    "                  created, or must be empty\n"
    "\n"
    "Times T are show seconds: 0 is the music's start. The four seconds of loading come before\n"
    "it, one frame apart like the rest (at 60 fps its first frame is at -4.017 s). A time picks\n"
    "the nearest frame.\n"
    "\n"
    "  --fps N|N/M     frames per second, 1 to 240; fractions are exact (60000/1001). Default 60\n"
    "  --scale N       every pixel of the 640x480 frame becomes NxN, 1 to 6. Default 2 (1280x960)\n"
    "  --size WxH      a picture of W by H pixels (even, 16x16 to 7680x4320) with the frame placed\n"
    "                  as the programs place it on a screen that size: the largest whole scale\n"
    "                  when it fills 85% of the largest 4:3 fit, else that fit, centred on black\n"
    "                  (1920x1080: the frame at 2x, 1280x960, with black around it)\n"
    "  --from T        first frame written; the frames before it are rendered (the show carries\n"
    "                  state from frame to frame) but not written, and the sound starts at T.\n"
    "                  Default: the loading's first frame\n"
    "  --to T          stop before T. Default: the end, the music's closing fade included (the\n"
    "                  last picture stays during it, as it does on screen)\n"
    "  --no-loading    start at the music (the same as --from 0)\n"
    "  --lossless      FFV1 video and FLAC sound (.mkv only)\n"
    "  --preset NAME   x264 preset, ultrafast to veryslow. Default ultrafast (the\n"
    "                  fastest; slower ones make smaller files)\n"
    "  --frame T       write the frame shown at T as a PNG (T < 0: a loading frame). At --scale 1\n"
    "                  it is exactly the 640x480 frame the programs present\n"
    "  --sheet         write a contact sheet: the loading, then a frame every 5 s and the last\n"
    "                  one, each labelled with its show time\n"
    "  --gentle        the gentle frames: every flash beyond three a second softened (the\n"
    "                  show's frames blended or held), for places where flashes are not\n"
    "                  allowed; flash_check --gentle measures them\n"
    "  --force         replace an existing OUTPUT file (a link is replaced, not what it points\n"
    "                  to); without it an existing file or link is refused\n"
    "  --help          this text; --version the version. Options take --name value or --name=value\n"
    "\n"
    "The show contains flashing lights that may affect photosensitive viewers: every video's\n"
    "title and comment tags say so.\n"
    "\n"
    "Ctrl+C (or SIGTERM, SIGHUP) stops early and keeps what was written so far as a playable\n"
    "file (or nothing); a second one ends at once and removes the unfinished file. A full\n"
    "disk ends the capture and removes the unfinished output.\n";

// True marks an option that takes a value. A name added here also needs a branch in
// ParseCaptureOptions, whose loop ends without an else: an option with no branch would be accepted
// and do nothing.
const std::vector<OptionSpec> CAPTURE_OPTIONS = {
    {"--fps", true},         {"--scale", true},    {"--size", true},  {"--from", true},  {"--to", true},
    {"--preset", true},      {"--frame", true},    {"--no-loading", false},
    {"--lossless", false},   {"--sheet", false},   {"--gentle", false}, {"--force", false},
};

namespace {

// Only the letters of s are lowered, so tail must be given in lower case: CLIP.MP4 matches .mp4,
// but a tail of .MP4 would match nothing.
bool EndsWith(const std::string& s, const std::string& tail) {
  // Without this the unsigned subtraction below would wrap for a name shorter than the tail.
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// Keeps the fraction as typed, unreduced, and leaves *out alone on failure. 60000/1001 passes, as
// 60000 lies between 1001 and 240 * 1001 = 240240; 1/2 fails, being below one frame a second.
bool ParseRate(const std::string& text, FrameRate* out) {
  const size_t slash = text.find('/');
  long long num = 0, den = 1;
  const long long big = 1LL << 40;
  // With no slash, find gives npos, so substr takes the whole text and den stays 1.
  if (!ParseWholeNumber(text.substr(0, slash), 0, big, &num)) return false;
  if (slash != std::string::npos && !ParseWholeNumber(text.substr(slash + 1), 0, big, &den)) return false;
  // Bounded so that SamplesBefore's frame * 44100 * den stays far inside 64 bits.
  if (num < 1 || den < 1 || den > 1000000 || num > 240 * den || num < den) return false;
  out->num = num;
  out->den = den;
  return true;
}

// "WxH", both even (4:2:0 video halves them) and within the sizes players take.
bool ParseSize(const std::string& text, int* width, int* height) {
  // A missing x is tested for first, as npos + 1 wraps to 0 and the height would be read from the
  // start of the text. Each side has its own limits, so 4320x7680 is refused for its height.
  const size_t x = text.find('x');
  long long w = 0, h = 0;
  if (x == std::string::npos || !ParseWholeNumber(text.substr(0, x), 16, 7680, &w) ||
      !ParseWholeNumber(text.substr(x + 1), 16, 4320, &h) || w % 2 != 0 || h % 2 != 0)
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// The match is exact, so Fast is refused, and a misspelt preset is reported here before ffmpeg is
// started with it.
bool KnownPreset(const std::string& name) {
  for (const char* p : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower",
                        "veryslow", "placebo"})
    if (name == p) return true;
  return false;
}

}  // namespace

bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions* out, std::string* error) {
  CaptureOptions o;
  // A value equal to its default looks the same whether typed or not (--scale 2), so these
  // remember what was given for the conflict checks below.
  bool scaleGiven = false, frameGiven = false, sheet = false, presetGiven = false;
  ParsedArguments parsed;
  if (!ParseArguments(args, CAPTURE_OPTIONS, &parsed, error)) return false;
  // Returns before the checks, so --help needs no OUTPUT. The rest of *out is untouched, so a
  // caller must look at these two flags before using it.
  if (parsed.help || parsed.version) {
    out->help = parsed.help;
    out->version = parsed.version;
    return true;
  }
  for (const ParsedOption& option : parsed.options) {
    const std::string& a = option.name;
    const std::string& value = option.value;
    long long number = 0;
    if (a == "--fps") {
      if (!ParseRate(value, &o.fps)) {
        *error = "--fps " + value + ": give N or N/M frames per second, from 1 to 240";
        return false;
      }
    } else if (a == "--scale") {
      if (!ParseWholeNumber(value, 1, 6, &number)) {
        *error = "--scale " + value + ": give a whole number from 1 to 6";
        return false;
      }
      o.scale = static_cast<int>(number);
      scaleGiven = true;
    } else if (a == "--size") {
      if (!ParseSize(value, &o.width, &o.height)) {
        *error = "--size " + value + ": give WIDTHxHEIGHT in even pixels, from 16x16 to 7680x4320";
        return false;
      }
      o.sized = true;
    } else if (a == "--from" || a == "--to" || a == "--frame") {
      // Negative times are not refused here, as they name loading frames; whether the show has a
      // frame at that time is not checked either.
      double* target = a == "--from" ? &o.from : a == "--to" ? &o.to : &o.frameTime;
      if (!ParseSeconds(value, target)) {
        *error = a + " " + value + ": give a time in seconds, such as 12.5";
        return false;
      }
      (a == "--from" ? o.fromGiven : a == "--to" ? o.toGiven : frameGiven) = true;
    } else if (a == "--preset") {
      if (!KnownPreset(value)) {
        *error = "--preset " + value + ": not an x264 preset (ultrafast, superfast, veryfast, faster, fast, medium, "
                 "slow, slower, veryslow, placebo)";
        return false;
      }
      o.preset = value;
      presetGiven = true;
    } else if (a == "--no-loading") {
      o.noLoading = true;
    } else if (a == "--lossless") {
      o.lossless = true;
    } else if (a == "--gentle") {
      o.gentle = true;
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--sheet") {
      sheet = true;
    }
  }
  if (parsed.operands.size() > 1) {
    *error = "one output only: " + parsed.operands[0] + " and " + parsed.operands[1];
    return false;
  }
  if (!parsed.operands.empty()) o.output = parsed.operands[0];

  if (o.sized && scaleGiven) {
    *error = "--scale and --size both set the picture's size: choose one";
    return false;
  }
  // Done after the loop, since --scale may stand anywhere among the arguments. The default of 2
  // gives 1280x960; with --size the scale keeps its default and OutputPicture does not read it.
  if (!o.sized) {
    o.width = 640 * o.scale;
    o.height = 480 * o.scale;
  }
  // Also catches an operand that is an empty string, on which back() below would be undefined.
  if (o.output.empty()) {
    *error = "no OUTPUT given";
    return false;
  }
  if (frameGiven && sheet) {
    *error = "--frame and --sheet each write one picture: choose one";
    return false;
  }
  // A FOLDER/ of frames counts as VIDEO too; kind tells it apart.
  o.mode = frameGiven ? CaptureMode::FRAME : sheet ? CaptureMode::SHEET : CaptureMode::VIDEO;
  // The name alone decides, not what is on disk: the slash is tested first, so clip.mp4/ is a
  // folder, while a bare frames is refused even where such a folder exists.
  if (o.output.back() == '/') {
    o.kind = OutputKind::FOLDER;
  } else if (EndsWith(o.output, ".mp4")) {
    o.kind = OutputKind::MP4;
  } else if (EndsWith(o.output, ".mkv")) {
    o.kind = OutputKind::MKV;
  } else if (EndsWith(o.output, ".png")) {
    o.kind = OutputKind::PNG;
  } else {
    *error = o.output + ": unknown kind of output; write .mp4, .mkv, a FOLDER/ of frames, or a .png with --frame "
                        "or --sheet";
    return false;
  }

  if (o.mode != CaptureMode::VIDEO) {
    const char* what = o.mode == CaptureMode::FRAME ? "--frame" : "--sheet";
    if (o.kind != OutputKind::PNG) {
      *error = std::string(what) + " writes a PNG picture: name the output NAME.png";
      return false;
    }
    if (o.lossless || presetGiven) {
      *error = std::string(o.lossless ? "--lossless" : "--preset") + " is for videos, not " + what;
      return false;
    }
    if (o.mode == CaptureMode::FRAME && (o.fromGiven || o.toGiven || o.noLoading)) {
      *error = "--frame takes one time: --from, --to and --no-loading are for videos and sheets";
      return false;
    }
    // A sheet may still take --from, --to and --no-loading, which the test above refuses for
    // --frame.
    if (o.mode == CaptureMode::SHEET && (scaleGiven || o.sized)) {
      *error = std::string("--sheet has a fixed size: ") + (o.sized ? "--size" : "--scale") + " is for videos and frames";
      return false;
    }
  } else {
    if (o.kind == OutputKind::PNG) {
      *error = o.output + ": a single picture needs --frame T or --sheet; frames of a video go into a FOLDER/";
      return false;
    }
    if (o.lossless && o.kind == OutputKind::MP4) {
      *error = "--lossless writes FFV1 and FLAC, which need .mkv, not .mp4";
      return false;
    }
    if (presetGiven && (o.lossless || o.kind == OutputKind::FOLDER)) {
      *error = "--preset tunes the H.264 encoder: it does not apply to lossless output or PNG frames";
      return false;
    }
  }
  // Only a negative start clashes: --no-loading with --from 10 is accepted.
  if (o.noLoading && o.fromGiven && o.from < 0) {
    *error = "--no-loading starts at 0, but --from asks for a loading frame";
    return false;
  }
  // Compared only when both are given: a lone --to -2 passes, since without --from the output
  // starts at the loading's first frame and not at the 0 held in from.
  if (o.fromGiven && o.toGiven && o.to <= o.from) {
    *error = "--to must be later than --from";
    return false;
  }
  // Filled in last, whatever the mode, so VideoSink can hand o.preset to ffmpeg without a test for
  // empty.
  if (o.preset.empty()) o.preset = DEFAULT_PRESET;
  *out = o;
  return true;
}
