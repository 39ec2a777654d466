// Whole runs in fresh processes: the golden frames, two runs giving the same show, and the
// programs' start-up failures with their messages, status and clean working folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/manifest.h"
#include "app/runner/headless_show.h"
#include "app/show.h"
#include "assets/pak_archive.h"
#include "content/built_content.h"
#include "platform/crt_rand.h"
#include "show/show_support.h"

namespace {

using showtest::fs::path;
using showtest::RunProgram;
using showtest::RunResult;
using showtest::ScratchDir;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string FrameHashes() { return showtest::ProgramDir() + "/frame_hashes"; }

// The frame tool in a fresh folder holding the content; the folder must hold nothing more
// afterwards.
RunResult RunFrameHashes(const std::vector<std::string>& args) {
  ScratchDir dir("frames");
  dir.LinkContent();
  // A limit against a hang, not a time to meet: the sanitizer build takes minutes.
  RunResult r = RunProgram(FrameHashes(), args, dir.path, {}, 900);
  EXPECT_EQ(dir.Listing(), (std::vector<std::string>{PACK_PATH, MUSIC_PATH})) << "left behind by the run";
  return r;
}

TEST(GoldenFrames, MatchTheCommittedHashes) {
  SKIP_WITHOUT_CONTENT();
  const RunResult r = RunFrameHashes({"--golden"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(std::string(INTRO_SOURCE_DIR) + "/tests/show/golden_frames.txt");
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> want = Lines(golden), got = Lines(r.out);
  ASSERT_FALSE(want.empty()) << "tests/show/golden_frames.txt is missing";
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "(nothing)", g = i < got.size() ? got[i] : "(nothing)";
    EXPECT_EQ(g, w) << "line " << i + 1
                    << "; if the change of the picture is intended, regenerate as tests/show/golden_frames.txt says";
  }
}

// Two runs draw the same tables and show the same frames. The tables are the generator's first
// draws from its start at 1, in start-up order: the stars (x, then speed), then the word
// offsets of groups 1, 2, 3 and 4 (dx, then dy), group 3's 14 draws included although nothing
// shows that group.
TEST(TwoRuns, GiveTheSameStarsWordOffsetsAndFrames) {
  SKIP_WITHOUT_CONTENT();
  const RunResult first = RunFrameHashes({"--fps", "15", "--tables", "--every", "1"});
  const RunResult second = RunFrameHashes({"--fps", "15", "--tables", "--every", "1"});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(first.out == second.out) << "the two runs differ";

  crt::srand(1);
  std::ostringstream tables;
  for (int k = 0; k < 20; ++k) {
    const int x = crt::rand() % 320;
    const float speed = static_cast<float>(crt::rand() % 20) * 0.1f - 1.0f;
    tables << "star " << k << " " << x << " " << std::fixed;
    tables.precision(1);
    tables << speed << "\n";
  }
  const int counts[] = {20, 10, 7, 20};
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < counts[g]; ++i) {
      const int dx = crt::rand() % 60 - 40;
      const int dy = crt::rand() % 40 - 20;
      tables << "offsets " << g + 1 << " " << i << " " << dx << " " << dy << "\n";
    }
  EXPECT_EQ(first.out.substr(0, tables.str().size()), tables.str());

  // 4 s of loading and 90 s of show at 15 fps; the frame at 90.0 s is composed, not shown.
  const std::vector<std::string> lines = Lines(first.out);
  int frames = 0;
  for (const std::string& l : lines) frames += l.rfind("frame ", 0) == 0;
  EXPECT_EQ(frames, 61 + 1350);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "end 1350 89.933334");
}

// ---- start-up failures of the program itself ----

struct Failure {
  const char* name;
  std::vector<std::pair<std::string, const char*>> env;  // on top of the dummy drivers
  bool pack, music;                                       // link the built file into the folder
  std::vector<std::pair<std::string, std::string>> files;  // written into the folder
  std::regex message;
  bool onStdout;  // the audio library's messages go to standard output
  // Makes what files cannot (a FIFO, a folder) in the folder; returns the names it made.
  std::vector<std::string> (*prepare)(const path& dir) = nullptr;
};

