// The document model: making and ending documents and paragraphs, inserting and removing
// tokens, splitting and joining paragraphs, deleting, copying, scaling and indexing.
#include "text/doc/txDoc.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "text/doc/txCursor.h"
#include "text/doc/txGen.h"
#include "text/doc/txLayout.h"

namespace {

// The transparency of a document or paragraph follows its animation whatever txChnGoFrame
// says: nothing drags it in the curve editor.
void TransparencyHook(ChannelStruct* channel, float frame) {
  if (!ChIsGroup(channel)) ChUpdateMotion(channel, frame);
}

// Starts at 100 percent, which the transparency getters return as 1, and is clipped to 0 to 100.
ChannelStruct* MakeTransparency() {
  ChannelStruct* channel = ChAllocate("transparency");
  if (!channel) return nullptr;
  ChSetDefaultValue(channel, 100);
  ChSetValue(channel, 100);
  ChSetValueClipping(channel, 1, 0, 100);
  ChSetUpdateCallback(channel, TransparencyHook, nullptr);
  return channel;
}

// Takes the channel away from its father and siblings before it is disposed. A null channel is
// passed over, which lets half-made documents and paragraphs be killed.
void DisposeDetached(ChannelStruct** channel) {
  if (!*channel) return;
  ChCutChildFromParent(*channel);
  (*channel)->brother = nullptr;
  ChDispose(channel);
}

// Releases what the token holds before its memory goes. The neighbours' links are not mended here:
// the token must be out of the list, or the whole list must be going.
void FreeToken(TxDoc* doc, TxTok* token) {
  TxAttCharClear(doc, token, TxAttAll);
  std::free(token);
}

// The paragraph's lines are gone and it leaves the document's channel tree.
void KillParagraph(TxDoc* doc, TxPara* para) {
  // TxParaKill does not free lines, so they go first.
  TxParaFreeLines(doc, para);
  TxParaKill(para);
}

}  // namespace

TxTok* TxParaMake(TxDoc* doc, TxRuler* ruler, TxXfm* xfm) {
  if (!doc) return nullptr;
  auto* para = static_cast<TxPara*>(std::calloc(1, sizeof(TxPara)));
  if (!para) return nullptr;
  para->doc = doc;
  TxRulerInit(&para->ruler);
  TxXfmInit(&para->xfm, "transformations");
  para->group = ChAllocate("paragraph");
  para->transparency = MakeTransparency();
  // calloc left the channels that were not made null, so TxParaKill can take the paragraph at any
  // stage.
  if (!para->ruler.group || !para->xfm.group || !para->group || !para->transparency) {
    TxParaKill(para);
    return nullptr;
  }
  if (ruler) TxRulerCopy(&para->ruler, ruler, para);
  TxSetParaRulerCallBacks(para);
  if (xfm) TxXfmCopy(&para->xfm, xfm);
  ChSetFather(para->transparency, para->group);
  ChSetFather(para->xfm.group, para->group);
  ChSetFather(para->ruler.group, para->group);
  TxTok* end = TxCharMake(doc, TxCodeParaEnd);
  if (!end) {
    TxParaKill(para);
    return nullptr;
  }
  // The group joins the layer only after the last step that can fail, so a failure leaves nothing
  // in the document's tree. It stays hidden until the cursor enters the paragraph.
  ChSetFather(para->group, doc->layer);
  ChSetHidden(para->group, 1);
  ChSetCollapsed(para->group, 1);
  end->para = para;
  para->first = para->last = end;
  return end;
}

// With the cursor on c in "abcd" the new paragraph gets a, b and the new end, while the old one
// keeps c, d and its own end. The cursor and curPara do not change.
int32_t TxParaSplit(TxDoc* doc, TxTok* end) {
  if (!doc || !end || end->code != TxCodeParaEnd || !end->para) return 0;
  TxPara* made = end->para;
  if (!TxTokInsert(doc, end)) {
    TxParaKill(made);
    FreeToken(doc, end);
    return 0;
  }
  TxPara* old = TxParaFindNext(doc->curTok);
  // Read after the insertion: when the cursor was on the first token of the document, firstTok is
  // now the new end itself, and the new paragraph is empty.
  made->first = old->prev ? old->prev->last->next : doc->firstTok;
  made->last = end;
  old->first = doc->curTok;
  // The old lines may begin at tokens that now belong to the new paragraph.
  TxParaFreeLines(doc, old);
  made->next = old;
  made->prev = old->prev;
  if (old->prev)
    old->prev->next = made;
  else
    doc->firstPara = made;
  old->prev = made;
  // Numbering also writes each token's para, which is what hands the moved tokens to the new
  // paragraph.
  TxIndexParaChars(doc, made);
  TxIndexParaChars(doc, old);
  TxIndexParas(doc);
  return 1;
}

