// The font kit slots filled with the outline fonts, as the font library plugs them in at
// start-up: instances are handles found by font name among the loaded fonts.
#pragma once

#include "text/doc/txFontKit.h"
#include "text/gfont/gfont.h"

namespace outlinekit {

inline GFont* Font(TxFontInstance instance) { return static_cast<GFont*>(instance); }
inline void Draw(TxFontInstance i, int32_t code) { GFontDraw(Font(i), code); }
inline void Render(TxFontInstance i, int32_t code) { GFontRender(Font(i), code); }
inline void DrawOut(TxFontInstance i, int32_t code) { GFontDrawOut(Font(i), code); }
inline void RenderOut(TxFontInstance i, int32_t code) { GFontRenderOut(Font(i), code); }
inline void Under(TxFontInstance i, float left, float right) { GFontDrawUnder(Font(i), left, right); }
inline void UnderOut(TxFontInstance i, float left, float right) {
  GFontDrawUnderOut(Font(i), left, right);
}
// The box: 0, the advance to next with their kern, the scaled descender and cap height.
inline int32_t Metrics(TxFontInstance i, int32_t code, int32_t next, float box[4]) {
  GFontMetrics m{};
  if (!GFontGetMetrics(Font(i), &m)) return 0;
  box[0] = 0;
  box[1] = GFontKernPair(Font(i), code, next);
  box[2] = m.descender;
  box[3] = m.capHeight;
  return 1;
}
inline TxFontInstance Instance(const char* name, float size, float slant) {
  GFont* font = GFontFind(name, nullptr);
  return font ? GFontSetSize(font, size, slant) : nullptr;
}
inline void Release(TxFontInstance i) { GFontFree(Font(i)); }
inline int32_t Valid(TxFontInstance) { return 1; }

}  // namespace outlinekit

// The outline kit in the slots for a scope; the slots are empty again afterwards.
struct OutlineKit {
  OutlineKit() {
    using namespace outlinekit;
    TxFontKitSet(Draw, Render, DrawOut, RenderOut, Under, UnderOut, Metrics, Instance, Release, Valid);
    TxFontKitSetUnderEnding(setUnderOutEnding);
  }
  ~OutlineKit() {
    TxFontKitSet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr);
    TxFontKitSetUnderEnding(nullptr);
    setUnderOutEnding(2);
  }
};
