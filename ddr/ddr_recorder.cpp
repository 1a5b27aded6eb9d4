#include "ddr/ddr_recorder.h"

#include "ddr/ddr.h"

DdrStruct Ddr[DdrMaxEntries] = {};
int32_t DdrTotal = 0, DdrCurrent = 0, DdrNone = 0;
int32_t DdrMenu = 0, DdrDevice = 0;
int32_t DdrMenusEnabled = 0;
float DdrSpeed = 1.0f;
NumericRecord DdrFrameNumeric = {{0}, {0}, {0}, 1.0f};
DdrFunctionStruct DdrNullFunctions = {};

namespace {

DdrFunctionStruct* selected() {
  if (DdrCurrent < 0 || DdrCurrent >= DdrTotal || !Ddr[DdrCurrent].valid) return nullptr;
  return Ddr[DdrCurrent].device;
}

// Calls a slot of the selected recorder; an empty slot, or no recorder, gives 0.
template <typename Slot, typename... Args>
int32_t call(Slot DdrFunctionStruct::*slot, Args... args) {
  DdrFunctionStruct* d = selected();
  return d && d->*slot ? (d->*slot)(d, args...) : 0;
}

}  // namespace

void DdrInit() {
  if (DdrTotal >= DdrMaxEntries) return;
  DdrNone = DdrTotal++;
  DdrStruct& none = Ddr[DdrNone];
  none = {};
  none.valid = 1;
  none.port = "No DDR selected";
  none.frames = 30;
  none.device = &DdrNullFunctions;
  DdrCurrent = 0;
  DdrFrameNumeric.Max = Ddr[DdrCurrent].frames;
}

void DdrUnInit() {}

int32_t DdrValid() { return DdrCurrent != DdrNone ? 1 : 0; }
void DdrCheckSelection() {}
int32_t DdrGetVideoInputPort() { return DdrCurrent < DdrTotal ? Ddr[DdrCurrent].inputPort : 0; }
void EnableDdrMenus() { DdrMenusEnabled = 1; }

int32_t DdrStop() { return call(&DdrFunctionStruct::Stop); }
int32_t DdrVariablePlay(float speed) { return call(&DdrFunctionStruct::Play, speed); }
int32_t DdrRecordFrames(int32_t count) { return call(&DdrFunctionStruct::Record, count); }
int32_t DdrStepForward() { return call(&DdrFunctionStruct::Jog, int32_t(1)); }
int32_t DdrGoTo(int32_t frame) { return call(&DdrFunctionStruct::GoTo, frame); }
int32_t DdrVideoInput(int32_t input) { return call(&DdrFunctionStruct::VideoIn, input); }
int32_t DdrVideoDisk() { return call(&DdrFunctionStruct::VideoIn, int32_t(0)); }
int32_t DdrVideoInput1() { return call(&DdrFunctionStruct::VideoIn, int32_t(1)); }
int32_t DdrVideoReference1() { return call(&DdrFunctionStruct::VideoRef, int32_t(1)); }
int32_t DdrLoop(int32_t in, int32_t out, int32_t speed) {
  return call(&DdrFunctionStruct::Loop, in, out, float(speed));
}
int32_t DdrLoopOff() { return call(&DdrFunctionStruct::LoopOff); }
int32_t DdrPreRecordFrames(int32_t frames) {
  return call(&DdrFunctionStruct::PreRecordFrames, frames);
}
int32_t DdrPostRecordFrames() { return call(&DdrFunctionStruct::PostRecordFrames); }
int32_t DdrUpdateFrameNumber() {
  int32_t frame = -1;
  int32_t r = call(&DdrFunctionStruct::LocationRequest, &frame);
  if (frame != -1) DdrFrameNumeric.Value = frame;
  return r;
}
