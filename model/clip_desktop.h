// What the clip model touches of the desktop and the frame store, both of which sit above it:
// the desktop clip record and its frame entries, the audio port parameters, and the hooks
// through which the clip model creates, moves and deletes desktop records and counts frame
// references. The program points the hooks at their owners at start-up; tests point them at
// their own. Unset frame-store hooks take no references and hold no data frames.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

class MoClip;
struct ChannelStruct;

// How a computed clip or transition renders (frames or fields), the mixing kernels of a
// dissolve, the parts of a shot a slide moves, and where a transition is looked for.
enum RenderingModes : int32_t { RENDER_FRAMES = 0, RENDER_FIELDS = 1 };
enum DissolveTypes : int32_t { DISSOLVE_BLEND = 0, DISSOLVE_LIGHTER = 1, DISSOLVE_DARKER = 2 };
enum SlidingModes : int32_t { SLIDE_IN = 0, SLIDE_OUT = 1, SLIDE_BOTH = 2 };
enum TrxLocators : int32_t { TRX_ENDS_BEFORE = 0, TRX_ENDS_AT = 1, TRX_INSIDE = 2 };

constexpr int16_t ClipRecordTag = int16_t(0xF7FD);
constexpr int32_t REEL_MAX = 20;
constexpr int16_t ReelHidden = 18;       // the clip model's working reel
constexpr int16_t ReelHiddenSecond = 19; // the desktop's own hidden reel
constexpr int32_t FrameBlack = 8;        // the reserved black frames
constexpr int32_t FrameBlackSecond = 9;
constexpr int32_t ClipNameSize = 64;
constexpr int32_t ClipAbbreviatedNameSize = 24;

// State-word bits of a frame entry that the montage sets.
constexpr int32_t FrameStateTransitionFirst = 0x08;
constexpr int32_t FrameStateTransitionLast = 0x10;
constexpr int32_t FrameStateSegmentFirst = 0x20;
constexpr int32_t FrameStateAfterCut = 0x40;
constexpr int32_t FrameStateTransition = 0x80;
constexpr int32_t FrameStatePlaced = 0x400;
constexpr int32_t FrameStateNoCopy = 0x800;  // a copy of the clip shows black here

struct ClipFrame {
  int32_t No;        // frame-store frame number
  int32_t State;     // bit set above
  uint8_t Bytes[4];
  int32_t TransitionIndex;
  int32_t TransitionLength;
};

struct ClipRecord {
  int16_t Tag;
  int32_t Lock;
  uint32_t Display;  // 4: shown collapsed
  char Name[ClipNameSize];
  char AbbreviatedName[ClipAbbreviatedNameSize];
  int32_t Frames;
  int32_t CollapseFrame;  // the frame shown while the clip is collapsed
  int16_t FramesPerSecond;
  int32_t Allocated;
  ClipFrame* Frame;
  MoClip* SoftClip;
};

struct AudioParams {
  int32_t channels;
  int32_t queueSize;
  int32_t sampFmt;
  int32_t width;  // bytes of one sample
  double floatMax;
  int32_t inputSource;
  int32_t leftInputAtten;
  int32_t rightInputAtten;
  int32_t inputRate;
  int32_t outputRate;
  int32_t leftSpeakerGain;
  int32_t rightSpeakerGain;
  int32_t monitorCtl;
  int32_t leftMonitorAtten;
  int32_t rightMonitorAtten;
};

