// The WSD recorder driven with short text commands, each ended by "\n", over the WSD command
// session (ddr/ethernet.h), which opens on the first command to the host the port names.
#pragma once

#include <cstdint>

#include "ddr/ddr_recorder.h"

extern DdrFunctionStruct WsdFunctions;  // the template

// Makes the record (name: the port, the recorder's host) and names the session's host.
int32_t WsdInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device);

int32_t WsdUnInit(DdrFunctionStruct* d);
int32_t WsdStop(DdrFunctionStruct* d);
int32_t WsdPlay(DdrFunctionStruct* d, float speed);
int32_t WsdPrePlay(DdrFunctionStruct* d);
int32_t WsdPostPlay(DdrFunctionStruct* d);
int32_t WsdRecord(DdrFunctionStruct* d, int32_t frames);
int32_t WsdPreRecordFrames(DdrFunctionStruct* d, int32_t frames);
int32_t WsdPostRecordFrames(DdrFunctionStruct* d);
int32_t WsdJog(DdrFunctionStruct* d, int32_t frames);
int32_t WsdGoTo(DdrFunctionStruct* d, int32_t frame);
int32_t WsdVideoIn(DdrFunctionStruct* d, int32_t input);
int32_t WsdVideoRef(DdrFunctionStruct* d, int32_t reference);
int32_t WsdLoop(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t WsdLoopOn(DdrFunctionStruct* d);
int32_t WsdLoopOff(DdrFunctionStruct* d);
int32_t WsdDefineSegment(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t WsdClearSegment(DdrFunctionStruct* d, int32_t segment);
int32_t WsdGoSegment(DdrFunctionStruct* d, int32_t segment);
// The number after "Frame #" in the answer to "where"; no such answer leaves the frame.
int32_t WsdLocationRequest(DdrFunctionStruct* d, int32_t* frame);
int32_t WsdFrames(DdrFunctionStruct* d, int32_t* count);
int32_t WsdSetNormMode(DdrFunctionStruct* d);
