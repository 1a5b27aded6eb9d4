// Shift and track text files of the stabilizer, imported into trackers of a four-tracker
// context. The shift import keys both axes alike; when the keys span few enough frames to
// write, an export of what was read, imported and exported again, gives the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/error.h"
#include "channels/channel.h"
#include "stabilizer/stabAscii.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

StabStruct* Ctx = nullptr;

void import(void (*read)(StabStruct*, int32_t, FILE*), int32_t t, const std::string& text) {
  std::string copy = text;
  FILE* f = fmemopen(copy.data(), copy.size(), "r");
  if (!f) FuzzFail("fmemopen failed");
  read(Ctx, t, f);
  std::fclose(f);
}

std::string exported(int32_t t) {
  return FuzzWritten([t](FILE* f) { stabExportShiftASCII(Ctx, t, f); });
}

// Frames from the first key after frame 0 to the last: the lines an export writes.
float span(ChannelStruct* c) {
  float first = 0;
  if (ChGetSize(c) == 0 || !ChNextKey(c, 0.0f, &first)) return 0;
  return ChKeyGetFrame(ChGetKeyFromIndex(c, ChGetSize(c) - 1)) - first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!Ctx) {
    FrameWidth = 720;
    FrameHeight = 486;
    Ctx = stabOpen(4);
    if (!Ctx) FuzzFail("no context");
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    import(stabImportTrackASCII, 1, text);
    import(stabImportShiftASCII, 0, text);
  } catch (const ErrorUnwind&) {
    FuzzFail("an import raised an error");
  }
  StabTrackerStruct& t = Ctx->trackers[0];
  if (ChGetSize(t.shiftX) != ChGetSize(t.shiftY)) FuzzFail("the axes were keyed differently");
  if (span(t.shiftX) <= 500) {
    // The first export may write a value just below zero as "-0.00", which reads back as zero.
    import(stabImportShiftASCII, 0, exported(0));
    const std::string second = exported(0);
    import(stabImportShiftASCII, 0, second);
    if (exported(0) != second) FuzzFail("an exported shift file imports different");
  }
  return 0;
}
