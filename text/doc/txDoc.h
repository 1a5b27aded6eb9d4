// The text document: paragraphs of character tokens closed by paragraph ends, per-character
// attributes, per-paragraph rulers, the animated channels of document and paragraphs, and the
// results of layout (token positions, lines, boxes). Coordinates are document units, y up;
// text runs downwards from y = 0.
#pragma once

#include <cstdint>

#include "channels/channel.h"
#include "text/doc/txFontKit.h"
#include "text/doc/txXfm.h"

struct TxDoc;
struct TxPara;
struct TxLine;
struct TxTok;

// Token codes with a meaning of their own.
enum : int32_t { TxCodeTab = 9, TxCodeParaEnd = 10, TxCodeSpace = 32 };

// Style flags.
enum : int32_t {
  TxStyleUnderline = 1,
  TxStyleOutline = 2,
  TxStyleFill = 4,
  TxStyleSuperscript = 8,
  TxStyleSubscript = 16,
  TxStyleDropShadow = 32,
  TxStyleStandard = 64,
};

// Attribute masks: which attributes an operation moves. The font bits make or release the
// token's font instance.
enum : int32_t {
  TxAttColours = 1,
  TxAttFontName = 2,
  TxAttFontSize = 4,
  TxAttStyle = 8,
  TxAttSurface = 32,
  TxAttKern = 64,
  TxAttItalic = 128,
  TxAttAll = 0xef,
  TxAttFontBits = TxAttFontName | TxAttFontSize | TxAttStyle | TxAttItalic,
};

// Token flags.
enum : int32_t { TxTokSelected = 1, TxTokTrailing = 4 };

// Justifications: the first four wrap between the margins, the title modes never wrap and
// align on the title origin.
enum : int32_t {
  Justify_Left = 0,
  Justify_Centre = 1,
  Justify_Right = 2,
  Justify_Just = 3,
  Justify_Title_Left = 4,
  Justify_Title_Centre = 5,
  Justify_Title_Right = 6,
};

// The fill, outline and drop colours, packed (red in bits 0-7), passed together by value.
struct TxColours {
  uint32_t fill;
  uint32_t outline;
  uint32_t drop;
};

// A font name shared by the tokens and documents of one attribute table, counted.
struct TxFontName {
  char* name;  // owned copy
  int32_t count;
  TxFontName* next;
  TxFontName* prev;
};

// A surface: only its references are counted; nothing in the system makes one.
struct TxSurf {
  int32_t count;
  TxSurf* next;
  TxSurf* prev;
};

// The font names and surfaces shared by the documents of one layer stack; the stack owns it.
// Entries are added at the head; the tail fields are written only when an entry leaves.
struct TxAtt {
  TxFontName* fontHead;
  TxFontName* fontTail;
  TxSurf* surfHead;
  TxSurf* surfTail;
};

struct TxRuler {
  int32_t justification;
  int32_t tabCount;
  float* tabs;  // owned, ascending, tabCount entries
  float tabInterval;
  ChannelStruct* group;       // "ruler"
  ChannelStruct* leading;     // extra space between the lines
  ChannelStruct* separation;  // extra space above the paragraph
  ChannelStruct* kern;        // tracking added to every advance
  ChannelStruct* super;       // shift of superscript and subscript characters
  TxXfm chars;                // "chars": applied around every glyph
  TxXfm shadows;              // "shadows": the drop shadow relative to its glyph
  float leftMargin;
  float leftIndent;  // added to the left margin on the first line
  float rightMargin;
  float savedRightMargin;  // scratch of paragraph layout
  float titleOrigin;
};

struct TxLine {
  TxTok* first;
  TxTok* last;
  float pos[3];  // relative to the paragraph
  float width;   // content width, trailing blanks not counted
  float height;
  float depth;  // read by nothing
  float min[3];
  float max[3];
  float advance;  // negative: the step down from the previous line
  float justOffset;
  TxPara* para;
  TxLine* next;
  TxLine* prev;
};

struct TxTok {
  int32_t code;
  float min[3];  // metrics box from the font kit
  float max[3];
  float layMin[3];  // the metrics box with the layout advance as its width
  float layMax[3];
  float size[3];
  float advance;
  float x;  // left edge in paragraph coordinates
  float kern;
  float fontSize;
  float italic;
  int32_t style;
  TxFontName* fontName;  // counted
  uint32_t fill;
  uint32_t outline;
  uint32_t drop;
  TxFontInstance instance;  // owned
  TxSurf* surface;          // counted
  TxPara* para;
  int32_t flags;
  uint32_t index;  // within the paragraph
  TxTok* next;
  TxTok* prev;
};

struct TxPara {
  float pos[3];
  float size[3];
  float min[3];
  float max[3];
  float centre[3];
  TxRuler ruler;
  TxXfm xfm;                    // "transformations"
  ChannelStruct* group;         // "paragraph"
  ChannelStruct* transparency;  // percent
  TxTok* first;
  TxTok* last;  // the paragraph's own paragraph end
  TxLine* firstLine;
  TxLine* lastLine;
  TxDoc* doc;
  TxPara* next;
  TxPara* prev;
  uint32_t index;
  float pickMatrix[16];
};

using TxPickHook = void (*)(TxDoc* doc);