// A PNG that is only its signature and header chunk, claiming width x height: enough for the
// loader to refuse it before any pixel is decoded.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
  auto be32 = [](std::string& s, uint32_t v) {
    for (int b = 3; b >= 0; --b) s += static_cast<char>((v >> (8 * b)) & 0xFF);
  };
  std::string chunk = "IHDR";
  be32(chunk, width);
  be32(chunk, height);
  chunk += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : chunk) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  std::string png("\x89PNG\r\n\x1a\n", 8);
  be32(png, 13);
  png += chunk;
  be32(png, ~crc);
  return png;
}

std::vector<uint8_t> BuildPack(const std::vector<PackEntry>& entries, const std::vector<uint8_t>& magic) {
  std::vector<uint8_t> out(magic.begin(), magic.begin() + 19);
  for (const PackEntry& e : entries) {
    const uint32_t size = static_cast<uint32_t>(e.data.size());
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(size >> (8 * b)));
    out.push_back(static_cast<uint8_t>(e.name.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<uint8_t> ReadBytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Every start-up failure: one clear line naming what failed, status 1, and nothing left in the
// working folder but what was put there (the unpacked data/ folder is gone again).
TEST(StartUpFailures, SayWhatFailedExitWithStatus1AndLeaveNothing) {
  SKIP_WITHOUT_CONTENT();
  const std::vector<uint8_t> packBytes = ReadBytes(showtest::ContentDir() + "/" + PACK_PATH);
  std::vector<PackEntry> entries;
  ASSERT_TRUE(ParsePack(packBytes, &entries));

  std::vector<PackEntry> brokenTitle = entries, noCredits;
  for (PackEntry& e : brokenTitle)
    if (e.name == "data/title.png") e.data.resize(e.data.size() / 3);  // cut inside its image data
  for (const PackEntry& e : entries)
    if (e.name != "data/cred.png") noCredits.push_back(e);
  std::vector<PackEntry> notPng = entries;
  for (PackEntry& e : notPng)
    if (e.name == "data/end.png") e.data.assign(200, 'x');
  std::vector<PackEntry> titleBomb = entries, wideWord = entries;
  for (PackEntry& e : titleBomb)
    if (e.name == "data/title.png") e.data = ReadBytesOf(PngHeaderOnly(8192, 8192));
  for (PackEntry& e : wideWord)
    if (e.name == "data/hello.png") e.data = ReadBytesOf(PngHeaderOnly(4096, 4096));
  std::vector<uint8_t> garbage(packBytes.begin(), packBytes.begin() + 4000);
  for (size_t i = 19; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);

  const Failure failures[] = {
      {"no pack", {}, false, true, {}, std::regex("^data\\.pak: cannot read the pack: cannot open: No such file or directory\n$"), false},
      {"pack of garbage", {}, false, true, {{PACK_PATH, Text(garbage)}}, std::regex("data/mirtalo\\.png: .+\n$"),
       false},
      {"picture cut short", {}, false, true, {{PACK_PATH, Text(BuildPack(brokenTitle, packBytes))}},
       std::regex("^data/title\\.png: .+\n$"), false},
      {"picture missing from the pack", {}, false, true, {{PACK_PATH, Text(BuildPack(noCredits, packBytes))}},
       std::regex("^data/cred\\.png: .+\n$"), false},
      {"picture that is no PNG", {}, false, true, {{PACK_PATH, Text(BuildPack(notPng, packBytes))}},
       std::regex("^data/end\\.png: .+\n$"), false},
      {"picture claiming 8192x8192 pixels", {}, false, true, {{PACK_PATH, Text(BuildPack(titleBomb, packBytes))}},
       std::regex("^data/title\\.png: PNG picture of 8192x8192 pixels is larger than the 320x200 canvas\n$"), false},
      {"word picture larger than the canvas", {}, false, true, {{PACK_PATH, Text(BuildPack(wideWord, packBytes))}},
       std::regex("^data/hello\\.png: PNG picture of 4096x4096 pixels is larger than the 320x200 canvas\n$"), false},
      {"the user's own file in data/", {}, true, true, {{"data/title.png", "the user's"}},
       std::regex("^data\\.pak: \"data/title\\.png\" already exists and is not this program's; nothing was "
                  "unpacked \\(move it away or run the show in another folder\\)\n$"),
       false},
      {"no soundtrack", {}, true, false, {}, std::regex("^Error\\([0-9]+\\): Can't play the file\n$"), true},
      {"soundtrack that is a FIFO", {}, true, false, {}, std::regex("^Error\\(4\\): Can't play the file\n$"), true,
       [](const path& dir) {
         EXPECT_EQ(mkfifo((dir / MUSIC_PATH).c_str(), 0666), 0);
         return std::vector<std::string>{MUSIC_PATH};
       }},
      {"soundtrack that is a folder", {}, true, false, {}, std::regex("^Error\\(4\\): Can't play the file\n$"), true,
       [](const path& dir) {
         showtest::fs::create_directory(dir / MUSIC_PATH);
         return std::vector<std::string>{MUSIC_PATH};
       }},
      {"soundtrack that is no music",
       {},
       true,
       false,
       {{MUSIC_PATH, std::string(5000, '\0')}},
       std::regex("^Error\\([0-9]+\\): Can't play the file\n$"),
       true},
      {"no sound device (the player's own line)", {{"SDL_AUDIODRIVER", "nonexistent"}}, true, true, {},
       std::regex("^Error\\([0-9]+\\): Can't initialize device\n$"), true},
      {"no sound device", {{"SDL_AUDIODRIVER", "nonexistent"}}, true, true, {},
       std::regex("^intro_windowed: no sound device could be opened \\(audio driver \"nonexistent\": [^\n]+\\); "
                  "to play the show without sound, start it with SDL_AUDIODRIVER=dummy\n$"),
       false},
      {"no display driver", {{"SDL_VIDEODRIVER", "nonexistent"}}, true, true, {},
       std::regex("^intro_windowed: cannot [^\n]+\n$"), false},
      {"no X display", {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}}, true, true,
       {}, std::regex("^intro_windowed: cannot [^\n]+\n$"), false},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    ScratchDir dir("failure");
    std::vector<std::string> put;
    if (f.pack) put.push_back(PACK_PATH);
    if (f.music) put.push_back(MUSIC_PATH);
    for (const std::string& name : put)
      showtest::fs::create_symlink(path(showtest::ContentDir()) / name, dir.path / name);
    for (const auto& [name, bytes] : f.files) {
      const path parent = path(name).parent_path();
      if (!parent.empty() && showtest::fs::create_directories(dir.path / parent)) put.push_back(parent.string());
      std::ofstream(dir.path / name, std::ios::binary) << bytes;
      put.push_back(name);
    }
    if (f.prepare)
      for (const std::string& name : f.prepare(dir.path)) put.push_back(name);
    std::sort(put.begin(), put.end());
    std::vector<std::pair<std::string, const char*>> env{{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    env.insert(env.end(), f.env.begin(), f.env.end());
    const RunResult r = RunProgram(showtest::ProgramDir() + "/intro_windowed", {}, dir.path, env, 60);
    EXPECT_EQ(r.status, 1) << "stdout: " << r.out << "\nstderr: " << r.err;
    const std::string& said = f.onStdout ? r.out : r.err;
    EXPECT_TRUE(std::regex_search(said, f.message)) << "stdout: " << r.out << "\nstderr: " << r.err;
    EXPECT_EQ(dir.Listing(), put);
    for (const auto& [name, bytes] : f.files)
      EXPECT_EQ(Text(ReadBytes((dir.path / name).string())), bytes) << name << " was changed";
  }
}

// A soundtrack cut short (its first 10 KB: 0.6 s of music) is one line naming the file and
// where it ends, and the show still plays to its end.
TEST(StartUpFailures, CutShortSoundtrackIsOneLineAndTheShowPlaysOn) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("cut");
  showtest::fs::create_symlink(path(showtest::ContentDir()) / PACK_PATH, dir.path / PACK_PATH);
  const std::vector<uint8_t> music = ReadBytes(showtest::ContentDir() + "/" + MUSIC_PATH);
  ASSERT_GT(music.size(), 10240u);
  std::ofstream(dir.path / MUSIC_PATH, std::ios::binary).write(reinterpret_cast<const char*>(music.data()), 10240);
  const RunResult r = RunProgram(FrameHashes(), {"--fps", "1"}, dir.path, {}, 900);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.err, std::regex("frame_hashes: the soundtrack \"dralvenk - quenthrix\\.mp3\" ends at "
                                                 "0\\.[1-9] s, before the 65\\.5 s of music the show plays \\(is the "
                                                 "file cut short\\?\\); the show plays on\n")))
      << r.err;
  EXPECT_NE(r.out.find("end 90 "), std::string::npos) << "the show did not play to its end: " << r.out;
  EXPECT_EQ(dir.Listing(), (std::vector<std::string>{PACK_PATH, MUSIC_PATH}));
}

// ---- start-up stopped half-way through unpacking ----

int holdAfterFiles = 0;
int holdReadyFd = -1;

// Starts the show's start-up in a child process in dir and returns once the child holds it
// with holdAfter of the pack's files written (the extraction's test hook tells the parent
// through a pipe, then waits for good): the state a signal or a kill finds it in.
pid_t StartUpHeldAfter(const path& dir, int holdAfter) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  holdAfterFiles = holdAfter;
  holdReadyFd = ready[1];
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    pakHooks.written = [](int created) {
      if (created != holdAfterFiles) return;
      if (write(holdReadyFd, "x", 1) != 1) _exit(125);
      for (;;) pause();
    };
    RunOptions headless;
    headless.headless = true;
    UsePlatform(headless);
    ShowState show;
    StartUp(show, 0);
    _exit(124);  // start-up ended without reaching the hold
  }
  close(ready[1]);
  char byte;
  const bool held = pid > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (pid > 0 && !held) {
    int status;
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "start-up never reached " << holdAfter << " files: status " << status;
    return -1;
  }
  return pid;
}

