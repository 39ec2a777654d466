/*
 * Feeds argument lists to ParsePreviewOptions and checks the return value, the exact error text
 * and the fields filled in. Each table case starts from fresh options, while the two parses after
 * the table share one object.
 */
#include "preview/preview_options.h"

#include <gtest/gtest.h>

namespace {

// The last frame, 5399, starts at 5399 / 60 = 89.983 s, so 90 is already out of range. A value may
// follow its option or be joined to it with an equals sign.
TEST(PreviewOptions, ValuesAndMistakes) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {{}, nullptr},
      {{"--from", "12.5", "--paused", "--show-dir", "x"}, nullptr},
      {{"--loop", "10.6", "12", "--from=11"}, nullptr},
      {{"--from", "-1"}, "--from -1: the show's frames run from 0 to 89.983 s"},
      {{"--from", "90"}, "--from 90: the show's frames run from 0 to 89.983 s"},
      {{"--from", "ten"}, "--from ten: give a time in seconds"},
      {{"--loop", "12"}, "--loop needs two values: its start and end in seconds"},
      {{"--loop", "12", "10"}, "--loop 12 10: the loop must end after it starts"},
      {{"--paused=1"}, "--paused takes no value"},
      {{"12"}, "unexpected argument 12"},
      {{"--fps", "30"}, "unknown option --fps"},
  };
  for (const Case& c : cases) {
    PreviewOptions o;
    std::string error;
    const bool ok = ParsePreviewOptions(c.args, &o, &error);
    EXPECT_EQ(ok, c.error == nullptr) << (c.args.empty() ? "" : c.args[0]) << ": " << error;
    if (c.error) {
      EXPECT_EQ(error, c.error);
    }
  }
  PreviewOptions o;
  std::string error;
  ASSERT_TRUE(ParsePreviewOptions({"--loop", "10.6", "12", "--paused", "--from", "11", "--show-dir", "d"}, &o, &error));
  EXPECT_TRUE(o.loopGiven && o.paused);
  EXPECT_DOUBLE_EQ(o.loopA, 10.6);
  EXPECT_DOUBLE_EQ(o.loopB, 12);
  EXPECT_DOUBLE_EQ(o.from, 11);
  EXPECT_EQ(o.showDir, "d");
  // The parse succeeds because the unknown --bad comes after --help and is not reached.
  ASSERT_TRUE(ParsePreviewOptions({"--from", "3", "--help", "--bad"}, &o, &error));  // --help ends the parse
  EXPECT_TRUE(o.help);
}

}  // namespace
