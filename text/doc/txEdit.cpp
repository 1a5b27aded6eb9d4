// The editing interface on one text layer and the clipboard shared by all layers.
#include "text/doc/txEdit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "text/doc/txCursor.h"
#include "text/doc/txLayout.h"

TxdLayoutFn TxdLayout = TxDocPaginate;

namespace {

constexpr int32_t TxAttNoSurface = 0xcf;  // every attribute but the surface

TxDoc* clipDoc = nullptr;
int32_t clipKind = TxdClipEmpty;

void LayoutAll(TxDoc* doc) { TxdLayout(doc, doc->firstTok, doc->lastTok); }

// The selected tokens in text order: from the cursor through the selection end. False without
// a selection.
bool SelRange(TxDoc* doc, TxTok** from, TxTok** to) {
  if (!doc->curTok || !doc->selEnd) return false;
  *from = doc->curTok;
  *to = doc->selEnd;
  // A selection made backwards would otherwise run on to the end of the text.
  if (TxTokOrderred(doc, *to, *from)) std::swap(*from, *to);
  return true;
}

}  // namespace

// A selection given backwards has its cursor after the selection end: what is inserted in
// front of the cursor would land inside the selection and go with it. The cursor is put on the
// first selected token instead; the same tokens stay selected, and the current attributes,
// which the inserted text takes, stay as they were.
void TxdCursorToSelStart(TxDoc* doc) {
  TxTok *from, *to;
  if (!SelRange(doc, &from, &to) || from == doc->curTok) return;
  TxFontName* fontName = TxAttRefFontName(doc, doc->curFontName);
  TxSurf* surface = TxAttRefSurf(doc, doc->curSurf);
  const TxColours colours{doc->curFill, doc->curOutline, doc->curDrop};
  const float size = doc->curFontSize, italic = doc->curItalic, kern = doc->curKern;
  const int32_t style = doc->curStyle;
  TxSelFlagClear(doc);
  TxSetCurToken(doc, from);
  TxSetEndSelToken(doc, to);
  TxSelFlagSet(doc);
  TxFontName* movedName = doc->curFontName;
  TxSurf* movedSurface = doc->curSurf;
  doc->curFontName = fontName;
  doc->curSurf = surface;
  TxAttUnrefFontName(doc, movedName);
  TxAttUnrefSurf(doc, movedSurface);
  doc->curFill = colours.fill;
  doc->curOutline = colours.outline;
  doc->curDrop = colours.drop;
  doc->curFontSize = size;
  doc->curItalic = italic;
  doc->curKern = kern;
  doc->curStyle = style;
}

