// Action in the real zelko: two clips of bars made from the Processing menu are entered from
// the Effects menu's Action row as front, back, matte and a destination on the next reel; the
// module is left again by its Done row.
#include <gtest/gtest.h>

#include <string>

#include "tests/program/morph_replay.h"
#include "tests/program/program_run.h"

namespace {

using namespace program_run;

class ActionPage : public ProgramRun {};

// The Effects menu's Action row stands at (450, 94), 190 x 34; the pick takes the front on
// reel 0, the back on reel 1, the matte on reel 0 and the destination on reel 2.
TEST_F(ActionPage, EntersFromTheEffectsMenuAndLeaves) {
  const std::string toAction = Click(135, 197) + Click(545, 111) + Click(640, 875) + Click(640, 675) +
                               Click(640, 875) + Click(640, 475);
  const std::string script = "idle\n" + ToDesktop + Bars + toAction + Back + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  // The pick of four roles leads into the Action menu, and Done back to Effects.
  const size_t entry = log.find("\t[Action]\tActionEffects\n");
  ASSERT_NE(entry, std::string::npos) << log;
  const size_t shown = log.find("\tAction\n", entry);
  ASSERT_NE(shown, std::string::npos) << log;
  const size_t done = log.find("\t[Done]\tActionEnd\n", shown);
  ASSERT_NE(done, std::string::npos) << log;
  EXPECT_NE(log.find("\tEffects\n", done), std::string::npos) << log;
}

}  // namespace
