// Where each reel stands: the clip and frame at a reel's centre, kept across a display change
// and put back afterwards, and the clip selection the frames module asks for.
#include "desktop/desktop.h"

int32_t* FrontFrames = nullptr;
ClipFrame* FrontFramePtr = nullptr;
int16_t ChangeReelClip[ReelCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t ChangeReelFrame[ReelCount];
int32_t ChangeReelPosition[ReelCount];

int32_t ClipSelect(int32_t, int32_t) { return 0; }

void ReelCenterClip(int16_t reel, int16_t clip, int32_t frame) { ReelDoCenterClip(reel, clip, frame); }

void ReelFindCenterClip(int16_t reel) {
  DestinationClip = -1;
  DestinationFrame = 0;
  if (reel < 0 || reel >= ReelCount) return;
  int32_t before = 0;
  for (int16_t p = 0; p < Reel[reel].Clips; ++p) {
    const int32_t frames = Clip[reel][size_t(p)]->Frames;
    // The centre past the last clip is nearest to the last clip's last frame.
    if (Reel[reel].Centre < before + frames || p == Reel[reel].Clips - 1) {
      DestinationClip = p;
      const int32_t at = Reel[reel].Centre - before;
      DestinationFrame = at < 0 ? 0 : at >= frames ? (frames > 0 ? frames - 1 : 0) : at;
      return;
    }
    before += frames;
  }
}

int32_t ClipGetFramePosition(int16_t reel) { return reel >= 0 && reel < ReelCount ? Reel[reel].Centre : 0; }

void ResetReelPositions() {
  for (int16_t r = 0; r < ReelCount; ++r)
    if (ChangeReelClip[r] != -1) ReelDoCenterClip(r, ChangeReelClip[r], ChangeReelFrame[r]);
  ReelReDraw = 1;
}
