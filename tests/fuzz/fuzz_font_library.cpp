// A font and its metrics file as the text module's font library takes them: the input is the
// font file, a NUL, then the metrics file. Both go into the system's font folders, the library
// links what its first lines mark as a font and a metrics file, and the font is loaded by its
// library name through the font store: its glyphs sorted by code and mapped, the metrics'
// kern pairs merged in and every outline flattened. The loaded font is then measured through
// the font kit, each glyph's outline triangulated and every code drawn in every style into a
// small off-screen window, as the text engine and the drawing do.
// The load answers as it says (a loaded font with its name, a failed one with none), the
// glyphs stay in code order with a map to each, kern pairs stay sorted, every mesh record
// lies inside its mesh, and unloading leaves the store empty.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "base/error.h"
#include "base/home.h"
#include "base/message.h"
#include "platform/irisgl/gl.h"
#include "tests/fuzz/fuzz.h"
#include "text/font.h"
#include "text/gfont/gfcache.h"
#include "text/gfont/gfontdata.h"

namespace {

struct Folders {
  std::string outline, afm, library;
};

const Folders& folders() {
  static const Folders f = [] {
    ErrorRead(ZELKO_SOURCE_DIR "/home/bin/res/error.res");
    MessageRead(ZELKO_SOURCE_DIR "/home/bin/res/message.res");
    RealUserID = int32_t(getuid());
    RealGroupID = int32_t(getgid());
    const std::string scratch = FuzzFile(nullptr, 0, "fonts");
    const std::string root = scratch.substr(0, scratch.rfind('/'));
    Folders made{root + "/outline", root + "/afm", root + "/library"};
    for (const std::string& d : {made.outline, made.afm, made.library}) std::filesystem::create_directories(d);
    std::snprintf(DPSOutlineDirectory, sizeof DPSOutlineDirectory, "%s", made.outline.c_str());
    std::snprintf(DPSAFMDirectory, sizeof DPSAFMDirectory, "%s", made.afm.c_str());
    std::snprintf(FontDirectory, sizeof FontDirectory, "%s", made.library.c_str());
    std::snprintf(FontDefaultNameGeneral, sizeof FontDefaultNameGeneral, "%s", "Fuzz");
    // A small off-screen window to draw into.
    unsetenv("DISPLAY");
    irisgl::setScreenSize(64, 48);
    prefposition(0, 63, 0, 47);
    noborder();
    if (winopen("fonts") <= 0) FuzzFail("no window");
    RGBmode();
    singlebuffer();
    gconfig();
    ortho2(-10, 54, -10, 38);
    return made;
  }();
  return f;
}

void write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) FuzzFail("cannot write a font folder's file");
  if (size && std::fwrite(data, 1, size, f) != size) FuzzFail("cannot write a font folder's file");
  std::fclose(f);
}

// Each record of a glyph's mesh, walked as the drawing walks it, must lie inside the mesh.
void walkMesh(const GFontChar& glyph) {
  size_t at = 0;
  for (int32_t i = 0; i < glyph.meshRecords; ++i) {
    if (at >= size_t(glyph.meshBytes)) FuzzFail("a mesh record past the end of its mesh");
    const unsigned char op = glyph.mesh[at];
    if (op > GfMeshVertex) FuzzFail("a mesh record of no kind");
    at += op == GfMeshVertex ? GfMeshVertexBytes : 1;
    if (at > size_t(glyph.meshBytes)) FuzzFail("a mesh vertex past the end of its mesh");
  }
}

void checkFont(GFont* font) {
  GfFontData* data = font->data;
  if (!data || !fontLastNameRead || !GFontGetName(font) || std::strcmp(fontLastNameRead, GFontGetName(font)) != 0)
    FuzzFail("a loaded font without its name");
  if (GFontGetCur() == nullptr || GFontGetCur()->data != data) FuzzFail("a loaded font that is not current");
  for (int32_t i = 0; i < data->glyphCount; ++i) {
    const GFontChar& glyph = data->glyphs[i];
    if (glyph.code < 0 || glyph.code > 255) FuzzFail("a glyph without a code of the map");
    if (i > 0 && data->glyphs[i - 1].code >= glyph.code) FuzzFail("the glyphs out of code order");
    if (data->codeMap[glyph.code] != i) FuzzFail("the code map does not lead to its glyph");
    for (int32_t k = 0; k < glyph.kernCount; ++k) {
      if (k > 0 && glyph.kerns[k - 1].secondCode > glyph.kerns[k].secondCode) FuzzFail("kern pairs out of order");
      if (glyph.kerns[k].firstCode != glyph.code) FuzzFail("a kern pair on another glyph");
    }
  }
  for (int32_t code = 0; code < 256; ++code) {
    const int32_t index = data->codeMap[code];
    if (index != -1 && (index < 0 || index >= data->glyphCount || data->glyphs[index].code != code))
      FuzzFail("the code map leads to no glyph of its code");
  }
  float box[4];
  GFontSetSize(font, 24, 0.2f);
  for (int32_t code = 32; code < 256; code += 7) FontKitChMetrics(font, code, code + 1, box);
  GFontStrWid(font, "AVATAR To. ffi\xe9");
  for (int32_t i = 0; i < data->glyphCount; ++i) {
    GFontChar& glyph = data->glyphs[i];
    GfTrigCacheChar(&glyph);
    if (glyph.mesh) walkMesh(glyph);
  }
  // Every code drawn in each style, filled, outlined and rendered at the size on screen, and
  // one by one from the meshes and outlines made at the load.
  char text[224];
  for (int32_t i = 0; i < 223; ++i) text[i] = char(32 + i);
  text[223] = 0;
  GFontSetSize(font, 12, 0);
  for (int32_t style : {0, GFontOutline | GFontUnderline, int32_t(GFontRenderStyle), GFontRenderStyle | GFontOutline}) {
    GFontSetStyle(style);
    GFontDrawStr(text);
  }
  GFontSetStyle(0);
  for (int32_t code = 32; code < 255; ++code) {
    GFontDraw(font, code);
    GFontDrawOut(font, code);
  }
  GFontDrawUnder(font, 0, 100);
  GFontDrawUnderOut(font, 0, 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Folders& f = folders();
  const uint8_t* cut = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t fontSize = cut ? size_t(cut - data) : size;
  write(f.outline + "/Fuzz", data, fontSize);
  write(f.afm + "/Fuzz", cut ? cut + 1 : data, cut ? size - fontSize - 1 : 0);
  // The library's scans move into the folders they scan.
  static const std::filesystem::path home = std::filesystem::current_path();
  try {
    FontInstall();
    FontLoadSilent("Fuzz");
  } catch (const ErrorUnwind& e) {
    if (e.fatal) FuzzFail("a fatal report from the font library");
  }
  std::filesystem::current_path(home);
  if (fontLastRead) {
    checkFont(fontLastRead);
  } else if (!fontLastNameRead || fontLastNameRead[0] || FontFileName[0]) {
    FuzzFail("a failed load that names a font");
  }
  GFontFree(fontLastRead);
  fontLastRead = nullptr;
  std::free(fontLastNameRead);
  fontLastNameRead = nullptr;
  GFontSetCur(nullptr);
  if (GFontNFonts() != 0) FuzzFail("a font left in the store after it was unloaded");
  return 0;
}
