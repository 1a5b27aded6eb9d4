// The A60 recorder over its serial line: binary messages of 4-byte commands (opcode, then a
// 24-bit value least significant byte first), each answered by one reply of items that the
// driver walks for the position and the recorder's status value. The recorder counts in
// fields: every frame number crosses the line doubled.
#pragma once

#include <cstdint>

#include "ddr/ddr_recorder.h"

constexpr int A60BufferSize = 232;

extern DdrFunctionStruct A60Functions;  // the device-record template
extern int A60Handle;                   // the line the next message goes to
extern uint8_t A60Buffer[A60BufferSize];
extern int16_t A60Pointer;  // where the next command goes; 1 when none is queued
// Filled by the reply walk: the position in fields (item 0x08) and item 0x0C's value.
extern int32_t state[2];
// How long a reply may take, in milliseconds, before the recorder is given up as silent.
extern int32_t A60ReplyTimeout;

// Opens and sets up the line (9600 baud, 8 bits, even parity, 2 stop bits) and makes the
// device record; ErrorUnix with the port when the line cannot be opened or set up.
int32_t A60Init(const char* port, float version, int32_t standard, DdrFunctionStruct** device);
void A60AssembleCommand(int32_t opcode, int32_t value);
void A60SendCommand();

int32_t A60UnInit(DdrFunctionStruct* d);
int32_t A60Stop(DdrFunctionStruct* d);
int32_t A60Play(DdrFunctionStruct* d, float speed);
int32_t A60PrePlay(DdrFunctionStruct* d);
int32_t A60PostPlay(DdrFunctionStruct* d);
int32_t A60Record(DdrFunctionStruct* d, int32_t frames);
int32_t A60Jog(DdrFunctionStruct* d, int32_t frames);
int32_t A60GoTo(DdrFunctionStruct* d, int32_t frame);
int32_t A60VideoIn(DdrFunctionStruct* d, int32_t input);
int32_t A60VideoRef(DdrFunctionStruct* d, int32_t reference);
int32_t A60Loop(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t A60LoopOn(DdrFunctionStruct* d);
int32_t A60LoopOff(DdrFunctionStruct* d);
int32_t A60DefineSegment(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t A60ClearSegment(DdrFunctionStruct* d, int32_t segment);
int32_t A60GoSegment(DdrFunctionStruct* d, int32_t segment);
int32_t A60LocationRequest(DdrFunctionStruct* d, int32_t* frame);
int32_t A60Frames(DdrFunctionStruct* d, int32_t* count);
int32_t A60PreRecordFrames(DdrFunctionStruct* d, int32_t frames);
int32_t A60PostRecordFrames(DdrFunctionStruct* d);
int32_t A60SetRecordLength(DdrFunctionStruct* d, int32_t frames);
int32_t A60SetTcTrigger(DdrFunctionStruct* d, int32_t t1, int32_t t2, int32_t t3, int32_t t4);
