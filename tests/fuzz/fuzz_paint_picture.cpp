// Pictures of the paint libraries read by their Load items on a 32 x 24 canvas: as a picture
// in each mask mode, as a mask, as a cut-out and as a cut sequence of two frames (the input
// twice). A refused picture changes nothing: not the canvas, the mask, the crop box nor the
// pastes (but a cut-out of other than 3 or 4 channels keeps its paste, empty). A picture read sets the crop box inside the frame; a cut-out or sequence read is
// the current paste.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/controls.h"
#include "paint/crop.h"
#include "paint/library_files.h"
#include "paint/paint.h"
#include "paint/parked.h"
#include "paint/paste.h"
#include "paint/show.h"
#include "platform/image/image.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_paint.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int W = 32, H = 24;
FuzzCanvas& canvas() {
  static FuzzCanvas c(W, H);
  return c;
}

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  canvas();
  i_seterror([](const char*) {});
  std::string dir = FuzzFile(nullptr, 0, "fuzz.sgi");
  dir.erase(dir.rfind('/'));
  for (char* d : {PictureDirectory, MaskDirectory, CutoutDirectory})
    std::snprintf(d, PaintDirectorySize, "%s", dir.c_str());
}

// Everything a refused load must leave.
std::string state() {
  std::string s(canvas().dest.begin(), canvas().dest.end());
  s.append(canvas().mask.begin(), canvas().mask.end());
  char crop[64];
  std::snprintf(crop, sizeof crop, "|%d %d %d %d|", PaintCropLeftNumeric.Value, PaintCropRightNumeric.Value,
                PaintCropBottomNumeric.Value, PaintCropTopNumeric.Value);
  s += crop;
  for (const PaintPaste* p = paintPasteList; p; p = p->next) {
    s += p->name ? p->name : "?";
    for (const PaintPaste* m = p->members; m; m = m->next) s += "+";
    s += ";";
  }
  s += paintCurrentPaste && paintCurrentPaste->name ? paintCurrentPaste->name : "-";
  return s;
}

// Runs a load; false, after checking that nothing changed, when it was refused. A cut-out of
// other than 3 or 4 channels keeps the paste made for it, empty.
template <typename Load>
bool load(Load run, bool cutout = false) {
  const std::string before = state();
  try {
    run();
    return true;
  } catch (const ErrorUnwind& e) {
    if (cutout && e.number == 395) return false;
    if (state() != before) FuzzFail("a refused picture changed the canvas, mask, crop box or pastes");
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  FuzzCanvas& c = canvas();
  for (size_t i = 0; i < c.dest.size(); ++i) c.dest[i] = uint8_t(i * 7 + 3), c.mask[i] = uint8_t(i * 5 + 1);
  PaintCropReset();
  p_deleteAllPaste();
  paintCurrentPaste = p_addPaste(0, 0, 2, 2, 4, PaintPasteSingle, "kept");
  FuzzFile(data, size, "fuzz.sgi");
  for (int32_t mode : {0, 1, 2}) {
    MaskMode = mode;
    char name[] = "fuzz";
    if (load([&] { PaintLoadPicture(name); })) {
      if (PaintCropLeftNumeric.Value < 0 || PaintCropRightNumeric.Value >= W || PaintCropBottomNumeric.Value < 0 ||
          PaintCropTopNumeric.Value >= H || PaintCropLeftNumeric.Value > PaintCropRightNumeric.Value ||
          PaintCropBottomNumeric.Value > PaintCropTopNumeric.Value)
        FuzzFail("a picture read left a crop box outside the frame");
    }
  }
  MaskMode = 0;
  char mask[] = "fuzz";
  load([&] { PaintLoadMask(mask); });
  char cutout[] = "fuzz";
  if (load([&] { PaintLoadCutout(cutout); }, true)) {
    if (!paintCurrentPaste || !paintCurrentPaste->name || std::strcmp(paintCurrentPaste->name, "fuzz") != 0)
      FuzzFail("a cut-out read is not the current paste");
  }
  FuzzFile(data, size, "seq.0.sgi");
  FuzzFile(data, size, "seq.1.sgi");
  char sequence[] = "seq.0";
  if (load([&] { PaintLoadCutSequence(sequence); })) {
    const PaintPaste* s = p_getPasteByName("seq");
    if (!s || paintCurrentPaste != s || s->kind != PaintPasteSequence || s->start_frame != 0 || s->end_frame != 1)
      FuzzFail("a sequence read is not the current paste of two frames");
  }
  p_deleteAllPaste();
  paintCurrentPaste = nullptr;
  return 0;
}
