// Batch processing in the real zelko: an Output node whose input is a clip of bars picked from
// the reels (a clip the Processing menu made, so without a name) is processed into a new clip
// on the destination reel; a graph file loaded from the Load row renders its Action node.
#include <gtest/gtest.h>

#include <string>

#include "tests/program/clip_frames.h"
#include "tests/program/effects_replay.h"
#include "tests/program/morph_replay.h"
#include "tests/program/program_run.h"

namespace {

using namespace program_run;
using namespace effects_replay;

// Places by the buttons' centres in default.processing and default.batch.
const std::string ToBatch = ToEffects + Click(750, 111) + Reel2;
const std::string AddNode = Click(249, 211), LoadClips = Click(871, 211);

// The Process button, the pen then polled `polls` times.
std::string Process(int polls) { return ProcessAt(209, 249, polls); }

class BatchProcessRun : public ProgramRun {};

// The new Output node takes the whole run of 100 frames; past its 3 frames the clip holds its
// last one.
TEST_F(BatchProcessRun, AnOutputNodeWritesItsInputClipFrameByFrame) {
  const std::string script = "idle\n" + ToDesktop + Bars + ToBatch + AddNode + LoadClips + Reel0 + Process(8) +
                             Back + Back + RenameClip(640, 875, "bars") + RenameClip(640, 475, "result") +
                             ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Process]\tBatchProcess\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("is not on the desktop"), std::string::npos) << log;
  const ClipFrames bars = ReadClipFrames(home_, "bars"), result = ReadClipFrames(home_, "result");
  ASSERT_EQ(bars.frames.size(), 3u) << log;
  ASSERT_EQ(result.frames.size(), 100u) << log;
  for (size_t f = 0; f < result.frames.size(); ++f)
    ASSERT_TRUE(result.frames[f] == bars.frames[std::min<size_t>(f, 2)]) << "frame " << f + 1;
}

// A graph saved before: an Output fed by an Action node whose back is the clip "bars".
const char* const ActionGraph = R"(ConcreteFileVersion 1.0
CreationDate x


Node Group
	Name scene
	Number 0
	Child 1
	PosX 0
	PosY 0
	Flags SCHEMATIC_HIDDEN
	Specifics
	{
	}
End
Node Output
	Name output1
	Number 1
	Child 2
	PosX 0
	PosY 0
	Specifics
	{
		LocalStartEnd yes
		StartFrame 1
		EndFrame 3
		End
	}
End
Node FrontClip
	Name front
	Number 2
	Child 3
	PosX 0
	PosY -86
	Specifics
	{
		ClipUID 0 0 0
		ClipName "None"
		Offset 0
		End
	}
End
Node Action
	Name action1
	Number 3
	Child 4
	PosX 0
	PosY -172
	Specifics
	{
		SetupName None
		End
	}
End
Node BackClip
	Name back
	Number 4
	PosX 0
	PosY -258
	Specifics
	{
		ClipUID 0 0 0
		ClipName "bars"
		Offset 0
		End
	}
End
ConcreteEnd
)";

// Loaded from the file browser of the Load row and processed, the Action node renders its
// setup (the Action module's defaults: no layers) over its back, which the Output writes.
TEST_F(BatchProcessRun, ALoadedGraphRendersItsActionNodeOverTheBack) {
  WriteFile(home_ / "setups/graph.batch", ActionGraph);
  const std::string load = Click(901, 99) + "key graph\\r\nidle\n";
  const std::string script = "idle\n" + ToDesktop + Bars + RenameClip(640, 875, "bars") + ToBatch + load +
                             Process(5) + Back + Back + RenameClip(640, 475, "result") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Process]\tBatchProcess\n"), std::string::npos) << log;
  const ClipFrames bars = ReadClipFrames(home_, "bars"), result = ReadClipFrames(home_, "result");
  ASSERT_EQ(bars.frames.size(), 3u) << log;
  ASSERT_EQ(result.frames.size(), 3u) << log;
  for (size_t f = 0; f < 3; ++f) EXPECT_TRUE(result.frames[f] == bars.frames[f]) << "frame " << f + 1;
}

}  // namespace