constexpr int HOLD_AFTER_FILES = 20;  // of the pack's 53

// A stop signal while the pack's files exist: they, the journal and data/ are gone, and the
// signal ended the program as it would have.
TEST(StartUpFailures, StopSignalsDuringStartUpLeaveNothing) {
  SKIP_WITHOUT_CONTENT();
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir("signal");
    dir.LinkContent();
    const pid_t pid = StartUpHeldAfter(dir.path, HOLD_AFTER_FILES);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(showtest::fs::exists(dir.path / "data" / PAK_JOURNAL_NAME));
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(dir.Listing(), (std::vector<std::string>{PACK_PATH, MUSIC_PATH}));
  }
}

// A run killed half-way through unpacking (SIGKILL: nothing of it runs) leaves its files and
// journal; the next run in the folder removes them, says so once and plays the show, leaving
// nothing. If the user changed one of the files meanwhile, that file is theirs: the next run
// removes the rest but refuses, as it refuses any file of the user's.
TEST(StartUpFailures, NextRunAfterAKilledOneCleansUpAndPlays) {
  SKIP_WITHOUT_CONTENT();
  std::vector<PackEntry> entries;
  ASSERT_TRUE(ParsePack(ReadBytes(showtest::ContentDir() + "/" + PACK_PATH), &entries));
  const std::string changed = entries[0].name;
  const std::string cleaned = "data.pak: cleaned up after an earlier run in this folder that did not finish: removed ";
  struct {
    bool change;
    int status;
    std::string err;  // the whole of stderr
    std::vector<std::string> left;
  } const cases[] = {
      {false, 0, cleaned + std::to_string(HOLD_AFTER_FILES) + " files it had unpacked\n", {PACK_PATH, MUSIC_PATH}},
      {true, 1,
       cleaned + std::to_string(HOLD_AFTER_FILES - 1) + " files it had unpacked; 1 file it listed differs from the pack and was left, \"" +
           changed + "\" first\ndata.pak: \"" + changed +
           "\" already exists and is not this program's; nothing was unpacked (move it away or run the show in "
           "another folder)\n",
       {"data", changed, PACK_PATH, MUSIC_PATH}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change ? "a file changed" : "as the killed run left it");
    ScratchDir dir("killed");
    dir.LinkContent();
    const pid_t pid = StartUpHeldAfter(dir.path, HOLD_AFTER_FILES);
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(dir.Listing().size(), 2u + 1u + 1u + HOLD_AFTER_FILES) << "the pack, the soundtrack, data/, the journal and the files";
    if (c.change) std::ofstream(dir.path / changed, std::ios::binary) << "the user's";

    const RunResult r = RunProgram(FrameHashes(), {"--fps", "1"}, dir.path, {}, 900);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0) {
      EXPECT_NE(r.out.find("end 90 "), std::string::npos) << "the show did not play to its end: " << r.out;
    }
    std::vector<std::string> left = c.left;
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dir.Listing(), left);
  }
}

}  // namespace
