// The builder makes the same bytes on every run: a second run into a scratch folder matches
// what the build wrote into the show folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/manifest.h"
#include "content/built_content.h"

namespace {

TEST(ContentBuilder, SecondRunWritesTheSameBytes) {
#ifdef INTRO_CONTENT_BUILT
  namespace fs = std::filesystem;
  const fs::path scratch = fs::temp_directory_path() / ("content-rerun-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  const std::string command = std::string("\"") + CONTENT_BUILDER + "\" \"" + DEJAVU_FONT_DIR + "\" \"" +
                              scratch.string() + "\" \"" + (scratch / "sheet.png").string() + "\" > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : {PACK_PATH, MUSIC_PATH}) {
    const std::vector<uint8_t> again = ReadBytes((scratch / name).string());
    EXPECT_FALSE(again.empty()) << name;
    EXPECT_TRUE(again == ReadBytes(SHOW_DIR + "/" + name)) << name << " differs between two runs";
  }
  fs::remove_all(scratch);
#else
  SKIP_UNLESS_CONTENT_BUILT();
#endif
}

}  // namespace