namespace {

template <class Fn>
void ForSelected(TxDoc* doc, Fn fn) {
  TxTok *from, *to;
  if (!SelRange(doc, &from, &to)) return;
  for (TxTok* token = from; token; token = token->next) {
    fn(token);
    if (token == to) break;
  }
}

// After a change of the selected characters: lay out the selection.
void LayoutSel(TxDoc* doc) {
  TxTok *from, *to;
  if (SelRange(doc, &from, &to)) TxdLayout(doc, from, to);
}

// The paragraph range: the current paragraph through the selection-end paragraph.
bool ParaRange(TxDoc* doc, TxPara** first, TxPara** last) {
  if (!doc->curPara) return false;
  *first = doc->curPara;
  *last = doc->selEnd && doc->selEndPara ? doc->selEndPara : doc->curPara;
  if ((*last)->index < (*first)->index) std::swap(*first, *last);
  return true;
}

template <class Fn>
void ForParaRange(TxDoc* doc, Fn fn) {
  TxPara *first, *last;
  if (!ParaRange(doc, &first, &last)) return;
  for (TxPara* para = first; para; para = para->next) {
    fn(para);
    if (para == last) break;
  }
}

// A ruler setting of the current paragraph and of the paragraph of every selected token.
template <class Fn>
int32_t SetRulerField(TxDoc* doc, Fn fn) {
  if (!doc || !doc->curPara) return 0;
  fn(doc->curPara->ruler);
  for (TxTok* token = doc->firstTok; token && token != doc->lastTok; token = token->next)
    if ((token->flags & TxTokSelected) && token->para && token->para != doc->curPara)
      fn(token->para->ruler);
  LayoutAll(doc);
  return 1;
}

float CurRulerValue(TxDoc* doc, ChannelStruct* TxRuler::*channel) {
  return doc && doc->curPara ? ChGetCurrentValue(doc->curPara->ruler.*channel) : 0;
}

// Every token but the last goes; the cursor waits on the last one, where copies go in.
void ClipEmpty() {
  if (!clipDoc) return;
  TxSetEndSelToken(clipDoc, nullptr);
  TxSetCurToken(clipDoc, clipDoc->lastTok);
  while (clipDoc->firstTok && clipDoc->firstTok != clipDoc->lastTok)
    TxTokRemove(clipDoc, clipDoc->firstTok);
  TxSetCurToken(clipDoc, clipDoc->lastTok);
  clipKind = TxdClipEmpty;
}

// The clipboard, made if needed from the copying layer's table, and emptied.
TxDoc* ClipReady(TxDoc* doc) {
  if (!clipDoc) {
    TxRuler ruler{};
    TxRulerInit(&ruler);
    clipDoc = TxDocMake(doc->att, &ruler, nullptr, 0, 0, {0xff000000u, 0xff000000u, 0xff000000u});
    TxRulerEmpty(&ruler);
    if (!clipDoc) return nullptr;
  }
  ClipEmpty();
  return clipDoc;
}

int32_t ClipCopy(TxDoc* doc, int32_t mask, int32_t kind) {
  if (!doc || !doc->selEnd || !doc->curTok) return 0;
  TxDoc* clip = ClipReady(doc);
  if (!clip) return 0;
  // A token that could not be copied (memory short) leaves the clipboard empty and answers 0,
  // so that a cut deletes nothing the clipboard does not hold.
  bool whole = true;
  ForSelected(doc, [&](TxTok* token) {
    if (!TxTokInsertCopy(clip, token, mask)) whole = false;
  });
  if (!whole) {
    ClipEmpty();
    return 0;
  }
  clipKind = kind;
  return 1;
}

int32_t ClipCut(TxDoc* doc, int32_t mask, int32_t kind) {
  if (!ClipCopy(doc, mask, kind)) return 0;
  TxDelete(doc);
  TxTok* cursor = doc->curTok;
  TxdLayout(doc, cursor, cursor && cursor->next ? cursor->next : doc->lastTok);
  return 1;
}

// Frees copies chained by their next links that never went into the text.
void FreeCopies(TxDoc* doc, TxTok* copy) {
  while (copy) {
    TxTok* next = copy->next;
    TxTokFreeCopy(doc, copy);
    copy = next;
  }
}

}  // namespace

float TxdGetCurFontSize(TxDoc* doc) { return doc ? doc->curFontSize : 0; }
float TxdGetCurFontItalicAngle(TxDoc* doc) { return doc ? doc->curItalic : 0; }
int32_t TxdGetCurFontStyle(TxDoc* doc) { return doc ? doc->curStyle : 0; }
uint32_t TxdGetCurFillColour(TxDoc* doc) { return doc ? doc->curFill : 0; }
uint32_t TxdGetCurOutColour(TxDoc* doc) { return doc ? doc->curOutline : 0; }
uint32_t TxdGetCurDropColour(TxDoc* doc) { return doc ? doc->curDrop : 0; }
float TxdGetCurUserKern(TxDoc* doc) { return doc ? doc->curKern : 0; }

char* TxdGetCurFontName(TxDoc* doc) {
  const char* name = doc && doc->curFontName && doc->curFontName->name ? doc->curFontName->name : "";
  const size_t length = std::strlen(name);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy) std::memcpy(copy, name, length + 1);
  return copy;
}

float TxdGetCurDocWidth(TxDoc* doc) { return doc ? doc->max[0] : 0; }
float TxdGetCurLeftIndent(TxDoc* doc) {
  return doc && doc->curPara ? doc->curPara->ruler.leftIndent : 0;
}
float TxdGetCurLeftMargin(TxDoc* doc) {
  return doc && doc->curPara ? doc->curPara->ruler.leftMargin : 0;
}
float TxdGetCurRightMargin(TxDoc* doc) {
  return doc && doc->curPara ? doc->curPara->ruler.rightMargin : 0;
}
int32_t TxdGetCurJustification(TxDoc* doc) {
  return doc && doc->curPara ? doc->curPara->ruler.justification : 0;
}
float TxdGetCurLeading(TxDoc* doc) { return CurRulerValue(doc, &TxRuler::leading); }
float TxdGetCurSeparation(TxDoc* doc) { return CurRulerValue(doc, &TxRuler::separation); }

