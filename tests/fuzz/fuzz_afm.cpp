// Font metrics files through the metrics reader, onto a record of a few named glyphs.
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/fuzz.h"
#include "text/gfont/afm.h"
#include "text/gfont/gfontdata.h"

// Builds a font record of six glyphs at codes 32 to 37, has the reader fill it from the input,
// then checks that the names survived and that kern pairs join only those codes. The record is
// made anew for each input, so nothing read carries over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.afm");
  static const char* const names[] = {"A", "V", "T", "o", "space", "eacute"};
  constexpr int32_t count = sizeof names / sizeof names[0];
  GfFontData* font = static_cast<GfFontData*>(std::calloc(1, sizeof(GfFontData)));
  // The zero that calloc leaves is a valid index, glyph 0, so codes without a glyph need -1.
  for (int32_t& index : font->codeMap) index = -1;
  font->glyphs = static_cast<GFontChar*>(std::calloc(count, sizeof(GFontChar)));
  for (int32_t i = 0; i < count; ++i) {
    font->glyphs[i].code = 32 + i;
    // Each glyph gets its own copy, leaving names[i] untouched for the comparison after the read.
    font->glyphs[i].name = strdup(names[i]);
    font->codeMap[32 + i] = i;
  }
  font->glyphCount = count;
  int32_t read = GfReadAdobeFM(path.c_str(), font);
  if (read != 0 && read != 1) FuzzFail("an answer other than 0 or 1");
  for (int32_t i = 0; i < count; ++i) {
    const GFontChar& glyph = font->glyphs[i];
    if (std::strcmp(glyph.name, names[i]) != 0) FuzzFail("a glyph name was overwritten");
    for (int32_t k = 0; k < glyph.kernCount; ++k) {
      if (glyph.kerns[k].firstCode != glyph.code) FuzzFail("a kern pair on the wrong glyph");
      if (glyph.kerns[k].secondCode < 32 || glyph.kerns[k].secondCode >= 32 + count) {
        FuzzFail("a kern pair to no glyph");
      }
    }
  }
  GfKill(font);
  return 0;
}