struct TxDoc {
  float min[3];
  float max[3];
  float centre[3];
  float size[3];
  float originOffset[3];
  float paraMin[3];  // scratch of layout: extent of the paragraph boxes
  float paraMax[3];
  ChannelStruct* layer;  // "layer"
  TxXfm xfm;             // "transformations"
  ChannelStruct* transparency;
  TxTok* firstTok;
  TxTok* lastTok;
  TxPara* firstPara;
  TxPara* lastPara;
  TxPara* curPara;
  TxPara* selEndPara;
  int32_t tokCount;
  TxTok* curTok;
  TxTok* selEnd;
  TxAtt* att;  // not owned
  TxFontName* curFontName;
  TxSurf* curSurf;
  uint32_t curFill;
  uint32_t curOutline;
  uint32_t curDrop;
  float curFontSize;
  float curItalic;
  int32_t curStyle;
  float curKern;
  TxPickHook pickHook;
  TxDoc* nextLayer;
  TxDoc* prevLayer;
};

// Attribute table and its counted entries.
TxAtt* TxAttMake();
// Frees a table whose documents are gone, with any entries left in it.
void TxAttKill(TxAtt* att);
TxFontName* TxAttAddFontName(TxDoc* doc, const char* name);
TxFontName* TxAttRefFontName(TxDoc* doc, TxFontName* entry);
void TxAttUnrefFontName(TxDoc* doc, TxFontName* entry);
TxSurf* TxAttRefSurf(TxDoc* doc, TxSurf* surface);
void TxAttUnrefSurf(TxDoc* doc, TxSurf* surface);

// Documents. TxDocMake gives null when memory is short.
TxDoc* TxDocMake(TxAtt* att, TxRuler* ruler, const char* fontName, float fontSize, int32_t style,
                 TxColours colours);
void TxDocEmpty(TxDoc* doc);
void TxDocKill(TxDoc* doc);
TxDoc* TxDocDuplicate(TxDoc* doc);
void TxDocScale(TxDoc* doc, const float factors[2]);
float TxGetDocTransparency(TxDoc* doc);
float TxGetParaTransparency(TxPara* para);

// Tokens and paragraphs. The makers give null when memory is short.
TxTok* TxCharMake(TxDoc* doc, int32_t code);
TxTok* TxCharInsert(TxDoc* doc, int32_t code);
// 1 when the token was linked in front of the cursor, 0 without a cursor.
int32_t TxTokInsert(TxDoc* doc, TxTok* token);
void TxTokRemove(TxDoc* doc, TxTok* token);
TxTok* TxTokInsertCopy(TxDoc* doc, TxTok* source, int32_t mask);
// A copy of source (a paragraph end with its own paragraph) in no list yet, with the
// attributes mask gives; null when memory is short. TxTokFreeCopy frees one never inserted.
TxTok* TxTokMakeCopy(TxDoc* doc, TxTok* source, int32_t mask);
void TxTokFreeCopy(TxDoc* doc, TxTok* copy);
TxTok* TxParaInsert(TxDoc* doc);
// A new paragraph with copies of ruler and transform (either may be null) and its own
// paragraph end, in the document's channel tree but not yet in its lists; gives the paragraph
// end, or null, with nothing left behind, when memory is short. The readers build documents
// with it and TxParaSplit.
TxTok* TxParaMake(TxDoc* doc, TxRuler* ruler, TxXfm* xfm);
// Links a paragraph end made by TxParaMake in front of the cursor: its paragraph takes the
// text in front of the cursor, the cursor's paragraph keeps its ruler and channels. 0 when it
// cannot be linked (no cursor): the new paragraph and its end are then freed.
int32_t TxParaSplit(TxDoc* doc, TxTok* end);
void TxParaKill(TxPara* para);
void TxDelete(TxDoc* doc);

// Indexing and order.
int32_t TxIndexParaChars(TxDoc* doc, TxPara* para);
int32_t TxIndexParas(TxDoc* doc);
void TxIndexAll(TxDoc* doc);
int32_t TxTokOrderred(TxDoc* doc, TxTok* a, TxTok* b);

// Lines, made by layout.
void TxLineAppend(TxDoc* doc, TxPara* para, TxLine* line, TxLine* after);
void TxLineRemove(TxDoc* doc, TxPara* para, TxLine* line);

// Rulers.
void TxRulerInit(TxRuler* ruler);
void TxRulerCopy(TxRuler* destination, TxRuler* source, TxPara* para);
void TxRulerEmpty(TxRuler* ruler);
void TxSetParaRulerCallBacks(TxPara* para);
int32_t TxRulerGoFrame(TxRuler* ruler, float frame);

// Current attributes and tokens.
void TxAttSetCur(TxDoc* doc, TxTok* token, int32_t mask);
void TxAttSetChar(TxDoc* doc, TxTok* token, int32_t mask);
void TxAttCharClear(TxDoc* doc, TxTok* token, int32_t mask);
void TxAttCopy(TxDoc* doc, TxTok* destination, TxTok* source, int32_t mask);
void TxAttGoFrame(TxDoc* doc, float frame);
void TxAttCharSetFontSize(TxDoc* doc, TxTok* token, float size);
void TxAttCharSetFontItalize(TxDoc* doc, TxTok* token, float angle);
void TxAttCharSetFontName(TxDoc* doc, TxTok* token, TxFontName* entry);
void TxAttCharSetFontStyle(TxDoc* doc, TxTok* token, int32_t style);
void TxAttCharAddFontStyle(TxDoc* doc, TxTok* token, int32_t bits);
void TxAttCharRemoveFontStyle(TxDoc* doc, TxTok* token, int32_t bits);
void TxAttCharSetSurf(TxDoc* doc, TxTok* token, TxSurf* surface);
void TxAttCharSetColour(TxDoc* doc, TxTok* token, TxColours colours);
void TxAttCharSetFillColour(TxDoc* doc, TxTok* token, uint32_t colour);
void TxAttCharSetOutColour(TxDoc* doc, TxTok* token, uint32_t colour);
void TxAttCharSetDropColour(TxDoc* doc, TxTok* token, uint32_t colour);
void TxAttCharSetKern(TxDoc* doc, TxTok* token, float kern);
