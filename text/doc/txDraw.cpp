// Document and token drawing.
#include "text/doc/txDraw.h"

#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "text/doc/txFontKit.h"
#include "text/doc/txXfm.h"

// TxDocDraw walks paragraphs, lines and tokens, pushing a matrix at each level, and TxTokenDraw
// layers shadow, fill and outline for each token it is given. These two factors carry transparency
// down that path without being passed as arguments: the walk sets them, and TxDrawScaleAlpha reads
// them for each colour it fades.
float txDrawDocFactor = 1.0f;
float txDrawParaFactor = 1.0f;

namespace {

constexpr int32_t LineSmoothOff = 0;
constexpr int32_t LineSmoothSmoother = 3;  // smooth and smoother
// Packed for cpack with alpha in the top byte, then blue, green and red, so the low byte is red.
constexpr uint32_t OpaqueRed = 0xff0000ffu;
constexpr uint32_t DarkRed = 0xff00007fu;
constexpr uint32_t HighlightAlpha = 0x4fu << 24;
constexpr uint32_t Rgb = 0x00ffffffu;

// Which ends of the underline band this token's stretch of it closes.
int32_t UnderEnding(const TxLine* line, const TxTok* token) {
  // A line's last token is never drawn, so the band closes on the token before it. For a line a,
  // b, c, end the answers for a, b and c are 0, 3 and 1; for a, end the answer for a is 2.
  const bool first = token == line->first;
  const bool closing = token->next == line->last;
  if (first && closing) return 2;
  if (first) return 0;
  if (closing) return 1;
  return 3;
}

void Glyph(TxFontInstance instance, int32_t code, int32_t render) {
  TxFontKitGlyphHook hook = render ? TxFontKitRender : TxFontKitDraw;
  if (hook) hook(instance, code);
}

void GlyphOutline(TxFontInstance instance, int32_t code, int32_t render) {
  TxFontKitGlyphHook hook = render ? TxFontKitRenderOutline : TxFontKitDrawOutline;
  if (hook) hook(instance, code);
}

void Underline(TxFontKitUnderlineHook hook, const TxTok* token) {
  if (hook && !(token->flags & TxTokTrailing)) hook(token->instance, token->layMin[0], token->layMax[0]);
}

// The caret: a line in the token's own fill colour at its origin, across the line's height.
void Caret(const TxLine* line, const TxTok* token) {
  // The fill goes in unscaled, so the caret does not fade with the document or paragraph.
  cpack(token->fill);
  bgnline();
  const float bottom[2] = {0, line->min[1]}, top[2] = {0, line->max[1]};
  v2f(bottom);
  v2f(top);
  endline();
}

// The drop shadow: the glyph in the drop colour one unit away, under the shadow transform.
void Shadow(TxTok* token, TxRuler* ruler, int32_t render) {
  if (!GraphicsRGB) zfunction(ZF_LEQUAL);
  pushmatrix();
  if (ruler) {
    float* offset = ruler->shadows.offset;
    const int32_t pivot = ruler->shadows.pivot;
    // The offset is detached only while TxXfmSet runs, then put back with the pivot, because the
    // ruler is shared by the paragraph's other tokens.
    ruler->shadows.offset = nullptr;
    TxXfmSet(&ruler->shadows);
    ruler->shadows.offset = offset;
    ruler->shadows.pivot = pivot;
  }
  cpack(TxDrawScaleAlpha(token->drop));
  translate(0, 0, -1);
  Glyph(token->instance, token->code, render);
  if (token->style & TxStyleUnderline) {
    translate(0, 0, -1);
    Underline(TxFontKitDrawUnderline, token);
  }
  popmatrix();
  // Only the colour-map set-up moved the depth test.
  if (!GraphicsRGB) zfunction(ZF_ALWAYS);
}

}  // namespace

uint32_t TxDrawScaleAlpha(uint32_t colour) {
  // Alpha becomes a whole percentage, so it moves in coarse steps: with both factors 1, alpha 128
  // gives 50.7, is cut to 50 and returns as 127, while 255 stays 255.
  const float p = static_cast<float>(colour >> 24) / 255.0f * 100.0f + 0.5f;
  int32_t q = static_cast<int32_t>(p * txDrawDocFactor * txDrawParaFactor);
  if (q < 0) q = 0;
  // Without this limit, factors above 1 could push the alpha past its eight bits.
  if (q > 100) q = 100;
  const uint32_t alpha = static_cast<uint32_t>(q) * 255u / 100u;
  return (colour & Rgb) | alpha << 24;
}

void TxTokenDraw(TxTok* token, int32_t invert, int32_t render) {
  if (!token || !token->instance) return;
  TxRuler* ruler = token->para ? &token->para->ruler : nullptr;
  // The mask leaves alpha out of the flip: opaque red 0xff0000ff becomes opaque cyan 0xffffff00.
  const uint32_t flip = invert ? Rgb : 0;
  pushmatrix();
  const float shift = ruler ? ChGetCurrentValue(ruler->super) : 0;
  // The shift comes before every layer, so shadow, fill and outline move together. Superscript
  // wins if both bits are set.
  if (token->style & TxStyleSuperscript)
    translate(0, shift, 0);
  else if (token->style & TxStyleSubscript)
    translate(0, -shift, 0);
  // Drawn first to lie beneath the glyph, and before the character transform is set, so that
  // transform does not affect it.
  if (token->style & TxStyleDropShadow) Shadow(token, ruler, render);
  if (ruler) TxXfmSet(&ruler->chars);
  if (token->style & TxStyleFill) {
    cpack(TxDrawScaleAlpha(token->fill) ^ flip);
    Glyph(token->instance, token->code, render);
    if (token->style & TxStyleUnderline) Underline(TxFontKitDrawUnderline, token);
  }
  if (token->style & TxStyleOutline) {
    linesmooth(LineSmoothOff);
    cpack(TxDrawScaleAlpha(token->outline) ^ flip);
    GlyphOutline(token->instance, token->code, render);
    if (token->style & TxStyleUnderline) Underline(TxFontKitDrawUnderlineOutline, token);
    linesmooth(LineSmoothSmoother);
  }
  popmatrix();
}

