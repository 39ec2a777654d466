// The command-line conventions every program of the project follows, in one place:
//   --name value and --name=value are the same; a flag given a value is a mistake;
//   --help (or -h) prints the usage to stdout and ends with status 0; --version prints
//   "<program> <version>" and ends with status 0;
//   an unknown option, a missing value or a bad operand count is one line on stderr naming it,
//   "<program>: <what>", then status 2;
//   "--" ends the options; "-" alone is an operand (a file name for standard input/output).
// Parsing is apart from exiting, so tests check the rules without ending the process.
#pragma once

#include <string>
#include <vector>

struct OptionSpec {
  const char* name;  // with its dashes: "--fps"
  bool takesValue;
};

struct ParsedOption {
  std::string name;  // as the table spells it
  std::string value;
};

struct ParsedArguments {
  std::vector<ParsedOption> options;  // in the order given
  std::vector<std::string> operands;
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name against the table. On a mistake returns false
// with *error: one line without the program's name. --help and --version stop the parse (what
// follows them is not looked at).
bool ParseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& table, ParsedArguments* out,
                    std::string* error);

// What a program's main calls: parses argv; for --help prints usage to stdout and exits 0, for
// --version "<program> <version>" and exits 0; on a mistake prints "<program>: <error>" and a
// pointer to --help on stderr and exits 2. Operands outside [minOperands, maxOperands] are a
// mistake too.
ParsedArguments ParseArgumentsOrExit(const char* program, int argc, char** argv, const std::vector<OptionSpec>& table,
                                     const char* usage, size_t minOperands = 0, size_t maxOperands = 0);

// Ends the process as a bad command line does: "<program>: <error>" on stderr, status 2. For the
// checks a program makes on the values after parsing.
[[noreturn]] void ExitWithUsageError(const char* program, const std::string& error);

// The project's version, the same for every program ("1.0.0").
const char* ProgramVersion();

// Value checks the programs share. Each accepts the whole text or nothing: no sign on whole
// numbers, no trailing characters, no leading spaces.
bool ParseWholeNumber(const std::string& text, long long lowest, long long highest, long long* out);
// A finite number of seconds (a sign and a fraction allowed), below a million in size.
bool ParseSeconds(const std::string& text, double* out);