TxDoc* TxdDocMake(TxAtt* att, TxRuler* ruler, const char* fontName, float fontSize,
                  int32_t style, TxColours colours) {
  TxDoc* doc = TxDocMake(att, ruler, fontName, fontSize, style, colours);
  if (doc) LayoutAll(doc);
  return doc;
}

TxTok* TxdCharInsert(TxDoc* doc, int32_t code) {
  // A paragraph end is made by TxdParaInsert: as a character it would belong to no paragraph.
  if (!doc || code == TxCodeParaEnd) return nullptr;
  TxdCursorToSelStart(doc);
  TxTok* token = TxCharInsert(doc, code);
  if (!token) return nullptr;
  if (doc->selEnd) TxdDelete(doc);
  TxdLayout(doc, token, token);
  return token;
}

TxTok* TxdParaInsert(TxDoc* doc) {
  if (!doc) return nullptr;
  TxdCursorToSelStart(doc);
  TxTok* end = TxParaInsert(doc);
  if (!end) return nullptr;
  if (doc->selEnd) TxdDelete(doc);
  TxdLayout(doc, end, end->next ? end->next : doc->lastTok);
  return end;
}

void TxdDelete(TxDoc* doc) {
  if (!doc || !doc->curTok) return;
  // The layout runs from the token in front of what goes to the token after the one behind
  // it. Without a selection the character in front of the cursor goes, so the range starts
  // one further back: that character is freed.
  TxTok *before, *after, *from, *to;
  if (SelRange(doc, &from, &to)) {
    before = from->prev;
    after = to->next;
  } else {
    before = doc->curTok->prev ? doc->curTok->prev->prev : nullptr;
    after = doc->curTok->next;
  }
  TxDelete(doc);
  TxdLayout(doc, before ? before : doc->firstTok,
            after && after->next ? after->next : doc->lastTok);
  TxTok* cursor = doc->curTok;
  TxAttSetCur(doc, cursor->prev ? cursor->prev : cursor, TxAttAll);
}

int32_t TxdFontDef(TxDoc* doc, const char* name) {
  if (!doc) return 0;
  TxFontName* entry = TxAttAddFontName(doc, name);
  if (!entry) return 0;
  TxFontName* old = doc->curFontName;
  doc->curFontName = TxAttRefFontName(doc, entry);
  TxAttUnrefFontName(doc, old);
  ForSelected(doc, [&](TxTok* token) {
    TxAttCharSetFontName(doc, token, entry);
    TxTokSetSize(token);
  });
  LayoutSel(doc);
  return 1;
}

int32_t TxdFontSize(TxDoc* doc, float size) {
  if (!doc) return 0;
  doc->curFontSize = size;
  ForSelected(doc, [&](TxTok* token) {
    TxAttCharSetFontSize(doc, token, size);
    TxTokSetSize(token);
  });
  LayoutSel(doc);
  return 1;
}

int32_t TxdFontItalize(TxDoc* doc, float angle) {
  if (!doc) return 0;
  doc->curItalic = angle;
  ForSelected(doc, [&](TxTok* token) {
    TxAttCharSetFontItalize(doc, token, angle);
    TxTokSetItalize(token);
  });
  LayoutSel(doc);
  return 1;
}

int32_t TxdFontStyle(TxDoc* doc, int32_t style) {
  if (!doc) return 0;
  doc->curStyle = style;
  ForSelected(doc, [&](TxTok* token) { TxAttCharSetFontStyle(doc, token, style); });
  LayoutSel(doc);
  return 1;
}

int32_t TxdAddFontStyle(TxDoc* doc, int32_t bits) {
  if (!doc) return 0;
  doc->curStyle |= bits;
  ForSelected(doc, [&](TxTok* token) { TxAttCharAddFontStyle(doc, token, bits); });
  LayoutSel(doc);
  return 1;
}