namespace {

// The paragraph end of para is being removed: para takes over the next paragraph's text (and
// keeps its own ruler and channels), or, as the empty last paragraph, goes. Gives the paragraph
// that stays, to be numbered once the paragraph end is out of the list, or null.
TxPara* ParaJoin(TxDoc* doc, TxPara* para) {
  TxPara* next = para->next;
  // The lines of both paragraphs end at tokens that move or go; layout makes new ones.
  TxParaFreeLines(doc, para);
  if (next) {
    // The tokens taken over still point to next, which is freed below. They get their new para
    // only when TxTokRemove numbers this paragraph, so that step must follow.
    para->last = next->last;
    TxParaFreeLines(doc, next);
    // The cursor may be in the paragraph that goes; curPara moves over before it is freed, and the
    // group that stays is shown in its place.
    if (doc->curPara == next) {
      doc->curPara = para;
      ChSetHidden(para->group, 0);
    }
    if (doc->selEndPara == next) doc->selEndPara = para;
    para->next = next->next;
    if (next->next)
      next->next->prev = para;
    else
      doc->lastPara = para;
    TxParaKill(next);
    TxIndexParas(doc);
    return para;
  }
  // Only an empty last paragraph loses its paragraph end.
  if (para->prev) para->prev->next = nullptr;
  doc->lastPara = para->prev;
  // When it was the only paragraph, firstPara, lastPara and any curPara on it all become null.
  if (doc->firstPara == para) doc->firstPara = nullptr;
  if (doc->curPara == para) doc->curPara = para->prev;
  if (doc->selEndPara == para) doc->selEndPara = doc->curPara;
  TxParaKill(para);
  TxIndexParas(doc);
  return nullptr;
}

// Takes token out of the line of its paragraph that holds it.
void RemoveFromLine(TxDoc* doc, TxTok* token) {
  // Must run while the token is still linked, since a line that loses an end takes the neighbour.
  // A token inside a line needs no change, because lines store only their ends.
  TxPara* para = token->para;
  TxLine* line = TxLineFind(para, token);
  if (!line) return;
  if (line->first == token && line->last == token) {
    TxLineRemove(doc, para, line);
    std::free(line);
  } else if (line->first == token) {
    line->first = token->next;
  } else if (line->last == token) {
    line->last = token->prev;
  }
}

}  // namespace

TxDoc* TxDocMake(TxAtt* att, TxRuler* ruler, const char* fontName, float fontSize, int32_t style,
                 TxColours colours) {
  auto* doc = static_cast<TxDoc*>(std::calloc(1, sizeof(TxDoc)));
  if (!doc) return nullptr;
  // With min left at zero the starting box is 1000 wide and runs down to -1000, with its centre at
  // 500, -500.
  doc->max[0] = 1000;
  doc->max[1] = -1000;
  doc->centre[0] = 500;
  doc->centre[1] = -500;
  doc->att = att;
  doc->curFontSize = fontSize;
  doc->curStyle = style;
  doc->curFill = colours.fill;
  doc->curOutline = colours.outline;
  doc->curDrop = colours.drop;
  // The current attributes are set before TxParaMake, whose paragraph end passes through
  // TxAttSetChar. TxDocEmpty gives up this reference to the name.
  doc->curFontName = TxAttRefFontName(doc, TxAttAddFontName(doc, fontName));
  TxXfmInit(&doc->xfm, "transformations");
  doc->layer = ChAllocate("layer");
  doc->transparency = MakeTransparency();
  if (!doc->xfm.group || !doc->layer || !doc->transparency) {
    TxDocKill(doc);
    return nullptr;
  }
  ChSetFather(doc->transparency, doc->layer);
  ChSetFather(doc->xfm.group, doc->layer);
  ChSetHidden(doc->layer, 1);
  TxTok* end = TxParaMake(doc, ruler, nullptr);
  if (!end) {
    TxDocKill(doc);
    return nullptr;
  }
  doc->firstTok = doc->lastTok = end;
  // With nothing selected the selection-end paragraph is the current one.
  doc->firstPara = doc->lastPara = doc->curPara = doc->selEndPara = end->para;
  TxTokSetSize(end);
  // curPara is already this paragraph, so no change of paragraph is seen; it is the
  // ShowOrHideCurrent at the end that shows the group TxParaMake hid.
  TxSetCurToken(doc, end);
  // This end was never passed to TxTokInsert, which does the counting otherwise.
  doc->tokCount = 1;
  TxIndexAll(doc);
  return doc;
}

