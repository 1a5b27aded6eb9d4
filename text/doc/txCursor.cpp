// The cursor and selection of a document, and the finders of paragraphs, lines and the
// tokens above and below a token.
#include "text/doc/txCursor.h"

#include <utility>

namespace {

// A selection across paragraphs shows no paragraph channels.
void ShowOrHideCurrent(TxDoc* doc) {
  if (doc->curPara) ChSetHidden(doc->curPara->group, doc->selEndPara == doc->curPara ? 0 : 1);
}

// Flags the tokens between the cursor and the selection end in text order: a selection given
// backwards would otherwise run from the cursor on to the end of the text. Tokens not yet in a
// paragraph order both ways round and keep the walk forwards.
void SetFlags(TxDoc* doc, bool on) {
  // Without a selection end or a cursor there is no range, so nothing is flagged or cleared.
  if (!doc->selEnd || !doc->curTok) return;
  TxTok* from = doc->curTok;
  TxTok* to = doc->selEnd;
  if (TxTokOrderred(doc, to, from) && !TxTokOrderred(doc, from, to)) std::swap(from, to);
  for (TxTok* token = from; token; token = token->next) {
    if (on)
      token->flags |= TxTokSelected;
    else
      token->flags &= ~TxTokSelected;
    // The walk stops after the flag of the end token is changed, so both ends belong to the
    // selection.
    if (token == to) break;
  }
}

// The line after line, or the first line of the next paragraph.
TxLine* LineBelow(TxPara* para, TxLine* line) {
  if (line->next) return line->next;
  return para->next ? para->next->firstLine : nullptr;
}

TxLine* LineAbove(TxPara* para, TxLine* line) {
  if (line->prev) return line->prev;
  return para->prev ? para->prev->lastLine : nullptr;
}

// Goes from the token to its paragraph, to the line that holds it, to the neighbouring line step
// gives, and there to the token nearest the same x. Null when the token is on no line, as before
// layout, or when there is no line on that side.
TxTok* TokenOnLine(TxTok* token, TxLine* (*step)(TxPara*, TxLine*)) {
  TxPara* para = TxParaFindNext(token);
  TxLine* line = TxLineFind(para, token);
  if (!line) return nullptr;
  TxLine* other = step(para, line);
  return other ? TxTokFindIndented(other, token->x) : nullptr;
}

// Without a selection the cursor first steps back and the selection end becomes that token;
// then the second move takes the cursor further.
void ExpandBackward(TxDoc* doc, void (*move)(TxDoc*)) {
  // With tokens a b c and the cursor on c, the first call of TxSelExpandBack puts the selection
  // end on b and the cursor on a, so a and b are flagged. Later calls leave the end alone and move
  // only the cursor.
  if (!doc || !doc->curTok) return;
  if (!doc->selEnd) {
    TxTok* before = doc->curTok->prev;
    if (!before) return;
    TxSetCurToken(doc, before);
    TxSetEndSelToken(doc, before);
    TxdCallPickCallBack(doc);
  }
  move(doc);
  TxSelFlagSet(doc);
}

}  // namespace

// Moves the cursor and nothing else of the selection: the selected flags stay as they are and the
// pick hook is not called, so callers do both where needed.
void TxSetCurToken(TxDoc* doc, TxTok* token) {
  if (!doc) return;
  doc->curTok = token;
  TxAttSetCur(doc, token, TxAttAll);
  TxPara* para = token ? token->para : nullptr;
  if (para != doc->curPara) {
    if (doc->curPara) {
      ChSetHidden(doc->curPara->group, 1);
      ChSetSelected(doc->curPara->group, 0);
    }
    doc->curPara = para;
    if (para) ChSetHidden(para->group, 0);
    // Without a selection selEndPara has to follow curPara, or ShowOrHideCurrent would take the
    // two for a selection across paragraphs and hide the new paragraph.
    if (!doc->selEnd) doc->selEndPara = doc->curPara;
  }
  ShowOrHideCurrent(doc);
}

// Null ends the selection. Only the pointers change here; flags set for the old range must be
// cleared before this call, while its end is still known.
void TxSetEndSelToken(TxDoc* doc, TxTok* token) {
  if (!doc) return;
  doc->selEnd = token;
  doc->selEndPara = token ? token->para : doc->curPara;
  ShowOrHideCurrent(doc);
}

void TxSelFlagSet(TxDoc* doc) {
  if (doc) SetFlags(doc, true);
}

// Finds the range from the cursor and selection end as they stand, so it has to run before either
// of them moves. The last token is cleared even when there is no selection.
void TxSelFlagClear(TxDoc* doc) {
  if (!doc) return;
  SetFlags(doc, false);
  if (doc->lastTok) doc->lastTok->flags &= ~TxTokSelected;
}

void TxUnSelect(TxDoc* doc) {
  if (!doc || !doc->selEnd) return;
  TxSelFlagClear(doc);
  TxSetEndSelToken(doc, nullptr);
}