int32_t TxdRemoveFontStyle(TxDoc* doc, int32_t bits) {
  if (!doc) return 0;
  doc->curStyle &= ~bits;
  ForSelected(doc, [&](TxTok* token) { TxAttCharRemoveFontStyle(doc, token, bits); });
  LayoutSel(doc);
  return 1;
}

int32_t TxdFillColour(TxDoc* doc, uint32_t colour) {
  if (!doc) return 0;
  doc->curFill = colour;
  ForSelected(doc, [&](TxTok* token) { TxAttCharSetFillColour(doc, token, colour); });
  return 1;
}

int32_t TxdOutColour(TxDoc* doc, uint32_t colour) {
  if (!doc) return 0;
  doc->curOutline = colour;
  ForSelected(doc, [&](TxTok* token) { TxAttCharSetOutColour(doc, token, colour); });
  return 1;
}

int32_t TxdDropColour(TxDoc* doc, uint32_t colour) {
  if (!doc) return 0;
  doc->curDrop = colour;
  ForSelected(doc, [&](TxTok* token) { TxAttCharSetDropColour(doc, token, colour); });
  return 1;
}

int32_t TxdUserKern(TxDoc* doc, float kern) {
  if (!doc || !doc->curTok) return 0;
  doc->curKern = kern;
  TxTok *from, *to;
  if (SelRange(doc, &from, &to)) {
    // The kern after the last selected character belongs to what follows.
    for (TxTok* token = from; token && token != to; token = token->next)
      TxAttCharSetKern(doc, token, kern);
    TxdLayout(doc, from, to);
    return 1;
  }
  TxTok* before = doc->curTok->prev;
  if (!before) return 0;
  TxAttCharSetKern(doc, before, kern);
  TxdLayout(doc, doc->curTok, doc->lastTok);
  return 1;
}

int32_t TxdDocWidth(TxDoc* doc, float width) {
  if (!doc) return 0;
  doc->max[0] = width;
  LayoutAll(doc);
  return 1;
}

int32_t TxdLeftIndent(TxDoc* doc, float indent) {
  return SetRulerField(doc, [&](TxRuler& r) { r.leftIndent = indent; });
}
int32_t TxdLeftMargin(TxDoc* doc, float margin) {
  return SetRulerField(doc, [&](TxRuler& r) { r.leftMargin = margin; });
}
int32_t TxdRightMargin(TxDoc* doc, float margin) {
  return SetRulerField(doc, [&](TxRuler& r) { r.rightMargin = margin; });
}
int32_t TxdJustification(TxDoc* doc, int32_t justification) {
  return SetRulerField(doc, [&](TxRuler& r) { r.justification = justification; });
}
int32_t TxdLeading(TxDoc* doc, float leading) {
  return SetRulerField(doc, [&](TxRuler& r) { ChSetValue(r.leading, leading); });
}
int32_t TxdSeparation(TxDoc* doc, float separation) {
  return SetRulerField(doc, [&](TxRuler& r) { ChSetValue(r.separation, separation); });
}

void TxdJust(TxDoc* doc, int32_t justification) {
  if (!doc) return;
  TxPara *first, *last;
  if (!ParaRange(doc, &first, &last)) return;
  ForParaRange(doc, [&](TxPara* para) { para->ruler.justification = justification; });
  TxdLayout(doc, first->first, last->last);
}

void TxdSetLeftMargin(TxDoc* doc, float margin, float indent) {
  if (!doc) return;
  ForParaRange(doc, [&](TxPara* para) {
    TxRuler& r = para->ruler;
    r.leftMargin = std::min(margin, r.rightMargin);
    r.leftIndent = margin + indent > r.rightMargin ? r.rightMargin - r.leftMargin : indent;
  });
}

void TxdSetRightMargin(TxDoc* doc, float margin) {
  if (!doc) return;
  ForParaRange(doc, [&](TxPara* para) {
    para->ruler.rightMargin = std::max(margin, para->ruler.leftMargin);
  });
}

void TxdSetTitleOrigin(TxDoc* doc, float x) {
  if (!doc) return;
  ForParaRange(doc, [&](TxPara* para) { para->ruler.titleOrigin = x; });
}

