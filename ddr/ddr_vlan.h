// A disk recorder that is a node of a V-LAN edit controller. Transport commands address the
// recorder's node and then send the V-LAN library's commands; a recording is a V-LAN edit
// from where the recorder stands, polled until the controller reports it done or aborted.
// Positions cross as timecodes in the deck's frame-code mode. Each slot gives 0 or the
// error number VlanError makes of a failed V-LAN status.
#pragma once

#include <cstdint>

#include "ddr/ddr_recorder.h"

extern DdrFunctionStruct DdrVlanFunctions;
extern int32_t DdrVlanDebug;  // traces on standard output when set
// The recording edit's pauses, after the edit is performed and between its status polls:
// sginap, or a clock of a test's.
extern long (*DdrVlanNap)(long ticks);
void DdrVlanDebugEnable();
void DdrVlanDebugDisable();

constexpr int32_t DdrVlanFrameCount = 960;
constexpr int32_t DdrVlanPreroll = 15;  // frames of preroll of a recording edit

// Makes the record and opens the controller (9600 baud); 0, 175 when the V-LAN handle
// cannot be allocated, or VlanError's number for a failed VlanInit.
int32_t DdrVlanInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device);
int32_t DdrVlanUnInit(DdrFunctionStruct* d);

int32_t DdrVlanStop(DdrFunctionStruct* d);
int32_t DdrVlanPlay(DdrFunctionStruct* d, float speed);
// Records `frames` frames from the current position; 4 when the pen is pressed while the
// edit runs, 176 when the controller aborts it, 177 for an edit status it cannot be.
int32_t DdrVlanRecord(DdrFunctionStruct* d, int32_t frames);
int32_t DdrVlanJog(DdrFunctionStruct* d, int32_t frames);
int32_t DdrVlanGoTo(DdrFunctionStruct* d, int32_t frame);
int32_t DdrVlanVideoIn(DdrFunctionStruct* d, int32_t input);
int32_t DdrVlanVideoRef(DdrFunctionStruct* d, int32_t reference);
int32_t DdrVlanLoop(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t DdrVlanLoopOn(DdrFunctionStruct* d);
int32_t DdrVlanLoopOff(DdrFunctionStruct* d);
// The recorder's position, in fields (twice its frame count).
int32_t DdrVlanLocationRequest(DdrFunctionStruct* d, int32_t* frame);
int32_t DdrVlanFrames(DdrFunctionStruct* d, int32_t* count);
int32_t DdrVlanPreRecordFrames(DdrFunctionStruct* d, int32_t frames);
int32_t DdrVlanPostRecordFrames(DdrFunctionStruct* d);
int32_t DdrVlanPrePlay(DdrFunctionStruct* d);
int32_t DdrVlanPostPlay(DdrFunctionStruct* d);
int32_t DdrVlanResetInOut(DdrFunctionStruct* d);
int32_t DdrVlanSetIn(DdrFunctionStruct* d, int32_t frame);
int32_t DdrVlanSetOut(DdrFunctionStruct* d, int32_t frame);
