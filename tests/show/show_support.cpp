/*
 * Runs programs in child processes and hands back their exit status and captured output, using
 * throwaway folders that vanish with their ScratchDir. Separately, it records the layer calls of
 * the shared show: Start hooks Record into its work stack, calls pile up in the static lists, and
 * Stop unhooks it.
 */
#include "show/show_support.h"

#include "show/show_state.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/main_loop.h"
#include "app/manifest.h"
#include "imaging/layer_stack.h"

namespace showtest {

std::string ProgramDir() { return INTRO_SHOW_DIR; }

std::string ContentDir() {
  const char* other = std::getenv("INTRO_SHOW_CONTENT");
  // A variable set to an empty string counts as unset.
  return other && *other ? other : INTRO_SHOW_DIR;
}

bool ContentBuilt() {
  return fs::exists(fs::path(ContentDir()) / PACK_PATH) && fs::exists(fs::path(ContentDir()) / MUSIC_PATH);
}

ScratchDir::ScratchDir(const std::string& label) {
  // mkdtemp overwrites the X's in place, so pattern holds the real folder name afterwards.
  std::string pattern = (fs::temp_directory_path() / ("show-" + label + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a folder like " << pattern;
  path = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

void ScratchDir::LinkContent() const {
  for (const char* name : {PACK_PATH, MUSIC_PATH}) fs::create_symlink(fs::path(ContentDir()) / name, path / name);
}

std::vector<std::string> ScratchDir::Listing() const {
  std::vector<std::string> names;
  // Folders are listed as well as what they hold, and iteration order is unspecified, hence the
  // sort.
  for (const auto& entry : fs::recursive_directory_iterator(path))
    names.push_back(entry.path().lexically_relative(path).string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                     const std::vector<std::pair<std::string, const char*>>& env, int timeoutSeconds) {
  RunResult result;
  // The output goes to a folder of its own, so the capture files never show up in a listing of
  // cwd.
  ScratchDir capture("output");
  const fs::path outPath = capture.path / "out", errPath = capture.path / "err";
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return result;
  }
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    // Pairs apply in order and overwrite, so a later one wins over an earlier one of the same
    // name; a null value removes the variable.
    for (const auto& [name, value] : env) {
      if (value)
        setenv(name.c_str(), value, 1);
      else
        unsetenv(name.c_str());
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    alarm(static_cast<unsigned>(timeoutSeconds));  // a pending alarm survives exec
    execv(program.c_str(), argv.data());
    // Reached only if execv fails. _exit ends the forked copy without running the test process's
    // exit handlers.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives 128 plus its number, so a timeout's SIGALRM (14 on Linux)
  // reads as 142.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

std::vector<BlurCall> Trace::blurs;
std::vector<AddScaledCall> Trace::addScaled;
std::vector<SpriteCall> Trace::sprites;
std::vector<CrossFadeCall> Trace::crossFades;

namespace {

// Keeps only the arguments the tests' records hold; other operations are ignored.
void Record(const LayerCall& c) {
  const int* a = c.args;
  switch (c.op) {
    case OP_BLUR_ROWS:
    case OP_BLUR_COLUMNS: Trace::blurs.push_back({c.op == OP_BLUR_ROWS, a[0], a[1], a[4]}); break;
    case OP_ADD_SCALED: Trace::addScaled.push_back({a[0], a[1], a[2]}); break;
    case OP_CROSS_FADE: Trace::crossFades.push_back({a[0], a[1], a[2], a[3]}); break;
    case OP_DRAW_SPRITE_SCALED: Trace::sprites.push_back({a[0], a[1], a[2], a[3], c.scale, a[4]}); break;
  }
}

}  // namespace

void Trace::Clear() {
  blurs.clear();
  addScaled.clear();
  sprites.clear();
  crossFades.clear();
}

void Trace::Start() {
  Clear();
  // Needs the show already started, since Show() dereferences its pointer.
  Show().workStack.trace = Record;
}

// The recorded lists stay readable until the next Clear or Start.
void Trace::Stop() { Show().workStack.trace = nullptr; }

}  // namespace showtest
