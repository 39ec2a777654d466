/*
 * Turns the argument list into a checked PreviewOptions or a one-line error. ParsePreviewOptions
 * first joins the two loop values into one argument, then runs the shared parser, then reads the
 * options in turn, holding times to the range of the show's frames. It fills a local copy and
 * writes the result only on success, so after an error the caller's options are as they were. The
 * usage text is put together here too, with its key lines taken from the key table.
 */
#include "preview/preview_options.h"

#include <cstdio>

#include "app/show_constants.h"
#include "launch/command_line.h"
#include "preview/preview_control.h"

namespace {

// true marks an option that takes a value. --loop is listed as taking one, which fits only after
// JoinLoopValues has run.
const std::vector<OptionSpec> OPTIONS = {
    {"--from", true}, {"--loop", true}, {"--paused", false}, {"--show-dir", true}};

// "--loop A B" takes two values, which the shared parser does not know: the two are joined
// into one value ("A B") before it runs. "--loop=A,B" is not a form.
bool JoinLoopValues(const std::vector<std::string>& args, std::vector<std::string>* out, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    // Everything from -- on is copied as it stands, so a --loop among the operands is not joined.
    if (args[i] == "--") {
      out->insert(out->end(), args.begin() + static_cast<long>(i), args.end());
      return true;
    }
    // Nothing is joined from here on either, so a --loop short of values after a help flag raises
    // no error here.
    if (args[i] == "--help" || args[i] == "-h" || args[i] == "--version") {
      out->insert(out->end(), args.begin() + static_cast<long>(i), args.end());
      return true;
    }
    if (args[i] != "--loop") {
      out->push_back(args[i]);
      continue;
    }
    // --loop 10 alone has size 2, and 0 + 2 >= 2 refuses it; --loop 10 20 has size 3 and passes.
    if (i + 2 >= args.size()) {
      *error = "--loop needs two values: its start and end in seconds";
      return false;
    }
    out->push_back("--loop");
    out->push_back(args[i + 1] + " " + args[i + 2]);
    // Steps over both values together with the loop's own ++i; otherwise they would be copied
    // again as operands.
    i += 2;
  }
  return true;
}

std::string Seconds(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", t);
  return text;
}

bool InShow(const std::string& option, const std::string& text, double* out, std::string* error) {
  // Frames count from 0, so a show of 600 frames would end with frame 599, at 9.983 s.
  const double last = PREVIEW_RATE.Seconds(MainLoopFrames(PREVIEW_RATE) - 1);
  if (!ParseSeconds(text, out)) {
    *error = option + " " + text + ": give a time in seconds";
    return false;
  }
  if (*out < 0 || *out > last) {
    *error = option + " " + text + ": the show's frames run from 0 to " + Seconds(last);
    return false;
  }
  return true;
}

}  // namespace

std::string PreviewUsage() {
  std::string text =
      "usage: preview [--from T] [--loop A B] [--paused] [--show-dir DIR]\n"
      "       preview --help | --version\n"
      "\n"
      "Plays the show in a 640x480 window with its sound from any moment, for the people who\n"
      "make it: seek, pause, loop and step. Every frame is the one the programs and capture\n"
      "show at that time (capture --scale 1 --frame T writes the same picture): the show runs\n"
      "at a fixed 60 frames a second, from snapshots of its whole state every half second,\n"
      "taken as it plays and by a first pass while it is paused.\n";
  text += std::string("\nWARNING: the show ") + FLASH_WARNING + ".\n\n";
  text +=
      "Options\n"
      "  --from T        start at show time T seconds (default 0)\n"
      "  --loop A B      loop from A to B seconds, loop on\n"
      "  --paused        start paused\n"
      "  --show-dir DIR  the folder with the pack and the soundtrack (default: the working\n"
      "                  folder if it holds them, else the build tree's show folder); the\n"
      "                  pack is unpacked into its data/ folder while it loads, as the\n"
      "                  programs do, and R reads both files there again\n"
      "\n"
      "Keys\n";
  text += PreviewKeysHelp();
  // Written by hand because these keys are not in PREVIEW_KEYS: the preview passes them on to the
  // programs' window procedure.
  text +=
      "  F11, Alt+Enter  window or fullscreen (the frame is scaled as the programs scale it)\n"
      "\n"
      "Exit status\n"
      "  0  quit\n"
      "  1  it could not run: no display, no sound device, or the show's files missing or damaged\n"
      "  2  a bad command line\n";
  return text;
}

bool ParsePreviewOptions(const std::vector<std::string>& args, PreviewOptions* out, std::string* error) {
  std::vector<std::string> joined;
  if (!JoinLoopValues(args, &joined, error)) return false;
  ParsedArguments parsed;
  if (!ParseArguments(joined, OPTIONS, &parsed, error)) return false;
  PreviewOptions o;
  o.help = parsed.help;
  o.version = parsed.version;
  // Returns before operands and times are checked, so a time outside the show does not keep the
  // help from being printed.
  if (o.help || o.version) return (*out = o), true;
  if (!parsed.operands.empty()) {
    *error = "unexpected argument " + parsed.operands[0];
    return false;
  }
  for (const ParsedOption& p : parsed.options) {
    if (p.name == "--from") {
      if (!InShow("--from", p.value, &o.from, error)) return false;
    } else if (p.name == "--paused") {
      o.paused = true;
    } else if (p.name == "--show-dir") {
      // An empty showDir stands for an option not given, so an empty value has to be refused here.
      if (p.value.empty()) {
        *error = "--show-dir needs a folder";
        return false;
      }
      o.showDir = p.value;
    } else if (p.name == "--loop") {
      // Splits "10 20" back at its space. Without one, find gives npos and both substr calls take
      // the whole text, so the two times come out equal and fail the check below.
      const size_t space = p.value.find(' ');
      if (!InShow("--loop", p.value.substr(0, space), &o.loopA, error) ||
          !InShow("--loop", p.value.substr(space + 1), &o.loopB, error))
        return false;
      if (o.loopB <= o.loopA) {
        *error = "--loop " + p.value + ": the loop must end after it starts";
        return false;
      }
      // A flag of its own, since 0 is a valid loop start and cannot mean that no loop was given.
      o.loopGiven = true;
    }
  }
  *out = o;
  return true;
}
