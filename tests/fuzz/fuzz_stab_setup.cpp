// Stabilizer setup files (either layout) read into a fresh four-tracker context. Whatever the
// read gives, the context keeps at least one tracker and a current tracker among them; a setup
// that reads to its end is saved, the saved text reads into another fresh context, whose save
// reads into a third, and the second and third save the same text (the creation date aside).
// The first save may differ from the second where a value lies within its printed precision
// of the channel's default: written, it reads as the default, which the next save leaves out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/error.h"
#include "stabilizer/stabSetup.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

std::string saved(StabStruct* ctx) {
  return FuzzWritten([ctx](FILE* f) { stSaveSetup(ctx, f); });
}

void sound(const StabStruct* ctx) {
  if (ctx->nbTrackers < 1 || !ctx->trackers || !ctx->channels) FuzzFail("a load left the context without trackers");
  if (ctx->currentTrack < 0 || ctx->currentTrack >= ctx->nbTrackers) FuzzFail("a current tracker outside the context");
}

int32_t load(StabStruct* ctx, const char* text, size_t size) {
  FILE* f = fmemopen(const_cast<char*>(text), size, "r");
  if (!f) FuzzFail("fmemopen failed");
  int32_t ok = 0;
  try {
    ok = stabLoadASCII(ctx, f);
  } catch (const ErrorUnwind&) {
    FuzzFail("a load raised an error");
  }
  std::fclose(f);
  sound(ctx);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FrameWidth = 720;
  FrameHeight = 486;
  StabStruct* ctx = stabOpen(4);
  if (!ctx) FuzzFail("no context");
  std::string input(reinterpret_cast<const char*>(data), size);
  if (load(ctx, input.data(), input.size())) {
    std::string text = saved(ctx);
    std::string previous;
    for (int round = 0; round < 2; ++round) {
      StabStruct* again = stabOpen(4);
      if (!again) FuzzFail("no context");
      if (!load(again, text.data(), text.size())) FuzzFail("a saved setup does not read");
      previous = text;
      text = saved(again);
      stabClose(again);
    }
    // Read back as written, compared without the dates: a quoted text may run into a dated line.
    FuzzSame(FuzzWithoutDates(previous), FuzzWithoutDates(text), "a saved setup reads back different");
  }
  stabClose(ctx);
  return 0;
}
