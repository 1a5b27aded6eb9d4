// Mix and dissolve setup files, loaded by name from the scratch folder as the library browser
// and the clip model's transitions load them. A name read from a file keeps its end; a body
// that reads to its "End" is written out, reads again to its "End" and writes the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/error.h"
#include "channels/channel.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "effects/mix.h"
#include "tests/fuzz/fuzz.h"

namespace {

void reset() {
  MixResetAll();
  DissolveResetAll();
  MixInfo.fieldMode = DissolveInfo.fieldMode = 0;
  DissolveRateNumeric.Value = 10;
  ModuleFramesNumeric = {{10}, {1}, {10000}, 1};
  ModuleFrameNumeric = {{1}, {1}, {10000}, 1};
}

// The header and body as the save writes them.
std::string written(void (*header)(FILE*), void (*body)(FILE*)) {
  return FuzzWritten([=](FILE* f) {
    header(f);
    body(f);
  });
}

// 1 when the text's header and body read to the body's "End".
int32_t readText(const std::string& text, int32_t (*header)(FILE*), int32_t (*body)(FILE*)) {
  std::string copy = text;
  FILE* f = fmemopen(copy.data(), copy.size(), "r");
  if (!f) FuzzFail("fmemopen failed");
  const int32_t ok = header(f) && body(f);
  std::fclose(f);
  return ok;
}

void roundTrip(void (*saveHeader)(FILE*), void (*save)(FILE*), int32_t (*readHeader)(FILE*), int32_t (*read)(FILE*)) {
  const std::string first = written(saveHeader, save);
  reset();
  if (!readText(first, readHeader, read)) FuzzFail("a written setup does not read to its end");
  if (written(saveHeader, save) != first) FuzzFail("a written setup reads back different");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool done = false;
  if (!done) {
    done = true;
    DissolveClock = [] { return 1000000000L; };
    DissolveLength = 10;
    MixInit();
    DissolveInit();
  }
  const std::string path = FuzzFile(data, size, "setup.mix");
  FuzzFile(data, size, "setup.dissolve");
  const std::string dir = path.substr(0, path.rfind('/'));
  std::snprintf(MixDirectory, sizeof MixDirectory, "%s", dir.c_str());
  std::snprintf(DissolveDirectory, sizeof DissolveDirectory, "%s", dir.c_str());
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    reset();
    std::string name = "setup";
    // A body that does not read is refused by name and leaves the module as it was.
    try {
      MixLoadFromLibrary(name.data());
    } catch (const ErrorUnwind& e) {
      if (e.number != 502) throw;
    }
    if (strnlen(MixFileName, sizeof MixFileName) >= sizeof MixFileName) FuzzFail("a mix name without its end");
    reset();
    if (readText(text, MixReadHeader, MixReadSetup)) roundTrip(MixSaveHeader, MixSaveSetup, MixReadHeader, MixReadSetup);

    reset();
    ChannelStruct* curve = DissolveLoadChannel("setup", 0);
    if (curve && curve != DissolveChannels) FuzzFail("a dissolve load gave another curve");
    if (strnlen(DissolveFileName, sizeof DissolveFileName) >= sizeof DissolveFileName)
      FuzzFail("a dissolve name without its end");
    reset();
    if (readText(text, DissolveReadHeader, DissolveReadSetup))
      roundTrip(DissolveSaveHeader, DissolveSaveSetup, DissolveReadHeader, DissolveReadSetup);

    const int32_t before = ChGetSize(DissolveChannels);
    ChannelStruct* own = DissolveLoadTransition("setup", 0);
    if (own == DissolveChannels) FuzzFail("a transition's load gave the editor's curve");
    if (ChGetSize(DissolveChannels) != before) FuzzFail("a transition's load changed the editor's curve");
  } catch (const ErrorUnwind&) {
    FuzzFail("a load raised an error");
  }
  return 0;
}
