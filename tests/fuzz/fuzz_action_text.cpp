// Action 3D text files ("atext"), read into the module's text values and bevel curve from a
// known state. A file read up to its "End" is written again, and that text reads back to
// itself. Whatever a file left, read to its end or not, is then built as the Create row
// builds it (the first two characters of its text, in a symbol font of the seeds): every
// polyhedron made indexes only what it holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "action/text3d.h"
#include "render/gePHedron.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_polyhedra.h"
#include "text/gfont/gfont.h"

namespace {

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  ActionTextBevelInit();
  if (!ActionTextBevelChannel()) FuzzFail("no bevel curve");
  // Kept for the whole run: the current font is the manager's copy of this handle.
  static GFont* font = GFontFind(ZELKO_SOURCE_DIR "/tests/fuzz/corpus/type1file/StandardSymbolsPS.pfa", nullptr);
  if (!font) FuzzFail("the seeds' symbol font does not load");
  GFontSetCur(font);
}

void known() {
  std::snprintf(ActionTextString, sizeof ActionTextString, "known");
  std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "Times-Roman");
  ActionTextSizeNumeric.Value = 50;
  ActionTextKerningNumeric.Value = ActionTextItalicNumeric.Value = ActionTextDepthNumeric.Value = 0;
  ActionTextBevelResetCurve(ActionTextBevelChannel());
}

std::string written() { return FuzzWritten(ActionTextWrite); }

int32_t read(const std::string& text) {
  const std::string path = FuzzFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "fuzz.atext");
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  const int32_t ok = ActionTextRead(f);
  std::fclose(f);
  return ok;
}

void build() {
  char text[ActionTextStringSize];
  std::memcpy(text, ActionTextString, sizeof text);
  ActionTextString[2] = '\0';
  int32_t count = -1;
  gePHedron** solids = ActionTextBuild(&count);
  std::memcpy(ActionTextString, text, sizeof text);
  if (count < 0 || (!solids && count != 0)) FuzzFail("a build gave a count without polyhedra");
  for (int32_t i = 0; i < count; ++i) {
    if (!solids[i]) FuzzFail("a null polyhedron");
    FuzzCheckPolyhedron(solids[i], true);
    gePHedronDispose(solids[i]);
  }
  std::free(solids);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  known();
  if (read(std::string(reinterpret_cast<const char*>(data), size))) {
    // Read back as written; compared without the dates (which a text may hold too).
    const std::string first = written();
    known();
    if (!read(first)) FuzzFail("a written text file does not read back");
    FuzzSame(FuzzWithoutDates(first), FuzzWithoutDates(written()), "a written text file reads back differently");
  }
  build();
  return 0;
}
