// Layout and pagination of text documents.
#include "text/doc/txLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "text/doc/txCursor.h"

namespace {

// Turns a paragraph's token list into placed lines and stacks the paragraphs down the document,
// with y falling from zero. TxDocPaginate drives it: TxParaLayout frees the old lines, then links
// and fills new ones through TxLineBuild, which measures run by run, breaks, justifies, places and
// finally gives the tokens their x. Positions hang on the previous line or paragraph, so work goes
// front to back and a change moves what follows it. TxDocBound comes last because it reads the
// finished paragraph boxes. The leading and separation fixes skip measuring and breaking and just
// move existing lines and paragraphs.
constexpr float Inf = std::numeric_limits<float>::infinity();

// The test relies on the order of the enumerators: whatever lies from Justify_Left to Justify_Just
// breaks at the right limit, the rest runs on to the paragraph end.
bool Wraps(int32_t justification) {
  return justification >= Justify_Left && justification <= Justify_Just;
}

bool Title(int32_t justification) {
  return justification >= Justify_Title_Left && justification <= Justify_Title_Right;
}

// An inverted box, so that the first box or run joined to it replaces both bounds; starting from
// zeros would force the origin into the result.
void EmptyBox(float min[3], float max[3]) {
  for (int i = 0; i < 3; ++i) {
    min[i] = Inf;
    max[i] = -Inf;
  }
}

// The box min ... max moved by offset joins the box into ... outMax.
void TakeIn(float outMin[3], float outMax[3], const float min[3], const float max[3],
            const float offset[3]) {
  for (int i = 0; i < 3; ++i) {
    outMin[i] = std::min(outMin[i], min[i] + offset[i]);
    outMax[i] = std::max(outMax[i], max[i] + offset[i]);
  }
}

void TakeInHeight(TxLine* line, const TxRun& run) {
  line->min[1] = std::min(line->min[1], run.bottom);
  line->max[1] = std::max(line->max[1], run.top);
}

float MetricsWidth(const TxTok* token) { return token->max[0] - token->min[0]; }

bool Blank(const TxTok* token) {
  return token->code == TxCodeSpace || token->code == TxCodeParaEnd;
}

void LineBoxFromLines(TxPara* para) {
  EmptyBox(para->min, para->max);
  for (TxLine* line = para->firstLine; line; line = line->next)
    TakeIn(para->min, para->max, line->min, line->max, line->pos);
}

}  // namespace

int32_t TxTokClass(const TxTok* token) {
  if (!token) return TxClassChar;
  switch (token->code) {
    case TxCodeParaEnd:
      return TxClassParaEnd;
    case TxCodeTab:
      return TxClassTab;
    case TxCodeSpace:
      return TxClassSpace;
    default:
      return TxClassChar;
  }
}

// With an interval of 100, x = 30 gives ceil(0.3) * 100 + 0.1 = 100.1. The extra thousandth lands
// just past the stop, so that another tab from 100.1 goes on to 200.1 instead of sticking at 100.
float TxRulerFindNextTab(const TxRuler* ruler, float x) {
  const float interval = ruler ? ruler->tabInterval : 100;
  // A ruler read with no positive interval has no regular stops: the tab does not advance.
  if (!(interval > 0)) return x;
  const float e = interval * 0.001f;
  if (x == 0) x = e;
  if (ruler && ruler->tabs) {
    // With stops at 50, 120 and 300, x = 70 gives 120. Before the first stop or past the last one
    // no pair matches and the regular interval decides.
    for (int32_t i = 0; i + 1 < ruler->tabCount; ++i)
      if (ruler->tabs[i] < x && x < ruler->tabs[i + 1]) return ruler->tabs[i + 1];
  }
  if (x > 0) return std::ceil(x / interval) * interval + e;
  return std::floor(x / interval) * interval + e;
}

void TxTokFixBox(TxTok* token) {
  for (int i = 0; i < 3; ++i) {
    token->layMin[i] = token->min[i];
    token->layMax[i] = token->max[i];
  }
  // The layout box takes its width from the advance, not the glyph. A zero or negative advance,
  // which strong negative kern can give, is laid off leftwards from the right edge, so layMin does
  // not pass layMax.
  if (token->advance > 0)
    token->layMax[0] = token->layMin[0] + token->advance;
  else
    token->layMin[0] = token->layMax[0] + token->advance;
}

