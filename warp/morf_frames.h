// The morph module's current frame and its inputs: which pictures (front, back, matte) the
// settings need at the current frame, their frame numbers in the input clips, and their
// loading into the module's buffers only when they changed and the texture cache cannot stand
// in for them; and the frame items: the two frame fields, the time line, first and last,
// single steps, key jumps and playback. Every change of frame goes to the frame
// (`MorfGotoFrame`) and then loads the inputs.
#pragma once

#include <cstdint>

// The eight needs, recomputed before every load: four textures, then four pictures.
enum : int32_t {
  MorfNeedFrontTexture = 0,
  MorfNeedFrontMatteTexture,
  MorfNeedBackTexture,
  MorfNeedMatteTexture,
  MorfNeedFront,
  MorfNeedFrontMatte,
  MorfNeedBack,
  MorfNeedMatte,
  MorfNeedCount,
};
extern int32_t MorfInputNeeds[MorfNeedCount];
// Frame-store numbers of the inputs wanted at the current frame; each keeps its last value
// while its picture is not needed. They are the texture cache's keys.
extern int32_t MorfFrontInputFrame, MorfBackInputFrame, MorfMatteInputFrame;

void MorfComputeInputNeeds();
// MorfLoadInputs (declared with the record) computes the needs and runs these loaders.
void MorfLoadFrontMatte(uint8_t* front, uint8_t* matte);
void MorfLoadFront(uint8_t* buffer);
void MorfLoadBack(uint8_t* buffer);
void MorfLoadMatte(uint8_t* buffer);

// Redraws what follows the frame while it changes under a held pen or during playback.
void MorfScrubRefresh();
// "MorfTimeLine": display (the marker) and action (the drag).
void MorfDisplayTimeLine();
void MorfScrubTimeLine();
// "MorfFrame" and "MorfFrames": keypad actions, by phase (2 and above: the edit ended).
void MorfFrameAction(int32_t phase);
void MorfFramesAction(int32_t phase);
// The frame buttons.
void MorfFirst();
void MorfLast();
void MorfStepBackward();
void MorfStepForward();
void MorfPreviousKey();
void MorfNextKey();
void MorfForward();
void MorfBackward();
