// The font kit's slots and the token operations that bind a token to an instance and measure
// it.
#include "text/doc/txFontKit.h"

#include "text/doc/txDoc.h"

TxFontKitGlyphHook TxFontKitDraw = nullptr;
TxFontKitGlyphHook TxFontKitRender = nullptr;
TxFontKitGlyphHook TxFontKitDrawOutline = nullptr;
TxFontKitGlyphHook TxFontKitRenderOutline = nullptr;
TxFontKitUnderlineHook TxFontKitDrawUnderline = nullptr;
TxFontKitUnderlineHook TxFontKitDrawUnderlineOutline = nullptr;
TxFontKitMetricsHook TxFontKitChMetrics = nullptr;
TxFontKitInstanceHook TxFontKitInstance = nullptr;
TxFontKitReleaseHook TxFontKitUnInstance = nullptr;
TxFontKitValidHook TxFontKitValid = nullptr;
TxFontKitEndingHook TxFontKitUnderEnding = nullptr;

TxFontKitNameHook TxFontKitName = nullptr;

void TxFontKitSetUnderEnding(TxFontKitEndingHook ending) { TxFontKitUnderEnding = ending; }
void TxFontKitSetName(TxFontKitNameHook name) { TxFontKitName = name; }

namespace {

void ZeroBox(TxTok* token) {
  token->min[0] = token->min[1] = 0;
  token->max[0] = token->max[1] = 0;
}

// A paragraph end measures as a space before a space. Any other token is measured against
// the next token only when that holds the very same handle, which never happens since every
// token has its own: in effect against a following space. A token without instance (or an
// empty metrics slot) measures as an empty box; the kit is not asked about a null handle.
void Measure(TxTok* token) {
  if (!token->instance) {
    ZeroBox(token);
  } else {
    int32_t code = TxCodeSpace, next = TxCodeSpace;
    if (token->code != TxCodeParaEnd) {
      code = token->code;
      if (token->next && token->next->instance == token->instance) next = token->next->code;
    }
    float box[4] = {0, 0, 0, 0};
    if (TxFontKitChMetrics && TxFontKitChMetrics(token->instance, code, next, box)) {
      token->min[0] = box[0];
      token->max[0] = box[1];
      token->min[1] = box[2];
      token->max[1] = box[3];
    } else {
      ZeroBox(token);
    }
  }
  for (int i = 0; i < 3; ++i) token->size[i] = token->max[i] - token->min[i];
}

}  // namespace

void TxFontKitSet(TxFontKitGlyphHook draw, TxFontKitGlyphHook render,
                  TxFontKitGlyphHook drawOutline, TxFontKitGlyphHook renderOutline,
                  TxFontKitUnderlineHook drawUnderline,
                  TxFontKitUnderlineHook drawUnderlineOutline, TxFontKitMetricsHook metrics,
                  TxFontKitInstanceHook instance, TxFontKitReleaseHook release,
                  TxFontKitValidHook valid) {
  TxFontKitDraw = draw;
  TxFontKitRender = render;
  TxFontKitDrawOutline = drawOutline;
  TxFontKitRenderOutline = renderOutline;
  TxFontKitDrawUnderline = drawUnderline;
  TxFontKitDrawUnderlineOutline = drawUnderlineOutline;
  TxFontKitChMetrics = metrics;
  TxFontKitInstance = instance;
  TxFontKitUnInstance = release;
  TxFontKitValid = valid;
}

int32_t TxTokSetFont(TxTok* token, const char* fontName, float size, float italic) {
  if (!token) return 0;
  TxTokUnSetFont(token);
  if (TxFontKitInstance) token->instance = TxFontKitInstance(fontName, size, italic);
  return token->instance ? 1 : 0;
}

void TxTokUnSetFont(TxTok* token) {
  if (!token || !token->instance) return;
  if (TxFontKitUnInstance) TxFontKitUnInstance(token->instance);
  token->instance = nullptr;
}

void TxTokSetSize(TxTok* token) {
  if (!token) return;
  if (!token->instance) {
    ZeroBox(token);
    return;
  }
  if (token->code != TxCodeParaEnd && token->prev) Measure(token->prev);
  Measure(token);
}

void TxTokSetItalize(TxTok* token) { TxTokSetSize(token); }
