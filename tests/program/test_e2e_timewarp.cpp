// The timewarp in the real zelko: a ten-frame clip made in the Processing menu, then from the
// Effects menu's Timewarp page a constant-speed clip at 200 percent, a reverse, and an
// animated clip forced from the edit page's default two-key curve; each result is picked as
// the next front so that the pick log gives its length.
#include <gtest/gtest.h>

#include <regex>

#include "tests/program/program_run.h"

namespace {

using namespace program_run;

// Places by the buttons' centres (default.shell, default.desktop, default.processing,
// default.timewarp) and reels 0 to 2 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string ToProcessing = ToDesktop + Click(535, 197), ToEffects = Click(135, 197);
const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187);
const std::string Frames10 = Tap(1160, 187) + "key 10\\r\nidle\n";
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675), Reel2 = Click(640, 475);
const std::string ToTimewarp = Click(347, 225), Select = Click(142, 301), Edit = Click(552, 301),
                  Reverse = Click(757, 301), Percent200 = Tap(552, 263) + "key 200\\r\nidle\n";
const std::string First = Click(70, 287), Force = Click(955, 287), Leave = Click(1160, 37);

class Timewarp : public ProgramRun {};

TEST_F(Timewarp, ConstantReversedAndAnimatedClips) {
  const std::string clip = ToProcessing + Frames10 + ColorFrameMode + ColorFrame + Reel0 + Back + ToEffects;
  // The Effects menu's item enters the page and makes a clip at 100 percent from reel 0 on
  // reel 1; then 200 percent; each result is then picked as the next front.
  const std::string script = "idle\n" + clip + ToTimewarp + Reel0 + Reel1 + Percent200 + Select + Reel0 + Reel1 +
                             Select + Reel1 + Reel2 + Reverse + Reel0 + Reel2 + Select + Reel2 + Reel1 + Edit +
                             Reel1 + First + Force + Leave + Select + Reel1 + Reel2 + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  std::vector<int> lengths;
  const std::regex pick("\t\t\t\"[^\"]*\" \\(Frames=(\\d+) Frame=0 Clip=\\d+\\)\n");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), pick); it != std::sregex_iterator(); ++it)
    lengths.push_back(std::stoi((*it)[1].str()));
  std::string all;
  for (int n : lengths) all += std::to_string(n) + " ";
  // Fronts picked: the source for 100 and for 200 percent, the 200 percent result, the
  // source of the reverse, the reverse, then the animated clip made from frame 1 of the edit
  // page over the ten frames last edited.
  EXPECT_EQ(all, "10 10 20 10 10 10 ") << log;
}

}  // namespace