struct ModelNeighbourHooks {
  // Frame store: references and data frames of the open partition.
  void (*incFrameRef)(int32_t frame) = nullptr;
  void (*decFrameRef)(int32_t frame) = nullptr;
  int32_t (*allocFreeFrame)() = nullptr;
  int32_t (*ReadDataFrame)(void* buffer, int32_t frame) = nullptr;
  int32_t (*WriteDataFrame)(const void* buffer, int32_t frame) = nullptr;
  const int32_t* FrameByteSize = nullptr;
  // Desktop: clip records on the reels.
  ClipRecord* (*ReelDoAllocateClip)(int16_t reel, int32_t frames, int16_t position) = nullptr;
  void (*ClipAllocateFrames)(ClipRecord* clip, int32_t delta) = nullptr;
  void (*ClipDoMove)(int16_t oldReel, int16_t oldPosition, int16_t newReel, int16_t newPosition) = nullptr;
  void (*ClipDoDelete)(int16_t reel, int16_t position) = nullptr;
  void (*ReelDoCenterClip)(int16_t reel, int16_t position, int32_t frame) = nullptr;
  void (*SetAbbreviatedClipName)(ClipRecord* clip) = nullptr;
  void (*ReelDisplayDirty)(int16_t reel) = nullptr;
  void (*resetAudioParams)(AudioParams* params) = nullptr;
  int16_t (*ReelClipCount)(int16_t reel) = nullptr;
  ClipRecord* (*ReelClipAt)(int16_t reel, int16_t position) = nullptr;
  const int16_t* DestinationClip = nullptr;
  // Deck menus: the frame rate a new clip takes.
  const NumericRecord* FramesPerSecondNumeric = nullptr;
  // Edits: the animation channels, the dissolve and timewarp effects, the pen's interrupt
  // and the cursor glyph. Unset, curves are not copied or saved, transition frames stay
  // black, a timewarp stays dirty and nothing interrupts.
  ChannelStruct* (*ChCopy)(ChannelStruct* channel) = nullptr;
  void (*ChDispose)(ChannelStruct** channel) = nullptr;
  int32_t (*ChCompareChannels)(ChannelStruct* first, ChannelStruct* second) = nullptr;
  void (*DissolveCompute)(long frame, long length, RenderingModes mode, ChannelStruct* curve, float* first,
                          float* second) = nullptr;
  void (*DissolveRenderFrame)(DissolveTypes type, ClipFrame* outgoing, ClipFrame* incoming, float first,
                              float second, ClipFrame* result) = nullptr;
  // A transition's own setup file: its values written, its curve read back (copied at once).
  const char* (*DissolveSaveTransition)(const char* name, DissolveTypes type, RenderingModes mode, long length,
                                        ChannelStruct* curve) = nullptr;
  ChannelStruct* (*DissolveLoadTransition)(const char* name, int report) = nullptr;
  const char* (*TimewarpSave)(const char* name, const char* fallback, int quiet) = nullptr;
  ChannelStruct* (*TimewarpLoadChannel)(const char* name, int report) = nullptr;
  int (*TimewarpDoProcess)(ClipRecord* input, ClipRecord* result, long length, float mix, RenderingModes mode,
                           ChannelStruct* timing, long offset) = nullptr;
  int32_t (*PointerGetUserInterrupt)() = nullptr;
  const int16_t* CursorCurrent = nullptr;
  int16_t (*CursorChange)(int16_t glyph) = nullptr;
  // Frames module: whole pictures of the frame store, for the effects below the program.
  void (*ReadFrame)(int32_t frame, void* buffer) = nullptr;
  void (*WriteFrame)(int32_t frame, void* buffer) = nullptr;
};
extern ModelNeighbourHooks ModelNeighbours;

// The frame-store calls as the clip model makes them, through the hooks above. They keep
// the frame store's names in a namespace of their own: the frame store defines the real ones.
namespace clipstore {
inline int32_t incFrameRef(int32_t frame) {
  if (ModelNeighbours.incFrameRef) ModelNeighbours.incFrameRef(frame);
  return frame;
}
inline void decFrameRef(int32_t frame) {
  if (ModelNeighbours.decFrameRef) ModelNeighbours.decFrameRef(frame);
}
inline int32_t allocFreeFrame() { return ModelNeighbours.allocFreeFrame ? ModelNeighbours.allocFreeFrame() : -1; }
inline int32_t ReadDataFrame(void* buffer, int32_t frame) {
  return ModelNeighbours.ReadDataFrame ? ModelNeighbours.ReadDataFrame(buffer, frame) : -1;
}
inline int32_t WriteDataFrame(const void* buffer, int32_t frame) {
  return ModelNeighbours.WriteDataFrame ? ModelNeighbours.WriteDataFrame(buffer, frame) : -1;
}
}  // namespace clipstore

inline int32_t ClipFrameByteSize() {
  return ModelNeighbours.FrameByteSize ? *ModelNeighbours.FrameByteSize : 0;
}

// A precondition of the clip model: a failed one names its condition and source and ends
// the process, in every build.
[[noreturn]] void ClipAssertFail(const char* condition, const char* source, int line);
#define CLIP_ASSERT(cond, text, source) \
  do {                                  \
    if (!(cond)) ClipAssertFail(text, source, __LINE__); \
  } while (0)
