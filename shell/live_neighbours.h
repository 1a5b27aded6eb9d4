// What the shell's live units (menu dispatch and drawing, the status file) use of modules
// that are linked after the shell: weak references, null until the module is in the
// program. The main program refers to each of them itself, so that in zelko they are the
// modules' own.
#pragma once

#include <cstdint>

// Desktop.
extern int32_t SoftEditTask __attribute__((weak));
extern int32_t SoftEditTaskTimeToElaps __attribute__((weak));
void SoftEditTaskProcess() __attribute__((weak));
int32_t ClipClearSelectedFrames() __attribute__((weak));
// Clip libraries.
void clipMgtClearMsgArea() __attribute__((weak));
int32_t clipMgtGetAutoSaveDelay() __attribute__((weak));
void clipMgtSetAutoSaveDelay(int32_t seconds) __attribute__((weak));
// Video.
void VideoOutput(int32_t on) __attribute__((weak));
extern int32_t VideoFieldDominance __attribute__((weak));
// Frame store.
extern char ClipDirectory[1024] __attribute__((weak));

// The optional services above, called when they are there.
inline void LiveClearSelectedFrames() {
  if (ClipClearSelectedFrames) ClipClearSelectedFrames();
}
inline void LiveVideoOutput(int32_t on) {
  if (VideoOutput) VideoOutput(on);
}
