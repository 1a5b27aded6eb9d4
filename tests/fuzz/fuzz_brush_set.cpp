// Brush-set files read into the five set records (the section without a "set" line into the
// current set, 2), over a brush library of four brushes. Every number read lies within its
// control's limits and every name is a bare file name; the sets written out read back and
// write again the same.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "paint/brush_library.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/brushset_file.h"
#include "paint/controls.h"
#include "paint/runs.h"
#include "shell/graphics.h"
#include "tests/fuzz/fuzz.h"

namespace {

IconRecord Entries[4];
BrushRecord Records[4];
// One 8 by 8 image for each library entry, 64 pixels; the entries point into this array, so it has
// to live as long as they do.
uint32_t Pixels[4][64];
// Snapshot taken once at the end of setUp and only read afterwards; each input starts from it.
PaintContext Start[PaintSets];

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  static char name[] = "brush";
  for (int i = 0; i < 4; ++i) Entries[i] = {name, 8, 8, 8, 24, Pixels[i], 0};
  BrushesButton.icons = Entries;
  BrushesButton.count = 4;
  Brushes = Records;
  GraphicsRGB = 0;
  PaintDelayPrepare = 1;
  PaintSet = 2;
  // Runs after the library and the current set are in place, so the snapshot is taken with those
  // settings made.
  for (PaintContext& c : Start) p_getPaintContext(&c);
}

std::string written() { return FuzzWritten(p_writeSet); }

// The stream reads straight from the string's own bytes, so `text` must outlive it; mode "r" keeps
// the cast from leading to a write.
void readText(const std::string& text) {
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!in) FuzzFail("no memory stream");
  if (p_readSet(in) != EOF) FuzzFail("a read that does not end at the file's end");
  std::fclose(in);
}

// An empty name passes, since the loop finds nothing to reject. The cast matters where char is
// signed: byte 0xE9 would be -23 there and count as a control character.
bool bare(const char* name) {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == ':' || static_cast<unsigned char>(*p) < 32 || *p == 127) return false;
  return true;
}

void checkRecords() {
  for (const PaintContext& c : gPaintContext) {
    const struct {
      int32_t value;
      const NumericRecord& limits;
    } numbers[] = {{c.brushSize, BrushSizeNumeric},   {c.brushRate, BrushRateNumeric},
                   {c.brushPressure, BrushPressureNumeric}, {c.brushJitter, BrushJitterNumeric},
                   {c.brushDirection, BrushDirectionNumeric}, {c.brushRoll, BrushRollNumeric},
                   {c.brushColorAmount, BrushColorNumeric}, {c.fillRange, FillRangeNumeric},
                   {c.fillSoftness, FillSoftnessNumeric}};
    // Both limits are allowed values.
    for (const auto& n : numbers)
      if (n.value < n.limits.Min || n.value > n.limits.Max) FuzzFail("a number outside its control's limits");
    for (int32_t s : {c.sizeSource, c.rateSource, c.pressureSource, c.jitterSource, c.directionSource, c.rollSource,
                      c.colourSource})
      if (s < 0 || s > 7) FuzzFail("a source outside 0 to 7");
    if (c.brushType < 0 || c.brushType >= BrushesButton.count) FuzzFail("a brush outside the library");
    // The length test comes first because bare walks to the terminator; a name filling all
    // PaintNameSize bytes fails before bare could run past its end.
    for (const char* name : {c.filterName, c.frontCorrectName, c.backCorrectName, c.saveCorrectName,
                             c.destCorrectName, c.maskCorrectName, c.maskSaveCorrectName})
      if (strnlen(name, PaintNameSize) == PaintNameSize || !bare(name)) FuzzFail("a name that is no bare file name");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  // Without this, records left by one input would carry into the next and a failure could not be
  // repeated from its input alone.
  std::memcpy(gPaintContext, Start, sizeof Start);
  int32_t changes[PaintContextChanges];
  p_updatePaintContext(&Start[1], changes);
  readText(std::string(reinterpret_cast<const char*>(data), size));
  checkRecords();
  const std::string once = written();
  // Nothing is reset in between: the written text is read over the records it came from, then held
  // to the same limits before the two texts are compared.
  readText(once);
  checkRecords();
  if (written() != once) FuzzFail("written sets read back and write otherwise");
  return 0;
}
