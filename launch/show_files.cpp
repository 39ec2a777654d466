/*
 * Decides which folder the show runs in and, when that is a temporary one, sees to its removal.
 * EnterShowFolder leaves at once if the working folder has a show file; otherwise it picks a
 * source folder, copies both files into a fresh run folder and forks. The child changes into that
 * folder and returns to the caller, while the parent stays in WaitAndClean until the child is
 * gone. The two share signal handling: stop requests are blocked across the fork and released on
 * each side once it is ready.
 */
#include "launch/show_files.h"

#include <fcntl.h>
#include <limits.h>
#include <ftw.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/show_constants.h"

#ifndef INTRO_DATA_FROM_BIN
#error "the build defines INTRO_DATA_FROM_BIN and INTRO_DATA_DIR (the installed data folder)"
#endif

namespace {

const char* const SHOW_FILES[2] = {PACK_PATH, MUSIC_PATH};

// "a/bin/../share/x" as "a/share/x", so messages name the folders as people write them.
std::string Tidy(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// Accepts null, so an unset variable can be passed straight in. Creating an entry in a folder
// needs both write and search permission, hence W_OK | X_OK.
bool UsableBase(const char* folder) {
  struct stat info;
  return folder != nullptr && folder[0] == '/' && stat(folder, &info) == 0 && S_ISDIR(info.st_mode) &&
         access(folder, W_OK | X_OK) == 0;
}

// Copies one file into the run folder; the copy is this user's alone.
bool CopyFile(const std::string& from, const std::string& to, std::string* error) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = from + ": " + std::strerror(errno);
    return false;
  }
  // O_EXCL makes an existing name an error instead of overwriting it.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    *error = to + ": " + std::strerror(errno);
    close(in);
    return false;
  }
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    ssize_t done = got < 0 ? -1 : 0;
    // write may take less than asked: of 65536 bytes read, a first write of 40000 leaves 25536 for
    // the next round. done becomes -1 on failure, and got tells whether reading or writing failed.
    while (done >= 0 && done < got) {
      const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      done = put < 0 ? -1 : done + put;
    }
    if (done < 0) {
      *error = (got < 0 ? from : to) + ": " + std::strerror(errno);
      ok = false;
      break;
    }
  }
  close(in);
  // Some file systems report a failed write only at close. Testing ok second closes the file in
  // every case and keeps an earlier error message.
  if (close(out) != 0 && ok) {
    *error = to + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

volatile pid_t showProcess = -1;

void PassOn(int signal) {
  // The test matters because kill(-1, ...) would signal every process this user may signal.
  if (showProcess > 0) kill(showProcess, signal);
}

// The run folder's process: waits for the show, removes the folder, ends as the show did.
[[noreturn]] void WaitAndClean(pid_t child, const std::string& runFolder, const sigset_t& mask) {
  showProcess = child;
  struct sigaction pass = {};
  pass.sa_handler = PassOn;
  sigemptyset(&pass.sa_mask);
  sigaction(SIGTERM, &pass, nullptr);
  sigaction(SIGHUP, &pass, nullptr);
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  // Unblocked only now, with showProcess set and the handlers in place, so a SIGTERM that arrived
  // since the fork is delivered here and passed on instead of killing this process before it
  // cleans up.
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  int status = 0;
  // A passed-on signal interrupts waitpid with EINTR; the wait then resumes.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  RemoveTree(runFolder);
  if (WIFEXITED(status)) std::_Exit(WEXITSTATUS(status));
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
  // End by the same signal so a shell sees what happened, except where that would write a
  // second core file for the show's crash.
  bool dumps = false;
  for (int s : {SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS, SIGXCPU, SIGXFSZ})
    dumps = dumps || s == signal;
  if (!dumps) {
    // SIGTERM and SIGHUP have the PassOn handler here and SIGINT is ignored, so without the
    // default action raise would not end the process.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
  }
  // Reached for the core-dumping signals: SIGSEGV, 11 on Linux, gives status 139, as a shell
  // reports it.
  std::_Exit(128 + signal);
}

}  // namespace

