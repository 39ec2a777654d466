// The command-line conventions every program shares: both spellings of a value, the mistakes
// each named, and the value checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/command_line.h"

namespace {

const std::vector<OptionSpec> TABLE = {{"--fps", true}, {"--from", true}, {"--sheet", false}};

TEST(CommandLine, BothSpellingsOfAValueAndOperandsInOrder) {
  ParsedArguments p;
  std::string error;
  ASSERT_TRUE(ParseArguments({"a.mp4", "--fps=60", "--from", "-2", "--sheet", "--fps", "30", "-", "--", "--x"},
                             TABLE, &p, &error))
      << error;
  ASSERT_EQ(p.options.size(), 4u);
  EXPECT_EQ(p.options[0].name, "--fps");
  EXPECT_EQ(p.options[0].value, "60");
  EXPECT_EQ(p.options[1].value, "-2");  // a value that looks like an option is still the value
  EXPECT_EQ(p.options[2].name, "--sheet");
  EXPECT_EQ(p.options[3].value, "30");
  EXPECT_EQ(p.operands, (std::vector<std::string>{"a.mp4", "-", "--x"}));
  EXPECT_FALSE(p.help);
  // An empty value written with = is a value (the option's own check judges it).
  ASSERT_TRUE(ParseArguments({"--fps="}, TABLE, &p, &error));
  EXPECT_EQ(p.options.at(0).value, "");
}

TEST(CommandLine, HelpAndVersionStopTheParse) {
  for (const char* flag : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(flag);
    ParsedArguments p;
    std::string error;
    // What follows is not looked at: even a mistake there does not hide the help.
    ASSERT_TRUE(ParseArguments({"--sheet", flag, "--nonsense"}, TABLE, &p, &error));
    EXPECT_EQ(p.help, std::string(flag) != "--version");
    EXPECT_EQ(p.version, std::string(flag) == "--version");
  }
}

TEST(CommandLine, EachMistakeNamesTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--fsp", "30"}, "unknown option --fsp"},
      {{"--fps=30", "--bogus=1"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--fps"}, "--fps needs a value"},
      {{"--sheet=yes"}, "--sheet takes no value"},
      {{"--he"}, "unknown option --he"},  // no abbreviations
  };
  for (const Case& c : cases) {
    ParsedArguments p;
    p.operands = {"untouched"};
    std::string error;
    EXPECT_FALSE(ParseArguments(c.args, TABLE, &p, &error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(p.operands, std::vector<std::string>{"untouched"});  // nothing half-parsed is handed back
  }
}

TEST(CommandLine, ValueChecksTakeTheWholeText) {
  long long n = -1;
  EXPECT_TRUE(ParseWholeNumber("240", 1, 240, &n));
  EXPECT_EQ(n, 240);
  for (const char* bad : {"", "0", "241", "+5", "-5", " 5", "5 ", "6O", "0x10", "99999999999999999999"}) {
    n = 7;
    EXPECT_FALSE(ParseWholeNumber(bad, 1, 240, &n)) << bad;
    EXPECT_EQ(n, 7) << bad;
  }
  double t = 0;
  EXPECT_TRUE(ParseSeconds("-4.017", &t));
  EXPECT_DOUBLE_EQ(t, -4.017);
  for (const char* bad : {"", "1s", " 1", "\t1", "nan", "inf", "1e6", "-1e7"}) EXPECT_FALSE(ParseSeconds(bad, &t)) << bad;
}

}  // namespace