// Paragraphs and tokens are freed in two walks, because killing a paragraph leaves its tokens. In
// both, next is read before the element is freed.
void TxDocEmpty(TxDoc* doc) {
  if (!doc) return;
  for (TxPara* para = doc->firstPara; para;) {
    TxPara* next = para->next;
    KillParagraph(doc, para);
    para = next;
  }
  for (TxTok* token = doc->firstTok; token;) {
    TxTok* next = token->next;
    FreeToken(doc, token);
    token = next;
  }
  TxXfmEmpty(&doc->xfm);
  DisposeDetached(&doc->transparency);
  DisposeDetached(&doc->layer);
  TxAttUnrefFontName(doc, doc->curFontName);
  TxAttUnrefSurf(doc, doc->curSurf);
  // Clears the attribute table, hook and layer links too, after the font name and surface were
  // given up. Without a cursor TxTokInsert then returns 0.
  std::memset(static_cast<void*>(doc), 0, sizeof(TxDoc));
}

void TxDocKill(TxDoc* doc) {
  if (!doc) return;
  TxDocEmpty(doc);
  std::free(doc);
}

// The copy starts with one empty paragraph that has the ruler of the last one. Tokens go in front
// of its end in order, and each copied paragraph end splits off the text so far. The last
// paragraph end is not copied, as the one from TxDocMake serves.
TxDoc* TxDocDuplicate(TxDoc* doc) {
  if (!doc || !doc->lastPara) return nullptr;
  const char* name = doc->curFontName ? doc->curFontName->name : nullptr;
  TxDoc* copy = TxDocMake(doc->att, &doc->lastPara->ruler, name, doc->curFontSize, doc->curStyle,
                          {doc->curFill, doc->curOutline, doc->curDrop});
  if (!copy) return nullptr;
  for (TxTok* token = doc->firstTok; token && token != doc->lastTok; token = token->next) {
    if (!TxTokInsertCopy(copy, token, TxAttAll)) {
      TxDocKill(copy);
      return nullptr;
    }
  }
  TxDocPaginateAll(copy);
  TxFontName* oldName = copy->curFontName;
  // The new reference is taken before the old one is dropped: both may be the same entry, whose
  // count must not reach zero in between.
  copy->curFontName = TxAttRefFontName(copy, doc->curFontName);
  TxAttUnrefFontName(copy, oldName);
  TxSurf* oldSurf = copy->curSurf;
  copy->curSurf = TxAttRefSurf(copy, doc->curSurf);
  TxAttUnrefSurf(copy, oldSurf);
  copy->curFill = doc->curFill;
  copy->curOutline = doc->curOutline;
  copy->curDrop = doc->curDrop;
  copy->curFontSize = doc->curFontSize;
  copy->curStyle = doc->curStyle;
  copy->curKern = doc->curKern;
  return copy;
}

// Font sizes follow the vertical factor only: factors 2 and 1.5 turn size 20 into 30. The
// paragraph translations are given both. The final paragraph end keeps its size.
void TxDocScale(TxDoc* doc, const float factors[2]) {
  if (!doc || !factors) return;
  for (TxTok* token = doc->firstTok; token && token != doc->lastTok; token = token->next) {
    TxAttCharSetFontSize(doc, token, token->fontSize * factors[1]);
    TxTokSetSize(token);
  }
  for (TxPara* para = doc->firstPara; para; para = para->next)
    TxXfmScaleTranslation(&para->xfm, factors);
}

float TxGetDocTransparency(TxDoc* doc) {
  return doc ? ChGetCurrentValue(doc->transparency) / 100 : 0;
}

float TxGetParaTransparency(TxPara* para) {
  return para ? ChGetCurrentValue(para->transparency) / 100 : 0;
}

// The token is in no list and has no paragraph yet; it belongs to the caller until it is inserted.
TxTok* TxCharMake(TxDoc* doc, int32_t code) {
  if (!doc) return nullptr;
  auto* token = static_cast<TxTok*>(std::calloc(1, sizeof(TxTok)));
  if (!token) return nullptr;
  token->code = code;
  TxAttSetChar(doc, token, TxAttAll);
  return token;
}

TxTok* TxCharInsert(TxDoc* doc, int32_t code) {
  TxTok* token = TxCharMake(doc, code);
  if (token && !TxTokInsert(doc, token)) {
    FreeToken(doc, token);
    return nullptr;
  }
  return token;
}

