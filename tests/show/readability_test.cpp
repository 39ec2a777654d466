// The facts read where the show puts them: text_readability runs the whole show at 30 fps in a
// fresh folder and reports each fact word of the zooming text and the facts picture
// (tools/fact_readability.h says how it measures).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "app/show_constants.h"
#include "show/show_support.h"

namespace {

using showtest::RunProgram;
using showtest::RunResult;
using showtest::ScratchDir;

TEST(Readability, EveryFactWordReadsOutsideTheFlashesAndTheFactsPictureSoonAfterItStarts) {
  SKIP_WITHOUT_CONTENT();
  ScratchDir dir("readability");
  dir.LinkContent();
  // A limit against a hang, not a time to meet: the sanitizer build takes minutes.
  const RunResult r = RunProgram(showtest::ProgramDir() + "/text_readability", {}, dir.path, {}, 900);
  EXPECT_EQ(dir.Listing(), (std::vector<std::string>{PACK_PATH, MUSIC_PATH})) << "left behind by the run";
  ASSERT_EQ(r.status, 0) << r.err;

  // "  quarne  image 20 at 8.50 s: on canvas 0.90 s, display 0.67 s, readable 0.67 s = 100%[, white flash 254]"
  const std::regex word(R"(^  (\S+) +image +(\d+) at +([\d.-]+) s: .* = +(\d+)%(, white flash (\d+))?$)");
  const std::regex facts(R"(^facts picture from ([\d.]+) s: readable from ([\d.]+) s)");
  std::set<std::string> seen;
  double factsFrom = -1;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) {
    std::smatch m;
    if (std::regex_match(line, m, word)) {
      const std::string where = m[1].str() + " (image " + m[2].str() + " at " + m[3].str() + " s)";
      seen.insert(m[1]);
      // Shown at all, readable for 80% of its display, and no flash while it is on the canvas.
      EXPECT_GE(std::stod(m[3]), 0.0) << where << " is never drawn";
      EXPECT_GE(std::stoi(m[4]), 80) << where << " reads for too little of its display";
      EXPECT_FALSE(m[5].matched) << where << " is on the canvas in a white flash";
    } else if (std::regex_search(line, m, facts)) {
      factsFrom = std::stod(m[2]);
    }
  }
  for (const char* fact : {EVENT_NAME, EVENT_EDITION, EVENT_FIRST_DAY, EVENT_LAST_DAY, EVENT_MONTH, EVENT_TOWN,
                           EVENT_REGION})
    EXPECT_EQ(seen.count(fact), 1u) << fact << " is not among the zooming words";
  // The facts picture starts at 44.5 s at level 0, rising by 31.875 a second: its brightest
  // letters stand 48 above the ground (the measure's least contrast) at 46.0 s at the soonest.
  ASSERT_GT(factsFrom, 0) << "the facts picture never reads\n" << r.out;
  EXPECT_LE(factsFrom, CUE_TIMES[CUE_FACTS] + 1.9);
}

}  // namespace
