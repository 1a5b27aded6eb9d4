// The font kit: ten hook slots through which the document engine draws, measures and makes
// font instances without knowing the font manager. The font library fills them once at start
// up; until then every slot is empty and the engine measures empty boxes and draws nothing.
#pragma once

#include <cstdint>

struct TxTok;

// An opaque font handle made by the instance hook; the token that holds it owns it, and no
// two tokens hold the same handle.
using TxFontInstance = void*;

using TxFontKitGlyphHook = void (*)(TxFontInstance instance, int32_t code);
using TxFontKitUnderlineHook = void (*)(TxFontInstance instance, float left, float right);
// Nonzero on success with box = left, right, bottom, top of code; right is the advance from
// code to next code including their pair kern.
using TxFontKitMetricsHook = int32_t (*)(TxFontInstance instance, int32_t code, int32_t next,
                                         float box[4]);
using TxFontKitInstanceHook = TxFontInstance (*)(const char* fontName, float size, float italic);
using TxFontKitReleaseHook = void (*)(TxFontInstance instance);
using TxFontKitValidHook = int32_t (*)(TxFontInstance instance);

extern TxFontKitGlyphHook TxFontKitDraw;
extern TxFontKitGlyphHook TxFontKitRender;
extern TxFontKitGlyphHook TxFontKitDrawOutline;
extern TxFontKitGlyphHook TxFontKitRenderOutline;
extern TxFontKitUnderlineHook TxFontKitDrawUnderline;
extern TxFontKitUnderlineHook TxFontKitDrawUnderlineOutline;
extern TxFontKitMetricsHook TxFontKitChMetrics;
extern TxFontKitInstanceHook TxFontKitInstance;
extern TxFontKitReleaseHook TxFontKitUnInstance;
extern TxFontKitValidHook TxFontKitValid;  // stored; nothing in the engine calls it

void TxFontKitSet(TxFontKitGlyphHook draw, TxFontKitGlyphHook render,
                  TxFontKitGlyphHook drawOutline, TxFontKitGlyphHook renderOutline,
                  TxFontKitUnderlineHook drawUnderline,
                  TxFontKitUnderlineHook drawUnderlineOutline, TxFontKitMetricsHook metrics,
                  TxFontKitInstanceHook instance, TxFontKitReleaseHook release,
                  TxFontKitValidHook valid);

// The underline ending: which ends of the band the next underline closes, so that an
// underline drawn one token at a time looks like one band (0 the first piece, 1 the last, 2
// the whole underline, 3 a middle piece). Set apart from the ten slots; empty, it is not told.
using TxFontKitEndingHook = void (*)(int32_t ending);
extern TxFontKitEndingHook TxFontKitUnderEnding;
void TxFontKitSetUnderEnding(TxFontKitEndingHook ending);

// The name of the font an instance was made of, as files store it (null when the kit cannot
// tell). Set apart from the ten slots; empty, writers fall back on the token's font name.
using TxFontKitNameHook = const char* (*)(TxFontInstance instance);
extern TxFontKitNameHook TxFontKitName;
void TxFontKitSetName(TxFontKitNameHook name);

// Releases the token's instance, then makes one of the font at size and slant: 1 when the kit
// gave one, 0 when it gave none (the token is then left without instance).
int32_t TxTokSetFont(TxTok* token, const char* fontName, float size, float italic);
void TxTokUnSetFont(TxTok* token);
// Measure a token after a change of its font, size or slant, with its predecessor first (their
// pair kern may have changed); the two are one operation under two names.
void TxTokSetSize(TxTok* token);
void TxTokSetItalize(TxTok* token);
