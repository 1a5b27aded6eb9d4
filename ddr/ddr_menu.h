// The operator's side of the disk recorders: the transport operations that the menu, the
// deck front end and the video dump call on the selected recorder, the live display with
// its pointer shuttle and keys, the frame-number poll, starting and ending the recorder and
// the automatic record window with the edit fields.
#pragma once

#include <cstdint>

#include "ddr/ddr_recorder.h"
#include "shell/menu.h"

extern int32_t DdrIdleCount;  // main-loop passes left until the next frame-number poll
extern float DdrLastSpeed;    // the last speed DdrVariablePlay sent; unknown after any other command
extern MenuFunctionRecord DdrEnableMenuFunctions[];
extern MenuFunctionRecord DdrMenuFunctions[];

// Copies the rows of DdrEnableMenuFunctions over the rows of the same name.
void EnableDdrMenus();

// Transport: each acts on the selected entry when it is valid and the slot is filled, else
// gives 0.
int32_t DdrPlay();
int32_t DdrReverse();
int32_t DdrPrePlay();
int32_t DdrPostPlay();
int32_t DdrLoopOn();
int32_t DdrLoopOff();
int32_t DdrPostRecordFrames();
int32_t DdrResetInOut();
int32_t DdrRecordFrame();
int32_t DdrRecordFrames(int32_t count);
int32_t DdrPreRecordFrames(int32_t frames);
int32_t DdrStepBack();
int32_t DdrStepForward();
int32_t DdrSetIn(int32_t frame);
int32_t DdrSetOut(int32_t frame);
int32_t DdrClearSegment(int32_t segment);
int32_t DdrGoSegment(int32_t segment);
int32_t DdrLoop(int32_t in, int32_t out, float speed);
int32_t DdrDefineSegment(int32_t in, int32_t out, float speed);
int32_t DdrVideoInput(int32_t input);
int32_t DdrVideoInput1();
int32_t DdrVideoInput2();
int32_t DdrVideoDisk();
int32_t DdrVideoReference(int32_t reference);
int32_t DdrVideoReference1();
int32_t DdrVideoReference2();
int32_t DdrGoTo(int32_t frame);
int32_t DdrSetRecordLength(int32_t frames);
int32_t DdrSetTcTrigger(int32_t h, int32_t m, int32_t s, int32_t f);
int32_t DdrStop();
int32_t DdrVariablePlay(float speed);
int32_t DdrFirst();
int32_t DdrLast();
int32_t DdrUpdateFrameNumber();

// Starting and ending.
void DdrStart();
void DdrStartPreview();
void DdrEnd();
void DdrSetCurrent();
void DdrAutoRecordToggle();

// Menu callbacks.
void DdrDisplay();
void DdrIdle();
void DdrPointerControl();
void DdrKeyEvent(int16_t key);
void DdrNameDisplay();
void DdrNamePick();
void DdrFrameNC(int32_t code);
void DdrTransportDelayNC(int32_t code);
void DdrSetAutoRecordWindow();
void DdrSetAutoRecordLoop();
void DdrSetStartFrame();
void DdrSetFrameDuration(int32_t code);
void DdrAutoRecordSelectAll();
void DdrAutoRecordSelectPath();
void DdrSetInPoint(int32_t code);
void DdrSetOutPoint(int32_t code);
void DdrSetAutoRecord();
void DdrSetEditStart(int32_t code);
void DdrSetEditDuration(int32_t code);