void TxTokenDrawDecorated(TxTok* token, int32_t invert, int32_t render) {
  if (!token || !token->instance || token->code == TxCodeParaEnd) return;
  if ((token->code == TxCodeSpace || token->code == TxCodeTab) && TxFontKitDraw) {
    // The marker is drawn outside TxTokenDraw, so it takes neither the shift nor the character
    // transform.
    cpack(DarkRed);
    TxFontKitDraw(token->instance, token->code == TxCodeSpace ? '.' : '>');
  }
  TxTokenDraw(token, invert, render);
}

void TxDocDraw(TxDoc* doc, int32_t edit, int32_t render) {
  if (!doc) return;
  // Kept because the shade model is put back at the end, while blending and smoothing are set to
  // fixed values.
  const int32_t shade = getsm();
  if (!GraphicsRGB) {
    zbuffer(FALSE);
    linesmooth(LineSmoothSmoother);
  }
  blendfunction(BF_SA, BF_MSA);
  shademodel(FLAT);

  pushmatrix();
  TxXfmSet(&doc->xfm);
  txDrawDocFactor = TxGetDocTransparency(doc);
  TxPara* caretPara = nullptr;
  TxLine* caretLine = nullptr;
  if (edit) {
    cpack(OpaqueRed);
    rect(doc->min[0], doc->min[1], doc->max[0], doc->max[1]);
  }
  for (TxPara* para = doc->firstPara; para; para = para->next) {
    // Must be set before the paragraph's tokens are drawn, since their colours are scaled by it.
    txDrawParaFactor = TxGetParaTransparency(para);
    pushmatrix();
    translate(0, para->pos[1], 0);
    TxXfmSet(&para->xfm);
    for (TxLine* line = para->firstLine; line; line = line->next) {
      pushmatrix();
      translate(0, line->pos[1], 0);
      // The next links run on into the following line, so the break at line->last ends the loop.
      // That last token is visited for the caret but not drawn.
      for (TxTok* token = line->first; token; token = token->next) {
        if (TxFontKitUnderEnding) TxFontKitUnderEnding(UnderEnding(line, token));
        pushmatrix();
        translate(token->x, 0, 0);
        if (edit && token == doc->curTok && !doc->selEnd) {
          Caret(line, token);
          caretPara = para;
          caretLine = line;
        }
        if (token != line->last) {
          if (edit && (token->flags & TxTokSelected)) {
            // Drawn before the glyph so the text stays on top; alpha 0x4f is 79 of 255, about 31
            // percent.
            cpack((token->fill & Rgb) | HighlightAlpha);
            rectf(token->layMin[0], line->min[1], token->layMax[0], line->max[1]);
          }
          TxTokenDraw(token, 0, render);
        }
        popmatrix();
        if (token == line->last) break;
      }
      popmatrix();
    }
    popmatrix();
  }
  popmatrix();

  linesmooth(LineSmoothOff);
  blendfunction(BF_ONE, BF_ZERO);
  shademodel(shade);

  // The text pass has popped its matrices, so the document transform is set again for these marks,
  // which go over the finished text.
  if (edit && !render) {
    pushmatrix();
    TxXfmSet(&doc->xfm);
    for (TxPara* para = doc->firstPara; para; para = para->next) {
      pushmatrix();
      translate(0, para->pos[1], 0);
      if (para == doc->curPara) {
        cpack(OpaqueRed);
        rect(para->min[0], para->min[1], para->max[0], para->max[1]);
        TxXfmDrawAxis(&para->xfm, 100, 16);
      } else {
        TxXfmDrawAxis(&para->xfm, 100, 8);
      }
      popmatrix();
    }
    // The box and the markers pass through the caret's column at a line's ends and in an
    // empty paragraph: the caret is drawn again on top, in the same place and state.
    if (caretLine) {
      // These steps must follow the text pass's order, paragraph position, paragraph transform,
      // line position, token x, or the second caret would miss the first. A set caretLine also
      // proves that curTok is not null.
      pushmatrix();
      translate(0, caretPara->pos[1], 0);
      TxXfmSet(&caretPara->xfm);
      translate(0, caretLine->pos[1], 0);
      translate(doc->curTok->x, 0, 0);
      if (!GraphicsRGB) linesmooth(LineSmoothSmoother);
      blendfunction(BF_SA, BF_MSA);
      Caret(caretLine, doc->curTok);
      linesmooth(LineSmoothOff);
      blendfunction(BF_ONE, BF_ZERO);
      popmatrix();
    }
    popmatrix();
  }
}

void TxDocRender(TxDoc* doc) { TxDocDraw(doc, 0, 1); }
