// Where an installed program finds the show's two files (the pack and the soundtrack).
//
// Started in a folder that holds either of them (as anything: a file, a link, a folder), a
// program runs there, unpacking data/ as it always has and reporting a missing or damaged file
// itself. Anywhere else it looks, in order, in the data folder of its installed tree
// (../share/<package> from its bin folder, so an unpacked archive works wherever it is put)
// and in the data folder it was built for. (A build tree's programs are run in build/show.) From the first that holds both it copies them into a private run folder, a fresh
// mkdtemp folder (mode 0700, so two users never meet) under $XDG_RUNTIME_DIR, else $TMPDIR,
// else /tmp, and runs the show there: the working folder is never written to, and read-only
// installs and read-only working folders work.
//
// The run folder goes when the show ends, however it ends: the process forks, the child runs
// the show inside the folder, and the parent waits, removes the folder and ends with the
// child's status (or its signal). A crash or SIGKILL of the show leaves nothing either. The
// parent ignores SIGINT and SIGQUIT (the terminal sends them to both; the show handles them)
// and passes SIGTERM and SIGHUP on to the child.
#pragma once

#include <string>
#include <vector>

// The folders searched after the working folder, in order, without repeats, links resolved.
// exeDir is the folder of the running executable ("" when unknown).
std::vector<std::string> InstalledDataFolders(const std::string& exeDir);

// True when the folder holds both of the show's files as readable regular files.
bool HoldsShowFiles(const std::string& folder);

// True when either of the show's file names exists in the folder, as anything.
bool HasEitherShowFile(const std::string& folder);

// The folder of /proc/self/exe, "" when it cannot be read.
std::string ExecutableFolder();

// The parent folder for run folders: $XDG_RUNTIME_DIR, $TMPDIR, /tmp, the first that is an
// absolute path to a folder this user may write. "" when none is.
std::string RunFolderBase();

// Makes the show's files reachable in the working folder, as above. Returns in the process
// that is to run the show (its working folder then holds the files). On failure prints one
// line "<program>: ..." (naming every folder searched when the files are nowhere) and exits 1.
void EnterShowFolder(const char* program);

// Removes a folder and everything below it, without following links. For the run folder.
void RemoveTree(const std::string& folder);