void TxRunMeasure(const TxRuler* ruler, TxTok* first, float k, float x, TxRun* run) {
  run->cls = TxTokClass(first);
  run->startX = x;
  run->first = first;
  // Both kinds are one token long. A tab's advance is the distance from x to its stop, without
  // kern, so x must be the true position, pending spaces included: from 30 to 100.1 it is 70.1.
  if (run->cls == TxClassParaEnd || run->cls == TxClassTab) {
    if (run->cls == TxClassParaEnd)
      first->advance = MetricsWidth(first) + k + first->kern;
    else
      first->advance = TxRulerFindNextTab(ruler, x) - x;
    run->bottom = first->min[1];
    run->top = first->max[1];
    run->width = first->advance;
    run->last = first;
  } else {
    // Starting at zero keeps y = 0 inside the run's height: glyphs spanning 2 to 10 count as 0 to
    // 10.
    run->bottom = run->top = run->width = 0;
    run->last = first;
    for (TxTok* token = first; token && TxTokClass(token) == run->cls; token = token->next) {
      token->advance = MetricsWidth(token) + k + token->kern;
      run->bottom = std::min(run->bottom, token->min[1]);
      run->top = std::max(run->top, token->max[1]);
      run->width += token->advance;
      run->last = token;
    }
  }
  for (TxTok* token = first;; token = token->next) {
    TxTokFixBox(token);
    // Clears the mark left by an earlier layout; TxLineJustify sets it again for the blanks that
    // end the new line.
    token->flags &= ~TxTokTrailing;
    if (token == run->last) break;
  }
  run->endX = x + run->width;
}

// Space runs wait in pending and join x only once a word or tab is placed behind them, so spaces
// at the line end do not count in its width. The line must already be linked into para, because
// TxLinePlace reads its prev and compares it with firstLine.
TxTok* TxLineBuild(TxDoc*, TxPara* para, TxLine* line, TxTok* first, float xStart, float limit) {
  TxRuler* ruler = &para->ruler;
  line->first = first;
  line->last = first;
  line->para = para;
  const float k = ChGetCurrentValue(ruler->kern);
  EmptyBox(line->min, line->max);
  const bool wraps = Wraps(ruler->justification);
  float x = xStart, pending = 0;
  TxTok* next = nullptr;
  TxRun run{};
  for (TxTok* token = first; token;) {
    TxRunMeasure(ruler, token, k, x + pending, &run);
    if (run.cls == TxClassParaEnd) {
      // The paragraph end adds height only when it opens the line. That gives an empty paragraph
      // its height; elsewhere the text decides.
      if (line->first == token) TakeInHeight(line, run);
      line->last = token;
      next = token->next;
      break;
    }
    if (run.cls == TxClassSpace) {
      TakeInHeight(line, run);
      pending = run.width;
      line->last = run.last;
      token = run.last->next;
      continue;
    }
    // With limit 100, x = 60 and 10 of pending spaces, a word of 35 would reach 105 and opens the
    // next line, while one of 30 reaches 100 and stays.
    if (wraps && x + pending + run.width > limit) {
      if (run.first != line->first) {
        next = run.first;  // the spaces before it stay on this line
        break;
      }
      // A word wider than the line stays whole; the line ends at the next break.
      TakeInHeight(line, run);
      x += run.width + pending;
      line->last = run.last;
      TxTok* after = run.last->next;
      if (after && after->code == TxCodeParaEnd) {
        TxRun end{};
        TxRunMeasure(ruler, after, k, x, &end);
        line->last = after;
        next = after->next;
        break;
      }
      // A tab cannot fit behind a word already past the limit: it closes this line (outside
      // its width), so that the word's last character is not the line's undrawn last token.
      if (after && after->code == TxCodeTab && run.cls == TxClassChar) {
        TxRun tab{};
        TxRunMeasure(ruler, after, k, x, &tab);
        line->last = after;
        after = after->next;
      }
      token = after;
      continue;
    }
    line->last = run.last;
    TakeInHeight(line, run);
    x += pending + run.width;
    pending = 0;
    token = run.last->next;
  }
  line->min[0] = 0;
  line->width = x - xStart;
  line->max[0] = line->width;
  line->height = line->max[1] - line->min[1];
  // The order matters: justifying may change advances and sets justOffset, placing turns that into
  // pos, and the token x values below need both.
  TxLineJustify(line, para, limit - xStart);
  TxLinePlace(para, line);
  float advance = 0;
  for (TxTok* token = line->first; token; token = token->next) {
    token->x = line->pos[0] + advance;
    advance += token->advance;
    if (token == line->last) break;
  }
  return next;
}