// The cursor does not move, so tokens inserted one after another read in order: a, then b, with
// the cursor on c gives a b c. On 0 the token still belongs to the caller.
int32_t TxTokInsert(TxDoc* doc, TxTok* token) {
  if (!doc || !token || !doc->curTok) return 0;
  TxTok* cursor = doc->curTok;
  token->next = cursor;
  token->prev = cursor->prev;
  if (cursor->prev)
    cursor->prev->next = token;
  else
    doc->firstTok = token;
  cursor->prev = token;
  TxTokSetSize(token);
  TxTokSetItalize(token);
  // A paragraph end already has its own paragraph; TxParaSplit does the rest of its linking and
  // numbering.
  if (token->code != TxCodeParaEnd) {
    TxPara* para = cursor->para;
    if (para) {
      for (TxLine* line = para->firstLine; line; line = line->next)
        if (line->first == cursor) line->first = token;
      if (para->first == cursor) para->first = token;
      token->para = para;
      TxIndexParaChars(doc, para);
    }
  }
  ++doc->tokCount;
  return 1;
}

void TxTokRemove(TxDoc* doc, TxTok* token) {
  if (!doc || !token) return;
  // The final paragraph end stays unless the token before it is a paragraph end too, that is,
  // unless the last paragraph is empty and another precedes it. A document so keeps at least one
  // paragraph end.
  if (token == doc->lastTok && !(token->prev && token->prev->code == TxCodeParaEnd)) {
    token->flags &= ~TxTokSelected;
    return;
  }
  // A selection may not end at a token that goes: it is dropped.
  if (token == doc->selEnd) TxUnSelect(doc);
  if (token == doc->curTok) {
    // The flags are cleared from the old cursor and set again from the new one, so the token that
    // goes is not used as an end of the range.
    TxSelFlagClear(doc);
    TxSetCurToken(doc, token->next ? token->next : token->prev);
    TxSelFlagSet(doc);
  }
  TxPara* para = token->para;
  // Done before the join: for an empty paragraph followed by another, first becomes the first
  // token of the text it takes over.
  if (para && para->first == token) para->first = token->next;
  if (token->code == TxCodeParaEnd) {
    // Join and line removal both come before the unlinking below, as RemoveFromLine reads the
    // token's neighbours.
    para = para ? ParaJoin(doc, para) : nullptr;
  } else if (para) {
    RemoveFromLine(doc, token);
  }
  TxTok* prev = token->prev;
  TxTok* next = token->next;
  if (prev)
    prev->next = next;
  else
    doc->firstTok = next;
  if (next)
    next->prev = prev;
  else
    doc->lastTok = prev;
  token->next = token->prev = nullptr;
  if (next)
    TxTokSetSize(next);
  else if (prev)
    TxTokSetSize(prev);
  // The paragraph that held the token is numbered again without it.
  TxIndexParaChars(doc, para);
  FreeToken(doc, token);
  --doc->tokCount;
}

TxTok* TxTokMakeCopy(TxDoc* doc, TxTok* source, int32_t mask) {
  if (!doc || !source) return nullptr;
  TxTok* copy;
  if (source->code == TxCodeParaEnd) {
    TxPara* from = source->para;
    copy = TxParaMake(doc, from ? &from->ruler : nullptr, from ? &from->xfm : nullptr);
  } else {
    copy = TxCharMake(doc, source->code);
  }
  if (copy) TxAttCopy(doc, copy, source, mask);
  return copy;
}

void TxTokFreeCopy(TxDoc* doc, TxTok* copy) {
  if (!copy) return;
  // The paragraph is reached through the token, so it goes first.
  if (copy->code == TxCodeParaEnd) TxParaKill(copy->para);
  FreeToken(doc, copy);
}

TxTok* TxTokInsertCopy(TxDoc* doc, TxTok* source, int32_t mask) {
  TxTok* copy = TxTokMakeCopy(doc, source, mask);
  if (!copy) return nullptr;
  // On failure TxParaSplit has already freed the copy and its paragraph, so nothing is freed here.
  if (copy->code == TxCodeParaEnd) return TxParaSplit(doc, copy) ? copy : nullptr;
  if (!TxTokInsert(doc, copy)) {
    FreeToken(doc, copy);
    return nullptr;
  }
  return copy;
}

// The new paragraph takes the text in front of the cursor with copies of the ruler and transform;
// the cursor stays at the start of the lower one.
TxTok* TxParaInsert(TxDoc* doc) {
  if (!doc || !doc->curTok) return nullptr;
  TxPara* para = TxParaFindNext(doc->curTok);
  if (!para) return nullptr;
  TxTok* end = TxParaMake(doc, &para->ruler, &para->xfm);
  if (!end) return nullptr;
  return TxParaSplit(doc, end) ? end : nullptr;
}

