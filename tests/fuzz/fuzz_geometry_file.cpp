// Geometry files of the paint library, read by the Load item with their channel file (the
// input after its first NUL byte; none without one) and the cut-out library beside them
// holding the pictures "p" and the two frames of "p" as a sequence; read as they are and with
// the setups scaled to the frame. The same text is read as an auto-paint file. A refused file
// leaves the geometry, cut-paste and auto-paint strokes and the pastes as they were. A
// geometry file read whose strokes have distinct names is saved under another name and read
// back; saved and read again, it reads back the same.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/home.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/controls.h"
#include "paint/entry.h"
#include "paint/flows.h"
#include "paint/geometry_files.h"
#include "paint/paint.h"
#include "paint/parked.h"
#include "paint/paste.h"
#include "paint/show.h"
#include "paint/stroke_list.h"
#include "paint/stroke_text.h"
#include "paint/stroke_undo.h"
#include "platform/image/image.h"
#include "shell/status.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_paint.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int W = 64, H = 48;
std::string Dir;

void picture(const std::string& path, uint16_t seed) {
  IMAGE* image = iopen(path.c_str(), "w", RLE(1), 4, 4, 3, 4);
  if (!image) FuzzFail("a cut-out picture cannot be written");
  uint16_t row[4];
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t c = 0; c < 4; ++c) {
      for (uint32_t x = 0; x < 4; ++x) row[x] = uint16_t((seed + x * 9 + y * 31 + c * 5) & 0xFF);
      putrow(image, row, y, c);
    }
  if (iclose(image) != 0) FuzzFail("a cut-out picture cannot be written");
}

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  static FuzzCanvas canvas(W, H);
  PaintClipSelect = 4;  // no clips: the corrections after a load have nothing to reload
  PaintFrameNumeric.Value = 1;
  RealUserID = int32_t(getuid()), RealGroupID = int32_t(getgid());
  i_seterror([](const char*) {});
  Dir = FuzzFile(nullptr, 0, "geometry");
  std::remove(Dir.c_str());
  if (mkdir(Dir.c_str(), 0700) != 0) FuzzFail("no geometry folder");
  for (char* d : {CutoutDirectory, GeometryDirectory, AutoPaintDirectory})
    std::snprintf(d, PaintDirectorySize, "%s", Dir.c_str());
  picture(Dir + "/p.sgi", 1);
  picture(Dir + "/p.0.sgi", 50);
  picture(Dir + "/p.1.sgi", 90);
}

std::string text(PaintStroke* list) {
  return FuzzWritten([list](FILE* f) { p_writeStrokes(f, list); });
}

std::string strokes() { return text(paintGeometryStrokes) + "\n|\n" + text(paintCutPasteStrokes); }

// Everything a refused load must leave.
std::string state() {
  std::string s = strokes() + "\n|\n" + text(autoPaintStrokes) + "\n|\n";
  for (const PaintPaste* p = paintPasteList; p; p = p->next) {
    s += p->name ? p->name : "?";
    for (const PaintPaste* m = p->members; m; m = m->next) s += "+";
    s += ";";
  }
  s += paintCurrentPaste && paintCurrentPaste->name ? paintCurrentPaste->name : "-";
  if (paintStrokes) s += " and a merge list left";
  return s;
}

template <typename Load>
bool load(Load run) {
  const std::string before = state();
  try {
    run();
    return true;
  } catch (const ErrorUnwind&) {
    if (state() != before) FuzzFail("a refused file changed the strokes or the pastes");
    return false;
  }
}

void release() {
  p_disposeAllStrokes(&paintGeometryStrokes, 0);
  p_disposeAllStrokes(&paintCutPasteStrokes, 0);
  p_disposeAllStrokes(&paintStrokes, 0);
  p_disposeAllStrokes(&autoPaintStrokes, 0);
  autoPaintCurrentStroke = currentPaintStroke = nullptr;
  p_clearUndoBuffer();
  p_deleteAllPaste();
  paintCurrentPaste = nullptr;
}

// Work in memory before each read: a geometry stroke, an auto-paint stroke and a paste.
void before() {
  release();
  static const char work[] = "64255 4\n{\n   name 'kept'\n   type 8\n   data_points 2\n      1 2\n      3 4\n}\n";
  FILE* f = fmemopen(const_cast<char*>(work), sizeof work - 1, "r");
  int32_t magic = 0;
  float version = 0;
  chkPaintGeomMagic(f, "work", 1, &magic, &version);
  p_readStrokes(f, &paintGeometryStrokes, nullptr);
  std::rewind(f);
  chkPaintGeomMagic(f, "work", 1, &magic, &version);
  p_readStrokes(f, &autoPaintStrokes, nullptr);
  std::fclose(f);
  paintCurrentPaste = p_addPaste(0, 0, 2, 2, 4, PaintPasteSingle, "kept");
}

// Strokes of one name share their channels' paths in the channel file, so that only the first
// of them takes its channels back: such a file is not written back.
bool namesDistinct() {
  std::vector<std::string> names;
  for (PaintStroke* list : {paintGeometryStrokes, paintCutPasteStrokes})
    for (PaintStroke* s = list; s; s = s->next) {
      const std::string name = s->name ? s->name : "";
      for (const std::string& n : names)
        if (n == name) return false;
      names.push_back(name);
    }
  return true;
}

void removeSaved() {
  for (const char* leaf : {"/w.geom", "/w.dve", "/w.p.sgi", "/w.p.0.sgi", "/w.p.1.sgi"}) unlink((Dir + leaf).c_str());
}

// Saves the strokes under another name and reads that back: false when the save is refused
// (a paste picture that cannot be written), the strokes read back in `read`.
bool saveAndReload(std::string* read) {
  removeSaved();
  char saved[] = "w";
  try {
    PaintSaveGeometry(saved);
  } catch (const ErrorUnwind&) {
    return false;
  }
  p_disposeAllStrokes(&paintGeometryStrokes, 0);
  p_disposeAllStrokes(&paintCutPasteStrokes, 0);
  p_deleteAllPaste();
  paintCurrentPaste = nullptr;
  char again[] = "w";
  try {
    PaintLoadGeometry(again);
  } catch (const ErrorUnwind&) {
    FuzzFail("a saved geometry file does not read back");
  }
  *read = strokes();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t geometry = nul ? size_t(nul - data) : size;
  FuzzFile(data, geometry, "geometry/fuzz.geom");
  FuzzFile(data, geometry, "geometry/fuzz.auto");
  const std::string channels = Dir + "/fuzz.dve";
  if (nul) FuzzFile(nul + 1, size - geometry - 1, "geometry/fuzz.dve");
  else unlink(channels.c_str());

  for (int32_t scale : {0, 1}) {
    SystemScaleSetups = scale;
    before();
    char name[] = "fuzz";
    if (!load([&] { PaintLoadGeometry(name); }) || scale) continue;
    if (std::strcmp(name, "fuzz") != 0) FuzzFail("a load changed the chosen name");
    if (!namesDistinct()) continue;
    // The first save settles what the text cannot say (a first stroke without a correction
    // name reads back with the module's); from then on a save reads back the same.
    std::string once;
    if (!saveAndReload(&once)) continue;
    std::string twice;
    if (!saveAndReload(&twice)) FuzzFail("a geometry file read back does not save again");
    if (twice != once) FuzzFail("a saved geometry file reads back into other strokes");
  }
  SystemScaleSetups = 0;
  before();
  char autoName[] = "fuzz";
  load([&] { PaintLoadAutoPaint(autoName); });
  release();
  return 0;
}