// Without a cursor it goes to the last token; on the last token it stays. The hook is called in
// either case.
void TxCurForward(TxDoc* doc) {
  if (!doc) return;
  if (!doc->curTok)
    TxSetCurToken(doc, doc->lastTok);
  else if (doc->curTok->next)
    TxSetCurToken(doc, doc->curTok->next);
  TxdCallPickCallBack(doc);
}

void TxCurBackward(TxDoc* doc) {
  if (!doc) return;
  if (!doc->curTok)
    TxSetCurToken(doc, doc->firstTok);
  else if (doc->curTok->prev)
    TxSetCurToken(doc, doc->curTok->prev);
  TxdCallPickCallBack(doc);
}

void TxCurUp(TxDoc* doc) {
  if (!doc) return;
  if (!doc->curTok) {
    TxSetCurToken(doc, doc->lastTok);
  } else if (TxTok* above = TxTokFindAbove(doc, doc->curTok)) {
    // When no line lies above, the cursor stays where it is.
    TxSetCurToken(doc, above);
  }
  TxdCallPickCallBack(doc);
}

void TxCurDown(TxDoc* doc) {
  if (!doc) return;
  if (!doc->curTok) {
    TxSetCurToken(doc, doc->firstTok);
  } else if (TxTok* below = TxTokFindBelow(doc, doc->curTok)) {
    TxSetCurToken(doc, below);
  }
  TxdCallPickCallBack(doc);
}

void TxSelSet(TxDoc* doc, TxTok* from, TxTok* to) {
  if (!doc) return;
  // The old range is unflagged while curTok and selEnd still describe it. The cursor is set before
  // the end because a null end takes its paragraph from curPara.
  TxSelFlagClear(doc);
  TxSetCurToken(doc, from);
  TxSetEndSelToken(doc, to);
  TxSelFlagSet(doc);
  TxdCallPickCallBack(doc);
}

// The first call selects the cursor's own token; each later one moves the end one token on. The
// cursor stays, and the pick hook is not called.
void TxSelExpandFor(TxDoc* doc) {
  if (!doc) return;
  if (!doc->selEnd)
    TxSetEndSelToken(doc, doc->curTok);
  else if (doc->selEnd->next)
    TxSetEndSelToken(doc, doc->selEnd->next);
  TxSelFlagSet(doc);
}

void TxSelExpandDown(TxDoc* doc) {
  if (!doc) return;
  if (!doc->selEnd) {
    TxSetEndSelToken(doc, doc->curTok);
  } else if (TxTok* below = TxTokFindBelow(doc, doc->selEnd)) {
    TxSetEndSelToken(doc, below);
  }
  TxSelFlagSet(doc);
}

void TxSelExpandBack(TxDoc* doc) { ExpandBackward(doc, TxCurBackward); }

void TxSelExpandUp(TxDoc* doc) { ExpandBackward(doc, TxCurUp); }

void TxdSetPickCallBack(TxDoc* doc, TxPickHook hook) {
  if (doc) doc->pickHook = hook;
}

void TxdCallPickCallBack(TxDoc* doc) {
  if (doc && doc->pickHook) doc->pickHook(doc);
}

// Relies on the paragraph end alone and not on the token's own para, so it also works for tokens
// not yet given one. A paragraph end finds its own paragraph.
TxPara* TxParaFindNext(TxTok* token) {
  for (; token; token = token->next)
    if (token->code == TxCodeParaEnd) return token->para;
  return nullptr;
}

// For a token inside the text this is the paragraph before its own, since the first paragraph end
// met going back closes that one.
TxPara* TxParaFindLast(TxTok* token) {
  for (; token; token = token->prev)
    if (token->code == TxCodeParaEnd) return token->para;
  return nullptr;
}

TxLine* TxLineFind(TxPara* para, TxTok* token) {
  if (!para || !token) return nullptr;
  for (TxLine* line = para->firstLine; line; line = line->next) {
    for (TxTok* t = line->first; t; t = t->next) {
      if (t == token) return line;
      // The token list runs on through the following lines, so the search of a line must stop at
      // its last token.
      if (t == line->last) break;
    }
  }
  return nullptr;
}

TxTok* TxLineFindBegin(TxDoc*, TxTok* token) {
  TxLine* line = TxLineFind(TxParaFindNext(token), token);
  return line ? line->first : nullptr;
}

TxTok* TxLineFindEnd(TxDoc*, TxTok* token) {
  TxLine* line = TxLineFind(TxParaFindNext(token), token);
  return line ? line->last : nullptr;
}

TxTok* TxTokFindIndented(TxLine* line, float x) {
  if (!line) return nullptr;
  for (TxTok* token = line->first; token; token = token->next) {
    if (token->x + token->advance > x) {
      // The middle of a token decides. For a token at 10 with advance 8, x = 13 gives that token
      // and x = 15 the next one. An x left of the line gives its first token; the last token is
      // never passed.
      if (x - token->x < token->advance / 2 || token == line->last) return token;
      return token->next;
    }
    if (token == line->last) return token;
  }
  return line->last;
}

TxTok* TxTokFindBelow(TxDoc*, TxTok* token) { return TokenOnLine(token, LineBelow); }

TxTok* TxTokFindAbove(TxDoc*, TxTok* token) { return TokenOnLine(token, LineAbove); }
