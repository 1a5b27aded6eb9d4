// Drawing one text document with the graphics layer in the current transform: every laid-out
// character with its shift, drop shadow, character transform, fill, outline and underline,
// colours faded by the document's and paragraph's transparency; in editing mode also the
// frame, caret, selection and paragraph markers. Glyphs come only through the font kit.
#pragma once

#include <cstdint>

#include "text/doc/txDoc.h"

// The transparency factors of the document and paragraph last drawn (1 at start); drawing a
// token on its own uses them.
extern float txDrawDocFactor;
extern float txDrawParaFactor;

// The colour with its alpha scaled by the two factors; red, green and blue stay.
uint32_t TxDrawScaleAlpha(uint32_t colour);

// edit nonzero adds the editing marks; render nonzero draws with the kit's render hooks.
void TxDocDraw(TxDoc* doc, int32_t edit, int32_t render);
void TxDocRender(TxDoc* doc);
// One token at its own origin in the current transform; invert flips red, green and blue of
// fill and outline.
void TxTokenDraw(TxTok* token, int32_t invert, int32_t render);
// The same with a space marked by "." and a tab by ">" in dark red; a paragraph end draws
// nothing.
void TxTokenDrawDecorated(TxTok* token, int32_t invert, int32_t render);
