// The deck menu: its row table (VtrMenuFunctions, declared with the deck front end), the live
// video area with the timecode readout, the entries for capture and for output, and the
// automatic capture test.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

extern NumericRecord VtrAutoTestNumeric;  // captures of one auto test
// Shown and changed by the menu only.
extern int32_t VtrDumpInProcess, VtrDumpOutProcess;
extern int32_t VtrAudioDump, VtrAudioA1, VtrAudioA2;

// Enter the deck menu for capture (the destination is chosen) or output (the front clip).
void VtrInputSelect();
void VtrOutputSelect();
// The play range for a clip of `frames` frames from play in, as the output entry sets it: the
// stop-after count is the clip's length, out follows it but never passes the day's last frame.
void VtrPlayRangeForClip(int32_t frames);
// The live video area, and the readout of the deck timecode.
void VtrDisplay();
void VtrDisplayHMS();
void VtrDisplayFrameField();
// The format of a readout: its title when that is one integer conversion ("%%" allowed
// besides), else "%02d", so that a menu file's title never reads arguments that are not there.
const char* VtrReadoutFormat(const char* title);
// What the frames readout shows after the number: "*" while the deck, as the device, reports
// the second field.
const char* VtrFrameFieldMark();
// Captures the record range VtrAutoTestNumeric times, comparing each capture's first frame
// with the first capture's.
void VtrAutoTest();
// 200 samples of two frames of `pixels` 3-byte pixels; a byte apart by more than 5 differs.
bool VtrAutoTestDiffer(const uint8_t* a, const uint8_t* b, int32_t pixels);
