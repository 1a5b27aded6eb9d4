// Layout: runs of tokens measured, paragraphs broken into lines within the ruler's margins,
// tabs resolved, lines justified and placed with the animated leading and separation, and the
// paragraph and document boxes. Edits never lay out by themselves: their callers paginate the
// edited range (or the whole document) afterwards.
#pragma once

#include <cstdint>

#include "text/doc/txDoc.h"

// Token classes.
enum : int32_t { TxClassChar = 0, TxClassTab = 1, TxClassSpace = 2, TxClassParaEnd = 3 };

// One paragraph end, one tab, or a maximal sequence of characters (a word) or of spaces.
struct TxRun {
  int32_t cls;
  float startX;
  float bottom;
  float top;
  float endX;
  float width;
  TxTok* first;
  TxTok* last;
};

int32_t TxTokClass(const TxTok* token);
// The next tab position after x, measured from the paragraph's left edge.
float TxRulerFindNextTab(const TxRuler* ruler, float x);
void TxTokFixBox(TxTok* token);
// Measures the run that starts at first, at x, with the paragraph's kern k.
void TxRunMeasure(const TxRuler* ruler, TxTok* first, float k, float x, TxRun* run);
// Fills line from first on and gives the first token of the next line.
TxTok* TxLineBuild(TxDoc* doc, TxPara* para, TxLine* line, TxTok* first, float xStart,
                   float limit);
void TxLineJustify(TxLine* line, TxPara* para, float width);
void TxLinePlace(TxPara* para, TxLine* line);
void TxParaPlace(TxPara* para);
// 1 when the paragraph was laid out whole, 0 when memory for a line ran short (the lines made
// so far stay linked).
int32_t TxParaLayout(TxDoc* doc, TxPara* para);
void TxDocBound(TxDoc* doc);
// Lays out the paragraphs from the one holding from to the one holding to, places the later
// ones and recomputes the document box.
void TxDocPaginate(TxDoc* doc, TxTok* from, TxTok* to);
void TxDocPaginateAll(TxDoc* doc);
void TxFixParaLeading(TxDoc* doc, TxPara* para);
void TxFixParaSeparation(TxDoc* doc, TxPara* para);
// Frees every line of the paragraph.
void TxParaFreeLines(TxDoc* doc, TxPara* para);
