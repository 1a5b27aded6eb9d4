// Charstrings through the decoder. The input is a 16-bit big-endian count of subroutines,
// then records of a 16-bit big-endian length and that many bytes of a decrypted charstring:
// the subroutines first, then every glyph, each decoded in turn as the font's "A" (so a seac
// on code 65 meets itself).
#include <cstdlib>
#include <vector>

#include "channels/crv.h"
#include "tests/fuzz/fuzz.h"
#include "text/gfont/gfontdata.h"
#include "text/gfont/type1/adobeobject.h"
#include "text/gfont/type1/allocpool.h"
#include "text/gfont/type1/charstring.h"
#include "text/gfont/type1/encodings.h"

namespace {

// The record encrypted as a font holds it, behind four bytes that lenIV 4 skips. None once the
// pool's budget is spent: a string grows by one byte at a time and the pool takes nothing back,
// so long records use it up, as a font of such strings would.
AString* Encrypted(const uint8_t* bytes, size_t n) {
  AString* string = new AString(0);
  if (!string) return nullptr;
  uint16_t r = 4330;
  auto put = [&](uint8_t plain) {
    uint8_t cipher = static_cast<uint8_t>(plain ^ (r >> 8));
    r = static_cast<uint16_t>((cipher + r) * 52845u + 22719u);
    string->Put(static_cast<char>(cipher));
  };
  for (int i = 0; i < 4; ++i) put(0);
  for (size_t i = 0; i < n; ++i) put(bytes[i]);
  return string;
}

void Enter(Dictionary* dictionary, const char* key, BasicAdobeObject* value) {
  dictionary->Put(new Name(key), value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AllocPool* pool = NewCurrentPool();
  if (!pool) FuzzFail("an earlier input left its pool current");
  std::vector<std::pair<const uint8_t*, size_t>> records;
  size_t at = 2;
  while (at + 2 <= size) {
    size_t n = (size_t{data[at]} << 8) | data[at + 1];
    at += 2;
    if (n > size - at) n = size - at;
    records.emplace_back(data + at, n);
    at += n;
  }
  size_t subrCount = size >= 2 ? ((size_t{data[0]} << 8) | data[1]) : 0;
  if (subrCount > records.size()) subrCount = records.size();

  CharStringDecoder* decoder = new CharStringDecoder;
  Dictionary* font = new Dictionary(0);
  Dictionary* charStrings = new Dictionary(0);
  Dictionary* priv = new Dictionary(0);
  Array* subrs = new Array(static_cast<int32_t>(subrCount));
  bool spent = false;
  for (size_t i = 0; i < subrCount && !spent; ++i) {
    AString* subr = Encrypted(records[i].first, records[i].second);
    spent = !subr;
    subrs->Put(new Int(static_cast<int32_t>(i)), subr);
  }
  Enter(priv, "Subrs", subrs);
  Enter(priv, "lenIV", new Int(4));
  Enter(font, "CharStrings", charStrings);
  Enter(font, "Encoding", BuildEncodingArray("StandardEncoding"));
  Enter(font, "Private", priv);
  for (size_t g = subrCount; g < records.size() && !spent; ++g) {
    AString* glyphString = Encrypted(records[g].first, records[g].second);
    if (!glyphString) break;
    Enter(charStrings, "A", glyphString);
    GFontChar* glyph = GfCharMake();
    if (!glyph) FuzzFail("no glyph record");
    if (decoder->DecodeString(font, "A", glyph)) {
      if (decoder->PathCount() > CharStringDecoder::MaxPathEntries) FuzzFail("path overflow");
      if (glyph->curveCount < 0 || (glyph->curveCount > 0 && !glyph->curves)) {
        FuzzFail("curves without their array");
      }
      for (int32_t c = 0; c < glyph->curveCount; ++c) {
        if (!glyph->curves[c] || glyph->curves[c]->numPoints < 2) FuzzFail("a curve too short");
      }
    }
    GfCharEmpty(glyph);
    std::free(glyph);
  }
  delete decoder;
  delete pool;
  return 0;
}
