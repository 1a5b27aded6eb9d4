// The QuickFrame recorder driven with short text commands, without a line end, written as
// command blocks through the QuickFrame's SCSI command path (ddr/scsi_drivers.h), which
// opens its device on the first command.
#pragma once

#include <cstdint>

#include "ddr/ddr_recorder.h"

extern DdrFunctionStruct qfFunctions;  // the template
// The nap between a relative record and the step that starts it (sginap; tests count it).
extern long (*qfNap)(long ticks);

int32_t QfInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device);

int32_t qfUnInit(DdrFunctionStruct* d);
int32_t qfStop(DdrFunctionStruct* d);
int32_t qfPlay(DdrFunctionStruct* d, float speed);
int32_t qfPrePlay(DdrFunctionStruct* d);
int32_t qfPostPlay(DdrFunctionStruct* d);
int32_t qfRecord(DdrFunctionStruct* d, int32_t frames);
int32_t qfPreRecordFrames(DdrFunctionStruct* d, int32_t frames);
int32_t qfPostRecordFrames(DdrFunctionStruct* d);
int32_t qfJog(DdrFunctionStruct* d, int32_t frames);
int32_t qfGoTo(DdrFunctionStruct* d, int32_t frame);
int32_t qfVideoIn(DdrFunctionStruct* d, int32_t input);
int32_t qfVideoRef(DdrFunctionStruct* d, int32_t reference);
int32_t qfLoop(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t qfLoopOn(DdrFunctionStruct* d);
int32_t qfLoopOff(DdrFunctionStruct* d);
int32_t qfDefineSegment(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t qfClearSegment(DdrFunctionStruct* d, int32_t segment);
int32_t qfGoSegment(DdrFunctionStruct* d, int32_t segment);
int32_t qfLocationRequest(DdrFunctionStruct* d, int32_t* frame);
int32_t qfFrames(DdrFunctionStruct* d, int32_t* count);