// Walks back from the line's end over spaces and the paragraph end, leaving beforeTrailing at the
// last token that is neither, or null on a blank line.
void TxLineJustify(TxLine* line, TxPara* para, float width) {
  TxTok* beforeTrailing = line->last;
  for (TxTok* token = line->last; token && Blank(token); token = token->prev) {
    token->flags |= TxTokTrailing;
    beforeTrailing = token->prev;
    if (token == line->first) {
      beforeTrailing = nullptr;
      break;
    }
  }
  line->justOffset = 0;
  switch (para->ruler.justification) {
    case Justify_Centre:
      line->justOffset = (width - line->width) / 2;
      break;
    case Justify_Right:
      line->justOffset = width - line->width;
      break;
    case Justify_Title_Centre:
      // Title offsets ignore the width and count from titleOrigin: a line of 300 starts 150 to the
      // left of it.
      line->justOffset = -line->width / 2;
      break;
    case Justify_Title_Right:
      line->justOffset = -line->width;
      break;
    case Justify_Just: {
      if (line->last == para->last) break;  // the last line keeps its width
      float spaces = 0;
      for (TxTok* token = beforeTrailing; token; token = token->prev) {
        if (token->code == TxCodeSpace) spaces += token->advance;
        if (token == line->first) break;
      }
      if (spaces > 0) {
        // With 20 of inner spaces, a line of 90 and a width of 100 the factor is (20 + 100 - 90) /
        // 20 = 1.5: the spaces grow to 30 and the line to 100. Trailing spaces are left out of the
        // sum but scaled as well.
        const float stretch = (spaces + width - line->width) / spaces;
        for (TxTok* token = line->first; token; token = token->next) {
          if (token->code == TxCodeSpace) {
            token->advance *= stretch;
            TxTokFixBox(token);
          }
          if (token == line->last) break;
        }
      }
      line->width = width;
      line->max[0] = width;
      break;
    }
    default:
      break;
  }
}

void TxLinePlace(TxPara* para, TxLine* line) {
  const TxRuler* ruler = &para->ruler;
  const float leading = ChGetCurrentValue(ruler->leading);
  line->advance = -(leading + line->height);
  // Take a line box from -3 to 10 and leading 2. The document's first line gets y = -10, its top
  // at 0 without leading; the first line of a later paragraph gets -15 + 3 = -12, its top 2 below
  // the paragraph's origin.
  if (line->prev)
    line->pos[1] = line->prev->pos[1] + line->advance;
  else if (para->prev)
    line->pos[1] = line->advance - line->min[1];
  else
    line->pos[1] = -line->height - line->min[1];
  if (Title(ruler->justification)) {
    line->pos[0] = ruler->titleOrigin + line->justOffset;
  } else {
    line->pos[0] = ruler->leftMargin + line->justOffset;
    if (line == para->firstLine) line->pos[0] += ruler->leftIndent;
  }
  line->pos[2] = 0;
  line->min[2] = line->max[2] = 0;
}

// The previous paragraph's position and box must be final: at -100 with a min of -50 and a
// separation of 10, this one starts at -160.
void TxParaPlace(TxPara* para) {
  // The transform's matrix is recomputed on every draw, a centred one included.
  if (para->prev)
    para->pos[1] = para->prev->pos[1] + para->prev->min[1] - ChGetCurrentValue(para->ruler.separation);
  else
    para->pos[1] = 0;
}

void TxParaFreeLines(TxDoc* doc, TxPara* para) {
  if (!para) return;
  while (TxLine* line = para->firstLine) {
    // Unlinked before it is freed; the loop counts on firstLine moving on with it.
    TxLineRemove(doc, para, line);
    std::free(line);
  }
}