void TxdResetLeftMargin(TxDoc* doc, float margin, float indent) {
  TxdSetLeftMargin(doc, margin, indent);
  TxdKern(doc);
}
void TxdResetRightMargin(TxDoc* doc, float margin) {
  TxdSetRightMargin(doc, margin);
  TxdKern(doc);
}
void TxdResetTitleOrigin(TxDoc* doc, float x) {
  TxdSetTitleOrigin(doc, x);
  TxdKern(doc);
}

void TxdKern(TxDoc* doc) {
  if (!doc || !doc->curTok) return;
  TxTok *from, *to;
  if (SelRange(doc, &from, &to))
    TxdLayout(doc, from, to);
  else if (TxPara* para = doc->curTok->para)
    TxdLayout(doc, para->first, para->last);
}

void TxdDocSetCentred(TxDoc* doc, int32_t centred) {
  if (doc) TxXfmSetOffset(&doc->xfm, centred ? doc->centre : nullptr, 0);
}
void TxdParaSetCentred(TxDoc* doc, int32_t centred) {
  if (doc && doc->curPara)
    TxXfmSetOffset(&doc->curPara->xfm, centred ? doc->curPara->centre : nullptr, 1);
}
void TxdDocToggleCentred(TxDoc* doc) {
  if (doc) TxdDocSetCentred(doc, doc->xfm.offset == nullptr);
}
void TxdParaToggleCentred(TxDoc* doc) {
  if (doc && doc->curPara) TxdParaSetCentred(doc, doc->curPara->xfm.offset == nullptr);
}

namespace {
// Leaves the selection at its last token in text order (the cursor token when it was given
// backwards), then moves.
void MoveFromSelEnd(TxDoc* doc, void (*move)(TxDoc*)) {
  if (!doc) return;
  TxTok *from, *to;
  const bool ordered = SelRange(doc, &from, &to);
  TxSelFlagClear(doc);
  if (doc->selEnd) TxSetCurToken(doc, ordered ? to : doc->selEnd);
  TxSetEndSelToken(doc, nullptr);
  move(doc);
}
}  // namespace

void TxdCurForward(TxDoc* doc) { MoveFromSelEnd(doc, TxCurForward); }
void TxdCurUp(TxDoc* doc) { MoveFromSelEnd(doc, TxCurUp); }
void TxdCurDown(TxDoc* doc) { MoveFromSelEnd(doc, TxCurDown); }

// With a selection the cursor stays on its first token, which is the selection end for a
// selection given backwards.
void TxdCurBackward(TxDoc* doc) {
  if (!doc) return;
  TxTok *from, *to;
  const bool ordered = SelRange(doc, &from, &to);
  TxSelFlagClear(doc);
  if (!doc->selEnd)
    TxCurBackward(doc);
  else if (ordered && from != doc->curTok)
    TxSetCurToken(doc, from);
  TxSetEndSelToken(doc, nullptr);
}

void TxdCurSet(TxDoc* doc, TxTok* token) {
  if (!doc) return;
  TxSelFlagClear(doc);
  TxSetCurToken(doc, token ? token : doc->lastTok);
  TxSetEndSelToken(doc, nullptr);
}

void TxdSelSet(TxDoc* doc, TxTok* from, TxTok* to) { TxSelSet(doc, from, to); }
void TxdSelectAll(TxDoc* doc) {
  if (doc) TxSelSet(doc, doc->firstTok, doc->lastTok);
}
void TxdSelExpandBack(TxDoc* doc) { TxSelExpandBack(doc); }
void TxdSelExpandFor(TxDoc* doc) { TxSelExpandFor(doc); }
void TxdSelExpandUp(TxDoc* doc) { TxSelExpandUp(doc); }
void TxdSelExpandDown(TxDoc* doc) { TxSelExpandDown(doc); }

int32_t TxdDocIsEmpty(TxDoc* doc) { return !doc || doc->firstTok == doc->lastTok ? 1 : 0; }

void TxdGoFrame(TxDoc* doc, float frame) {
  if (!doc) return;
  const int32_t saved = txChnGoFrame;
  txChnGoFrame = 1;
  TxXfmGoFrame(&doc->xfm, frame);
  TxPara *first = nullptr, *last = nullptr;
  for (TxPara* para = doc->firstPara; para; para = para->next) {
    if (TxRulerGoFrame(&para->ruler, frame)) {
      if (!first) first = para;
      last = para;
    }
    TxXfmGoFrame(&para->xfm, frame);
  }
  if (first) TxdLayout(doc, first->first, last->last);
  txChnGoFrame = saved;
}