// Frees neither tokens nor lines and leaves the paragraph list alone; callers see to those. The
// group goes after the channels that hang under it.
void TxParaKill(TxPara* para) {
  if (!para) return;
  // A join frees a paragraph whose channels the curve editor may be on: it is left on none.
  TxgForgetChannels(para->group);
  TxRulerEmpty(&para->ruler);
  TxXfmEmpty(&para->xfm);
  DisposeDetached(&para->transparency);
  DisposeDetached(&para->group);
  std::free(para);
}

void TxDelete(TxDoc* doc) {
  if (!doc || !doc->curTok) return;
  if (doc->selEnd) {
    TxTok* from = doc->curTok;
    TxTok* to = doc->selEnd;
    // A selection given backwards would run past its end to the end of the text.
    if (TxTokOrderred(doc, to, from)) std::swap(from, to);
    // Flags go while both ends are known, then the selection, then the cursor moves behind the
    // range, so that removing the tokens does not have to move it each time.
    TxSelFlagClear(doc);
    TxSetEndSelToken(doc, nullptr);
    TxSetCurToken(doc, to->next ? to->next : doc->lastTok);
    for (TxTok* token = from; token;) {
      // Both are read before the removal, which frees the token. When the range reaches the final
      // paragraph end, TxTokRemove decides whether that one goes: "ab" selected with its end
      // leaves the end if it is the only paragraph.
      TxTok* next = token->next;
      const bool last = token == to;
      TxTokRemove(doc, token);
      if (last) break;
      token = next;
    }
    return;
  }
  TxTok* cursor = doc->curTok;
  // Without a selection the token in front of the cursor is deleted; at the start of the text
  // there is none.
  if (!cursor->prev) return;
  TxSetCurToken(doc, cursor);
  TxTokRemove(doc, cursor->prev);
}

// Numbers from 0 and makes para the owner of every token from first to last, so both must be right
// in the list beforehand. Returns the number of tokens.
int32_t TxIndexParaChars(TxDoc*, TxPara* para) {
  if (!para) return 0;
  uint32_t index = 0;
  for (TxTok* token = para->first; token; token = token->next) {
    token->index = index++;
    token->para = para;
    if (token == para->last) break;
  }
  return int32_t(index);
}

int32_t TxIndexParas(TxDoc* doc) {
  if (!doc) return 0;
  uint32_t index = 0;
  for (TxPara* para = doc->firstPara; para; para = para->next) para->index = index++;
  return int32_t(index);
}

void TxIndexAll(TxDoc* doc) {
  if (!doc) return;
  TxIndexParas(doc);
  for (TxPara* para = doc->firstPara; para; para = para->next) TxIndexParaChars(doc, para);
}

// Strictly before: a token compared with itself gives 0. Paragraph indices decide first, so token
// 5 of paragraph 0 precedes token 0 of paragraph 1. The answer holds only while the indices are up
// to date. A null token or one without a paragraph gives 1.
int32_t TxTokOrderred(TxDoc*, TxTok* a, TxTok* b) {
  if (!a || !b) return 1;
  if (!a->para || !b->para) return 1;
  if (a->para->index != b->para->index) return a->para->index < b->para->index ? 1 : 0;
  return a->index < b->index ? 1 : 0;
}

void TxLineAppend(TxDoc*, TxPara* para, TxLine* line, TxLine* after) {
  if (!para || !line) return;
  line->para = para;
  // Without after the line becomes the paragraph's whole list, so this is for a paragraph whose
  // lines are gone.
  if (!after) {
    line->next = line->prev = nullptr;
    para->firstLine = para->lastLine = line;
    return;
  }
  line->prev = after;
  line->next = after->next;
  if (after->next)
    after->next->prev = line;
  else
    para->lastLine = line;
  after->next = line;
}

// Only unlinks; freeing the line is left to the caller, as RemoveFromLine does. The ends of the
// list move only if they are this line.
void TxLineRemove(TxDoc*, TxPara* para, TxLine* line) {
  if (!para || !line) return;
  if (line->prev)
    line->prev->next = line->next;
  else if (para->firstLine == line)
    para->firstLine = line->next;
  if (line->next)
    line->next->prev = line->prev;
  else if (para->lastLine == line)
    para->lastLine = line->prev;
  line->next = line->prev = nullptr;
}
