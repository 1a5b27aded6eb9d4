// Stabilizer module: configuration, set-up and shut-down, the Select and Same items that start
// the module's own context on the auxiliary frame buffers, the frame callbacks lent to it, the
// menus and fields, the viewer's boxes and time line, and the curve-editor glue.
#pragma once

#include <cstdint>

#include "base/config.h"
#include "desktop/desktop.h"
#include "shell/menu.h"
#include "stabilizer/stabContext.h"

constexpr int StabilizerDirectorySize = 1024;
constexpr int StabilizerExtensionSize = 20;
extern char StabilizerDirectory[StabilizerDirectorySize];
extern char StabilizerExtension[StabilizerExtensionSize];
extern Viewer* StabilizerOwnViewer;
extern StabStruct* StabilizerContext;
extern ClipSet StabilizerClipSet, StabilizerCompClipSet;
extern int32_t StabilizerModuleMode;  // 0 stabilise, 1 composite

void StabilizerInit();
void StabilizerUnInit();
extern MenuFunctionRecord StabilizerMenuFunctions[];
extern const ConfigCommand StabilizerConfigCommands[];
int StabilizerConfig(const char* line);
void StabilizerPath();

// The clip pick dialogues Select and Same go through (the desktop's by default).
extern ClipSet* (*StabilizerPickClips)(int16_t roles, int16_t flags);
void stSelect();
void stSame();
void stStart(int32_t mode);

// One area of the auxiliary buffers lent by an entry: the first buffer (0 FrameA ... 16
// FrameQ) and its size in bytes.
struct StabLentArea {
  int32_t buffer;
  uint64_t bytes;
};
// What an entry of the mode lends: the image slots and the display buffer (one buffer each),
// then the FFT area and the patch area. Empty for a mode without buffers.
struct StabBufferLayout {
  int32_t count;
  StabLentArea area[8];
};
StabBufferLayout stBufferLayout(int32_t mode, uint64_t frameBytes);

int32_t stReadFrame0(StabStruct* ctx, int32_t frame, uint8_t* buffer);
int32_t stReadFrame1(StabStruct* ctx, int32_t frame, uint8_t* buffer);
int32_t stReadFrame2(StabStruct* ctx, int32_t frame, uint8_t* buffer);
int32_t stWriteFrame(StabStruct* ctx, int32_t frame, uint8_t* buffer);
// A desktop record about to be freed: the module's read callbacks that read that clip read
// nothing from then on.
void stClipGoing(const ClipRecord* record);
void StabilizerPlay();
void uiRestore();