int32_t TxdClipKind() { return clipKind; }
TxDoc* TxdClipDoc() { return clipDoc; }

int32_t TxdClipCopyText(TxDoc* doc) { return ClipCopy(doc, TxAttNoSurface, TxdClipText); }
int32_t TxdClipCopyChar(TxDoc* doc) { return ClipCopy(doc, 0, TxdClipChars); }
int32_t TxdClipCutText(TxDoc* doc) { return ClipCut(doc, TxAttNoSurface, TxdClipText); }
int32_t TxdClipCutChar(TxDoc* doc) { return ClipCut(doc, 0, TxdClipChars); }

int32_t TxdClipCopyStyle(TxDoc* doc) {
  if (!doc || !doc->curTok) return 0;
  if (doc->selEnd && doc->selEnd != doc->curTok) return 0;
  TxDoc* clip = ClipReady(doc);
  if (!clip) return 0;
  // A token that could not be copied (memory short) leaves the clipboard empty, so that no
  // paste applies a style that was never copied.
  if (!TxTokInsertCopy(clip, doc->curTok, TxAttNoSurface)) {
    ClipEmpty();
    return 0;
  }
  clipKind = TxdClipStyle;
  return 1;
}

int32_t TxdClipCopyRuler(TxDoc* doc) {
  if (!doc || !doc->curPara) return 0;
  if (doc->selEndPara && doc->selEndPara != doc->curPara) return 0;
  TxDoc* clip = ClipReady(doc);
  if (!clip) return 0;
  clipKind = TxdClipRuler;
  TxRulerCopy(&clip->lastPara->ruler, &doc->curPara->ruler, nullptr);
  return 1;
}

int32_t TxdClipPaste(TxDoc* doc) {
  if (!doc || !clipDoc) return 1;
  TxDoc* clip = clipDoc;
  switch (clipKind) {
    case TxdClipText:
    case TxdClipChars: {
      const int32_t mask = clipKind == TxdClipText ? TxAttNoSurface : 0;
      if (!doc->curTok) return 0;
      // Every copy is made before any goes in: a paste short of memory changes nothing, its
      // selection included, and answers 0. The clipboard's own final paragraph end stays
      // behind.
      TxTok *copies = nullptr, **tail = &copies;
      for (TxTok* token = clip->firstTok; token && token != clip->lastTok; token = token->next) {
        TxTok* copy = TxTokMakeCopy(doc, token, mask);
        if (!copy) {
          FreeCopies(doc, copies);
          return 0;
        }
        *tail = copy;
        tail = &copy->next;
      }
      TxTok *first = copies, *last = nullptr;
      TxdCursorToSelStart(doc);
      // With a cursor, linking a made copy in front of it cannot fail.
      for (TxTok* copy = copies; copy;) {
        TxTok* next = copy->next;
        copy->next = nullptr;
        if (copy->code == TxCodeParaEnd)
          TxParaSplit(doc, copy);
        else
          TxTokInsert(doc, copy);
        last = copy;
        copy = next;
      }
      if (doc->selEnd) TxDelete(doc);
      TxdLayout(doc, first ? first : doc->firstTok,
                last && last->next ? last->next : doc->lastTok);
      break;
    }
    case TxdClipStyle: {
      TxTok* source = clip->firstTok;
      TxAttSetCur(doc, source, TxAttNoSurface);
      TxTok *from, *to;
      if (SelRange(doc, &from, &to)) {
        ForSelected(doc, [&](TxTok* token) {
          TxAttCopy(doc, token, source, TxAttNoSurface);
          TxTokSetSize(token);
        });
        TxdLayout(doc, from, to);
      }
      break;
    }
    case TxdClipRuler: {
      TxPara *first, *last;
      if (!ParaRange(doc, &first, &last)) break;
      ForParaRange(doc, [&](TxPara* para) {
        TxRulerCopy(&para->ruler, &clip->lastPara->ruler, para);
      });
      TxdLayout(doc, first->first, last->first);
      break;
    }
    default:
      break;
  }
  return 1;
}

void TxdClipRelease() {
  TxDocKill(clipDoc);
  clipDoc = nullptr;
  clipKind = TxdClipEmpty;
}
