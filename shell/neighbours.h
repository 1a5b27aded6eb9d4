// What the shell reads and calls of the modules above it: the desktop's reels and soft-edit
// task, the clip libraries' message area and auto-save delay, the video output area, the
// frame-buffer memory's usage summary and the values the status file carries. The shell
// never names those modules; the program points these hooks at them at start-up. A null
// function is not called; a null value reads as 0 and is not written.
#pragma once

#include <cstdint>

struct NumericRecord;
struct IMLut;
struct ClipFrame;
struct ClipRecord;
struct c_PbUId;
class MoClip;

struct ShellNeighbourHooks {
  // Desktop: reel drawing and the redraw request.
  int32_t* ReelReDraw = nullptr;
  int32_t (*ReelsVisible)() = nullptr;
  void (*ReelDisplayAll)() = nullptr;
  void (*ReelRedrawChanged)() = nullptr;
  void (*ReelDisplayInit)() = nullptr;
  void (*ReelReset)() = nullptr;
  void (*CheckReel)() = nullptr;
  int32_t (*ClipClearSelectedFrames)() = nullptr;
  // Desktop: the soft-edit deferred task.
  int32_t* SoftEditTask = nullptr;
  int32_t* SoftEditTaskTimeToElaps = nullptr;
  void (*SoftEditTaskProcess)() = nullptr;
  // Clip libraries.
  void (*clipMgtClearMsgArea)() = nullptr;
  int32_t (*clipMgtGetAutoSaveDelay)() = nullptr;
  void (*clipMgtSetAutoSaveDelay)(int32_t seconds) = nullptr;
  // Video: the output area on the screen and the output switch.
  int16_t* VideoBufferX = nullptr;
  int16_t* VideoBufferY = nullptr;
  int16_t* VideoBufferXX = nullptr;
  int16_t* VideoBufferYY = nullptr;
  int32_t* VideoFieldDominance = nullptr;
  void (*VideoOutput)(int32_t on) = nullptr;
  // Frame-buffer memory.
  void (*MemoryUsage)() = nullptr;
  // The frame store's cached reel-cell proxy: -1 once the file library reuses its buffer.
  int32_t* CurrentKelmariProxy = nullptr;
  // Desktop and clip libraries as the frames module uses them: the clip selection and the
  // front clip's frames (proxy regeneration), the reel positions kept across a display
  // change, the destination clip centred when the store is full, and the resets of a
  // partition's clip directory.
  int32_t (*ClipSelect)(int32_t roles, int32_t flags) = nullptr;
  int32_t** FrontFrames = nullptr;
  ClipFrame** FrontFramePtr = nullptr;
  void (*ReelCenterClip)(int16_t reel, int16_t clip, int32_t frame) = nullptr;
  void (*ReelFindCenterClip)(int16_t reel) = nullptr;
  int32_t (*ClipGetFramePosition)(int16_t reel) = nullptr;
  void (*ResetReelPositions)() = nullptr;
  int16_t* ChangeReelClip = nullptr;     // 20 reels each
  int32_t* ChangeReelFrame = nullptr;
  int32_t* ChangeReelPosition = nullptr;
  int16_t* DestinationReel = nullptr;
  int16_t* DestinationClip = nullptr;
  int32_t* DestinationFrame = nullptr;
  void (*clipMgtResetClipLibraries)(const char* directory) = nullptr;
  void (*clipMgtResetDesktop)(const char* directory) = nullptr;
  // Desktop: what the reels call of the modules above them: the frames module's reel cells
  // and their labels, clip management's desktop save and clip look-up, the buffer pool's
  // size, and the main loop's queue check that the pick waits keep running; and what the
  // cells read of the desktop: a reel's gap between cells and the soft-edit switch.
  void (*FramesKelmariDisplay)(ClipRecord* clip, int32_t index, int16_t reel, int32_t vertical, float scale,
                               int16_t x, int16_t y, int32_t role, int32_t slip) = nullptr;
  void (*FramesKelmariNumberDisplay)(ClipRecord* clip, int32_t index, int16_t reel, int32_t vertical, int16_t x,
                                     int16_t y, int16_t w, int16_t h, int32_t role, int32_t slip) = nullptr;
  void (*clipMgtSaveDesktop)() = nullptr;
  MoClip* (*clipMgtFindClip)(const c_PbUId* id, const char* name) = nullptr;
  int16_t* MemoryTotalBuffers = nullptr;
  void (*QueueCheck)() = nullptr;
  int16_t (*ReelFrameGap)(int16_t reel) = nullptr;
  int32_t* SoftEditMenuEnabled = nullptr;
  // Values of the status file owned by the desktop, the image files and the proxies.
  int32_t* ClipDisplayMode = nullptr;
  int32_t* ReelMenu = nullptr;
  int32_t* ImageFileType = nullptr;
  int32_t* ImageCompression = nullptr;
  int32_t* ProxyType = nullptr;
  int32_t* ProxyAspectEnable = nullptr;
  int32_t* SystemScaleSetups = nullptr;
  NumericRecord* FramesPerSecondNumeric = nullptr;
  void (*SystemRestoreDisplayVariables)(int32_t mode) = nullptr;
  // Paint: the brush the colour picker paints its palette with.
  void (*colorPickerGetSize)(int16_t* size) = nullptr;
  void (*colorPickerSetSize)(int16_t size) = nullptr;
  void (*colorPickerSetPressure)(int16_t pressure) = nullptr;
  void (*DrawBrush)(uint32_t colour, int32_t flag) = nullptr;
  // Image files: the LUT reader the gamma set-up reads its tables with (codes of the LUT
  // files: 0 success, 1 end of file, 2 cannot open, 3 no memory, 4 syntax at *line).
  int (*IMLutGet)(const char* path, IMLut** result, int* line) = nullptr;
  void (*IMLutFree)(IMLut** lut) = nullptr;
  const int16_t* (*IMLutTable)(const IMLut* lut, int32_t channel, int32_t* channels,
                               int32_t* length) = nullptr;
  // The program: the orderly shut-down of every module (the menu editor's Insert key).
  void (*InitUnInitalise)() = nullptr;
  // What the frame-store set-up calls above it: the desktop's reels emptied whatever the keys
  // held, the program's re-initialisation after a change of the current partition and its exit.
  void (*ReelsEmpty)() = nullptr;
  void (*ReInitialise)() = nullptr;
  void (*ProgramExit)() = nullptr;
  // Non-zero while a tape or background recorder transfer still moves frames in a process of
  // its own: the set-up then refuses what would reopen the partition under it.
  int32_t (*FrameTransfersRunning)() = nullptr;
};
extern ShellNeighbourHooks ShellNeighbours;

// The hooks above read and called as the shell's units need them.
inline int32_t NeighbourValue(const int32_t* v) { return v ? *v : 0; }
inline void NeighbourSet(int32_t* v, int32_t value) {
  if (v) *v = value;
}
inline void NeighbourCall(void (*fn)()) {
  if (fn) fn();
}
