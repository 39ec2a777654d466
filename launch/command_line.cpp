/*
 * Turns a program's arguments into options and operands, checked against a table the caller
 * supplies. ParseArguments only reports what it found; ParseArgumentsOrExit wraps it and acts on
 * the outcome in a fixed order: mistake, help, version, operand count. Option values stay plain
 * text, so a program converts them afterwards with the two number parsers and hands a bad one to
 * ExitWithUsageError.
 */
#include "launch/command_line.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifndef INTRO_VERSION
#error "the build defines INTRO_VERSION (the project's version)"
#endif

namespace {

const OptionSpec* Find(const std::vector<OptionSpec>& table, const std::string& name) {
  for (const OptionSpec& spec : table)
    if (name == spec.name) return &spec;
  return nullptr;
}

}  // namespace

const char* ProgramVersion() { return INTRO_VERSION; }

bool ParseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& table, ParsedArguments* out,
                    std::string* error) {
  // Filled locally and copied out only on success, so a mistake leaves *out untouched.
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      parsed.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help" || a == "-h" || a == "--version") {
      (a == "--version" ? parsed.version : parsed.help) = true;
      *out = parsed;
      return true;
    }
    const size_t equals = a.find('=');
    // Without '=' equals is npos and substr takes the whole argument. "--fps=30" splits into
    // "--fps" and "30"; "--fps=" gives an empty value, which still counts as given.
    const std::string name = a.substr(0, equals);
    const OptionSpec* spec = Find(table, name);
    if (spec == nullptr) {
      *error = "unknown option " + name;
      return false;
    }
    ParsedOption option{spec->name, {}};
    if (equals != std::string::npos) {
      if (!spec->takesValue) {
        *error = name + " takes no value";
        return false;
      }
      option.value = a.substr(equals + 1);
    } else if (spec->takesValue) {
      // The next argument is the value whatever it looks like: "--from -2" is a time.
      if (i + 1 >= args.size()) {
        *error = name + " needs a value";
        return false;
      }
      // ++i consumes the value, so the loop does not read it again as an option or operand.
      option.value = args[++i];
    }
    parsed.options.push_back(option);
  }
  *out = parsed;
  return true;
}

void ExitWithUsageError(const char* program, const std::string& error) {
  std::fprintf(stderr, "%s: %s (%s --help lists the options)\n", program, error.c_str(), program);
  std::exit(2);
}

ParsedArguments ParseArgumentsOrExit(const char* program, int argc, char** argv, const std::vector<OptionSpec>& table,
                                     const char* usage, size_t minOperands, size_t maxOperands) {
  ParsedArguments parsed;
  std::string error;
  if (!ParseArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), table, &parsed, &error))
    ExitWithUsageError(program, error);
  if (parsed.help) {
    std::fputs(usage, stdout);
    // stdout may be buffered, so a failed write, as to a full disk, may show only at the flush;
    // the status is then 1.
    std::exit(std::fflush(stdout) == 0 ? 0 : 1);
  }
  if (parsed.version) {
    std::printf("%s %s\n", program, ProgramVersion());
    std::exit(std::fflush(stdout) == 0 ? 0 : 1);
  }
  // operands[maxOperands] is the first one too many: with a limit of 1 and operands a, b, c the
  // message names b.
  if (parsed.operands.size() > maxOperands)
    ExitWithUsageError(program, maxOperands == 0 ? "unexpected argument " + parsed.operands[0]
                                                 : "unexpected operand " + parsed.operands[maxOperands]);
  if (parsed.operands.size() < minOperands) ExitWithUsageError(program, "missing operand");
  return parsed;
}

bool ParseWholeNumber(const std::string& text, long long lowest, long long highest, long long* out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // On overflow strtoll returns the nearest limit of long long and sets errno; the range test
  // alone would accept that when highest is the same value.
  if (errno != 0 || *end != '\0' || value < lowest || value > highest) return false;
  *out = value;
  return true;
}

bool ParseSeconds(const std::string& text, double* out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan", hence isfinite. For "abc" it consumes nothing, so *end is
  // 'a' and the text is refused.
  if (*end != '\0' || !std::isfinite(value) || std::fabs(value) >= 1e6) return false;
  *out = value;
  return true;
}
