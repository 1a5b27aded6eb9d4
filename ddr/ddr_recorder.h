// The disk-recorder table and the recorder calls the deck front end, the video boards and
// the video dump make. Each call goes through an operation slot of the selected recorder's
// device record; an empty slot does nothing and gives 0. Until the recorder drivers arrive
// the table holds only the "No DDR selected" entry, whose device record is all empty.
#pragma once

#include <cstdint>

#include "shell/base/numeric_record.h"

struct DdrFunctionStruct;
using DdrOp = int32_t (*)(DdrFunctionStruct*);

// One open recorder: seven state words, then 26 operation slots in slot order.
struct DdrFunctionStruct {
  const char* name;
  int32_t descriptor;
  int32_t version;
  int32_t standard;
  int32_t vlanNode;
  void* vlan;
  int32_t pendingRecord;
  DdrOp UnInit;
  DdrOp Stop;
  int32_t (*Play)(DdrFunctionStruct*, float speed);
  int32_t (*Record)(DdrFunctionStruct*, int32_t frames);
  int32_t (*Jog)(DdrFunctionStruct*, int32_t frames);
  int32_t (*GoTo)(DdrFunctionStruct*, int32_t frame);
  int32_t (*VideoIn)(DdrFunctionStruct*, int32_t input);
  int32_t (*VideoRef)(DdrFunctionStruct*, int32_t reference);
  int32_t (*Loop)(DdrFunctionStruct*, int32_t in, int32_t out, float speed);
  DdrOp LoopOn;
  DdrOp LoopOff;
  int32_t (*DefineSegment)(DdrFunctionStruct*, int32_t in, int32_t out, float speed);
  int32_t (*ClearSegment)(DdrFunctionStruct*, int32_t segment);
  int32_t (*GoSegment)(DdrFunctionStruct*, int32_t segment);
  int32_t (*LocationRequest)(DdrFunctionStruct*, int32_t* frame);
  int32_t (*Frames)(DdrFunctionStruct*, int32_t* count);
  int32_t (*PreRecordFrames)(DdrFunctionStruct*, int32_t frames);
  DdrOp PostRecordFrames;
  DdrOp PrePlay;
  DdrOp PostPlay;
  int32_t (*SetRecordLength)(DdrFunctionStruct*, int32_t frames);
  int32_t (*SetTcTrigger)(DdrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f);
  DdrOp ResetInOut;
  int32_t (*SetIn)(DdrFunctionStruct*, int32_t frame);
  int32_t (*SetOut)(DdrFunctionStruct*, int32_t frame);
  DdrOp SetNormMode;
};

// One configured recorder (the words the front end and its neighbours use).
struct DdrStruct {
  int32_t valid;
  int32_t protocol;
  const char* port;
  float version, delay, speed;
  int32_t frames;
  int32_t inputPort;
  int32_t editStart, editDuration, editOption;
  DdrFunctionStruct* device;
};

constexpr int DdrMaxEntries = 10;
extern DdrStruct Ddr[DdrMaxEntries];
extern int32_t DdrTotal, DdrCurrent, DdrNone;
extern int32_t DdrMenu, DdrDevice;
extern int32_t DdrMenusEnabled;
extern float DdrSpeed;
extern NumericRecord DdrFrameNumeric;
extern DdrFunctionStruct DdrNullFunctions;

// Appends the "No DDR selected" entry and selects the first entry.
void DdrInit();
void DdrUnInit();
int32_t DdrValid();
// Drops the selected recorder when its port has become busy; the recorder front end is not
// built yet, so there is no selection to drop.
void DdrCheckSelection();
int32_t DdrGetVideoInputPort();
void EnableDdrMenus();

int32_t DdrStop();
int32_t DdrVariablePlay(float speed);
int32_t DdrRecordFrames(int32_t count);
int32_t DdrStepForward();
int32_t DdrGoTo(int32_t frame);
int32_t DdrVideoInput(int32_t input);
int32_t DdrVideoDisk();
int32_t DdrVideoInput1();
int32_t DdrVideoReference1();
int32_t DdrLoop(int32_t in, int32_t out, int32_t speed);
int32_t DdrLoopOff();
int32_t DdrPreRecordFrames(int32_t frames);
int32_t DdrPostRecordFrames();
int32_t DdrUpdateFrameNumber();