std::vector<std::string> InstalledDataFolders(const std::string& exeDir) {
  std::vector<std::string> folders;
  auto add = [&](const std::string& folder) {
    // Normalised before comparing, so "/usr/bin/../share/x" and "/usr/share/x" count as one
    // folder.
    const std::string tidy = Tidy(folder);
    for (const std::string& f : folders)
      if (f == tidy) return;
    folders.push_back(tidy);
  };
  if (!exeDir.empty()) add(exeDir + "/" + INTRO_DATA_FROM_BIN);
  add(INTRO_DATA_DIR);
  return folders;
}

bool HoldsShowFiles(const std::string& folder) {
  for (const char* name : SHOW_FILES) {
    const std::string path = folder + "/" + name;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), R_OK) != 0) return false;
  }
  return true;
}

std::string ExecutableFolder() {
  char path[PATH_MAX];
  // readlink adds no terminator, so one byte is kept free for it.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  path[length] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return "";
  *slash = '\0';
  // For "/intro" the only slash is the first character, and cutting there leaves "", which stands
  // for the root folder.
  return path[0] ? path : "/";
}

std::string RunFolderBase() {
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* folder = std::getenv(variable);
    if (UsableBase(folder)) return folder;
  }
  return UsableBase("/tmp") ? "/tmp" : "";
}

void RemoveTree(const std::string& folder) {
  // FTW_DEPTH visits contents before their folder, since remove fails on a folder that is not
  // empty. The callback returns 0 even when remove fails, so the walk goes on.
  nftw(
      folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path), 0; }, 16,
      FTW_DEPTH | FTW_PHYS);
}

bool HasEitherShowFile(const std::string& folder) {
  struct stat info;
  // lstat does not follow links, so even a dangling link counts as present.
  for (const char* name : SHOW_FILES)
    if (lstat((folder + "/" + name).c_str(), &info) == 0) return true;
  return false;
}

void EnterShowFolder(const char* program) {
  char here[PATH_MAX];
  // A folder with either file is the show's: it runs there and says itself what is wrong with a
  // missing or damaged one.
  if (HasEitherShowFile(".")) return;

  const std::vector<std::string> folders = InstalledDataFolders(ExecutableFolder());
  std::string source;
  for (const std::string& folder : folders)
    if (HoldsShowFiles(folder)) {
      source = folder;
      break;
    }
  if (source.empty()) {
    std::string searched = getcwd(here, sizeof here) ? here : ".";
    for (const std::string& folder : folders) searched += ", " + folder;
    std::fprintf(stderr, "%s: %s and \"%s\" are in none of the folders searched: %s\n", program, PACK_PATH,
                 MUSIC_PATH, searched.c_str());
    std::exit(1);
  }

  const std::string base = RunFolderBase();
  if (base.empty()) {
    std::fprintf(stderr, "%s: no folder to run in: $XDG_RUNTIME_DIR, $TMPDIR and /tmp are not writable\n", program);
    std::exit(1);
  }
  std::string runFolder = base + "/" + program + "-XXXXXX";
  // mkdtemp replaces the X's in place, so runFolder holds the real name from here on.
  if (mkdtemp(&runFolder[0]) == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", program, runFolder.c_str(), std::strerror(errno));
    std::exit(1);
  }
  std::string error;
  for (const char* name : SHOW_FILES)
    if (error.empty()) CopyFile(source + "/" + name, runFolder + "/" + name, &error);
  if (!error.empty()) {
    RemoveTree(runFolder);
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    std::exit(1);
  }

  // Text still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  // Termination requests wait until the parent passes them on (or the child has its own).
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  sigprocmask(SIG_BLOCK, &stops, &before);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    RemoveTree(runFolder);
    std::fprintf(stderr, "%s: cannot start: %s\n", program, std::strerror(errno));
    std::exit(1);
  }
  if (child > 0) WaitAndClean(child, runFolder, before);
  sigprocmask(SIG_SETMASK, &before, nullptr);

  // The show. If the waiting process is gone, a SIGTERM ends the show the way a close does.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The death signal covers only a parent that dies after prctl; a changed parent id shows it died
  // before.
  if (getppid() != parent) raise(SIGTERM);
  // Exiting here is enough: the waiting parent removes the folder and ends with the same status 1.
  if (chdir(runFolder.c_str()) != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", program, runFolder.c_str(), std::strerror(errno));
    std::exit(1);
  }
}