int32_t TxParaLayout(TxDoc* doc, TxPara* para) {
  TxRuler* ruler = &para->ruler;
  // The right margin is narrowed for this pass only: 500 in a document that reaches 400 breaks at
  // 400, and 500 is put back at the end. The left margin and indent set for centring stay.
  ruler->savedRightMargin = ruler->rightMargin;
  if (ruler->justification == Justify_Centre) {
    ruler->leftMargin = doc->min[0];
    ruler->leftIndent = 0;
    ruler->rightMargin = doc->max[0];
  } else {
    ruler->rightMargin = std::min(ruler->rightMargin, doc->max[0]);
  }
  const float limit = ruler->rightMargin;
  float x = ruler->titleOrigin, indent = 0;
  if (!Title(ruler->justification)) {
    x = ruler->leftMargin;
    indent = ruler->leftIndent;
  }
  TxParaFreeLines(doc, para);
  EmptyBox(para->min, para->max);
  int32_t complete = 1;
  // The token list runs on into the next paragraph, so the token behind the last one marks where
  // to stop.
  TxTok* after = para->last ? para->last->next : nullptr;
  for (TxTok* token = para->first; token && token != after;) {
    auto* line = static_cast<TxLine*>(std::calloc(1, sizeof(TxLine)));
    if (!line) {
      complete = 0;
      break;
    }
    TxLineAppend(doc, para, line, para->lastLine);
    token = TxLineBuild(doc, para, line, token, x + indent, limit);
    indent = 0;
    TakeIn(para->min, para->max, line->min, line->max, line->pos);
  }
  for (int i = 0; i < 3; ++i) {
    para->size[i] = para->max[i] - para->min[i];
    para->centre[i] = para->min[i] + para->size[i] / 2;
  }
  TxParaPlace(para);
  ruler->rightMargin = ruler->savedRightMargin;
  return complete;
}

void TxDocBound(TxDoc* doc) {
  EmptyBox(doc->paraMin, doc->paraMax);
  for (TxPara* para = doc->firstPara; para; para = para->next)
    TakeIn(doc->paraMin, doc->paraMax, para->min, para->max, para->pos);
  doc->min[1] = doc->originOffset[1] + doc->paraMin[1];
  doc->max[1] = doc->originOffset[1] + doc->paraMax[1];
  doc->min[0] += doc->originOffset[0];
  doc->max[0] += doc->originOffset[0];
  doc->min[2] += doc->originOffset[2];
  doc->max[2] += doc->originOffset[2];
  for (int i = 0; i < 3; ++i) {
    doc->size[i] = doc->max[i] - doc->min[i];
    doc->centre[i] = doc->min[i] + doc->size[i] / 2;
  }
}

// A null from means the first token, a null to the last paragraph. Paragraphs behind the range
// keep their lines, which do not depend on where the paragraph stands, and are merely placed
// again.
void TxDocPaginate(TxDoc* doc, TxTok* from, TxTok* to) {
  if (!doc || !doc->firstPara) return;
  TxPara* first = TxParaFindNext(from ? from : doc->firstTok);
  TxPara* last = to ? TxParaFindNext(to) : nullptr;
  if (!first) first = doc->firstPara;
  if (!last) last = doc->lastPara;
  TxPara* para = first;
  for (; para; para = para->next) {
    TxParaLayout(doc, para);
    if (para == last) break;
  }
  for (para = para ? para->next : nullptr; para; para = para->next) TxParaPlace(para);
  TxDocBound(doc);
}

void TxDocPaginateAll(TxDoc* doc) {
  if (doc) TxDocPaginate(doc, doc->firstTok, doc->lastTok);
}

// Leading affects neither breaks nor x. Once the lines have moved, the box is rebuilt before the
// paragraphs are placed, because the next one hangs on its lower edge.
void TxFixParaLeading(TxDoc* doc, TxPara* para) {
  if (!doc || !para) return;
  for (TxLine* line = para->firstLine; line; line = line->next) TxLinePlace(para, line);
  LineBoxFromLines(para);
  TxFixParaSeparation(doc, para);
}

void TxFixParaSeparation(TxDoc* doc, TxPara* para) {
  if (!doc || !para) return;
  for (TxPara* p = para; p; p = p->next) TxParaPlace(p);
  TxDocBound(doc);
}
