// Old binary Action setup headers: a header is decoded only when it is one, and every value
// it gives the module lies within what the module's rows allow.
#include <cstdint>

#include "action/action.h"
#include "action/oldSetup.h"
#include "tests/fuzz/fuzz.h"

// Decodes the input into a zeroed header, applies it to the module's global settings and checks
// the row fields and live settings that result. A refused input ends the run before anything is
// applied, once its fault proves to be one of the two known refusals.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ActionOldHeader header{};
  const int32_t fault = ActionOldHeaderDecode(data, size, &header);
  if (fault != ActionOldHeaderRead) {
    if (fault != ActionOldHeaderNotSetup && fault != ActionOldHeaderBadVersion) FuzzFail("an unknown fault");
    return 0;
  }
  if (size < ActionOldHeaderSize) FuzzFail("a short header was decoded");
  ActionOldHeaderApply(header);
  const ActionSettings& s = ActionCurrentSettings;
  // Frames count from 1: with 10 frames, a current frame of 10 passes while 0 and 11 fail.
  if (ActionFramesNumeric.Value < 1 || ActionFrameNumeric.Value < 1 || ActionFrameNumeric.Value > ActionFramesNumeric.Value)
    FuzzFail("the current frame lies outside the frames");
  if (s.AntiAliasingLevel < 0 || s.AntiAliasingLevel > 6) FuzzFail("an anti-aliasing level outside the tables");
  if (ActionMotionBlurStepNumeric.Value < 1 || ActionMotionBlurStepNumeric.Value > 50) FuzzFail("motion-blur samples");
  const float shutter = ActionMotionBlurShutterNumeric.FloatValue, softness = ActionSoftnessNumeric.FloatValue;
  // Negating the in-range test also catches NaN, which fails both comparisons; testing for below
  // or above the limits would let it through.
  if (!(shutter >= 0.05f && shutter <= 5.0f)) FuzzFail("a motion-blur shutter outside its row");
  if (!(softness >= 0.5f && softness <= 1000.0f)) FuzzFail("a softness outside its row");
  if (s.MotionBlurSamples != ActionMotionBlurStepNumeric.Value || s.MaxFrames != ActionFramesNumeric.Value)
    FuzzFail("the live settings differ from the fields");
  return 0;
}
