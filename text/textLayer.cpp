// The text layer section: the document's channels, box and text as keyword lines, attribute
// lines written only where an attribute changes, and each paragraph's channels and ruler at
// its end.
#include <cstring>
#include <string>

#include "channels/channel_io.h"
#include "text/doc/txEdit.h"
#include "text/doc/txFontKit.h"
#include "text/doc/txLayout.h"
#include "text/font.h"
#include "text/textFiles.h"

const char* const LibTextKeywords[] = {
    "ColourFill",       "ColourOut",        "ColourDrop",         "FontName",   "FontSize",
    "FontStyle",        "ParagraphType",    "Kern",               "ItalicAngle", "TransformCenterX",
    "TransformCenterY", "TransformHasOffset", "Text",             "Justification", "LeftMargin",
    "LeftIndent",       "RightMargin",      "DocWidth",           "DocHeight",  "ExtraChannels",
    "End",              "EndLayer",         nullptr};

const ChFlagTableEntry LibTextJustifications[] = {
    {Justify_Left, "Justify_Left"},
    {Justify_Centre, "Justify_Centre"},
    {Justify_Right, "Justify_Right"},
    {Justify_Just, "Justify_Just"},
    {Justify_Title_Left, "Justify_Title_Left"},
    {Justify_Title_Centre, "Justify_Title_Centre"},
    {Justify_Title_Right, "Justify_Title_Right"},
    {-1, "END_OF_TABLE"}};

const ChFlagTableEntry LibTextStyles[] = {
    {TxStyleUnderline, "Underline"},     {TxStyleOutline, "Outline"},
    {TxStyleFill, "Fill"},               {TxStyleSuperscript, "Superscript"},
    {TxStyleSubscript, "Subscript"},     {TxStyleDropShadow, "DropShadow"},
    {TxStyleStandard, "Standard"},       {-1, "END_OF_TABLE"}};

const ChFlagTableEntry LibTextParagraphTypes[] = {
    {0, "First"}, {1, "Inside"}, {2, "Last"}, {-1, "END_OF_TABLE"}};

namespace {

enum Keyword {
  KwColourFill, KwColourOut, KwColourDrop, KwFontName, KwFontSize, KwFontStyle, KwParagraphType,
  KwKern, KwItalicAngle, KwCenterX, KwCenterY, KwHasOffset, KwText, KwJustification,
  KwLeftMargin, KwLeftIndent, KwRightMargin, KwDocWidth, KwDocHeight, KwExtraChannels, KwEnd,
  KwEndLayer
};
enum : int32_t { ParaFirst = 0, ParaInside = 1, ParaLast = 2 };

// Pending characters of a "Text" line.
constexpr size_t TextRun = 1023;

// ---- writing ----

void Comment(FILE* file, const char* title) {
  ChPutString(file, "#");
  ChPutString(file, title);
  ChPutString(file, "#");
}

// "Text" and the characters in double quotes; a double quote or backslash inside is written
// behind a backslash, so that the reader finds the string's end.
void PutText(FILE* file, std::string& pending) {
  if (pending.empty()) return;
  std::string line = "Text \"";
  for (char c : pending) {
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
  line += "\"\n";
  ChIOIndent(file);
  std::fwrite(line.data(), 1, line.size(), file);
  pending.clear();
}

void PutColour(FILE* file, const char* keyword, uint32_t colour) {
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = LibTextColourPercent((colour >> (8 * i)) & 0xFF);
  ChPutGenVectorToken(file, keyword, 4, v);
}

void PutXfmEnd(FILE* file, TxXfm* xfm, const float* centre) {
  ChPutBooleanToken(file, "TransformHasOffset", xfm->offset != nullptr && xfm->offset == centre);
  ChPutString(file, "End");
}

// The attributes last written; a line is written for each that the token changes.
struct Written {
  TxFontName* fontName = nullptr;
  float fontSize = 0;
  float italic = 0;
  int32_t style = 0;
  float kern = 0;
  uint32_t fill = 0, outline = 0, drop = 0;
};

void PutAttributes(FILE* file, TxTok* tok, Written& w, std::string& pending) {
  auto begin = [&] { PutText(file, pending); };
  if (tok->fontName != w.fontName) {
    begin();
    const char* name = nullptr;
    if (tok->instance) name = TxFontKitName ? TxFontKitName(tok->instance) : nullptr;
    if (tok->instance && !name && tok->fontName) name = tok->fontName->name;
    // An empty word would take the next line's keyword for the name.
    if (!name || !*name) name = "Helvetica";
    ChPutStringToken(file, "FontName", name);
    w.fontName = tok->fontName;
  }
  if (tok->fontSize != w.fontSize) {
    begin();
    ChPutFloatToken(file, "FontSize", tok->fontSize);
    w.fontSize = tok->fontSize;
  }
  if (tok->italic != w.italic) {
    begin();
    ChPutFloatToken(file, "ItalicAngle", tok->italic);
    w.italic = tok->italic;
  }
  if (tok->style != w.style) {
    // An empty set writes no line, yet the text before it still ends here.
    begin();
    ChPutFlagsToken(file, "FontStyle", tok->style, LibTextStyles);
    w.style = tok->style;
  }
  if (tok->kern != w.kern) {
    begin();
    ChPutFloatToken(file, "Kern", tok->kern);
    w.kern = tok->kern;
  }
  if (tok->fill != w.fill || tok->outline != w.outline || tok->drop != w.drop) {
    begin();
    PutColour(file, "ColourFill", tok->fill);
    PutColour(file, "ColourOut", tok->outline);
    PutColour(file, "ColourDrop", tok->drop);
    w.fill = tok->fill, w.outline = tok->outline, w.drop = tok->drop;
  }
}

// False when the paragraph's channels could not all be written.
bool PutParagraph(FILE* file, TxDoc* doc, TxPara* para) {
  ChPutMixToken(file, "ParagraphType", para == doc->lastPara ? ParaLast : ParaInside,
                LibTextParagraphTypes);
  ChPutCR(file);
  Comment(file, "# layer paragraph channels");
  const bool saved = ChSaveGroupAscii(file, para->group) != 0;
  PutXfmEnd(file, &para->xfm, para->centre);
  ChSetIndentLevel(0);
  Comment(file, "# layer paragraph ruler");
  ChPutMixToken(file, "Justification", para->ruler.justification, LibTextJustifications);
  ChPutFloatToken(file, "LeftMargin", para->ruler.leftMargin);
  ChPutFloatToken(file, "LeftIndent", para->ruler.leftIndent);
  ChPutFloatToken(file, "RightMargin", para->ruler.rightMargin);
  ChPutString(file, "End");
  return saved;
}

// ---- reading ----

// The state the keyword handlers work on: one section is read at a time.
struct Load {
  TxDoc* doc = nullptr;
  TxXfm* xfm = nullptr;    // the transform whose keywords are read
  TxRuler* ruler = nullptr;
  int32_t hasOffset = 0;
  bool ended = false;      // "EndLayer" reached
  bool damaged = false;    // a channel group or a transform or ruler value failed its read
};
Load load;

int ReadColour(FILE* file, uint32_t* colour) {
  float v[4];
  if (!ChGetGenVector(file, 4, v)) return 0;
  uint32_t packed = 0;
  for (int i = 0; i < 4; ++i) packed |= LibTextColourByte(v[i]) << (8 * i);
  *colour = packed;
  return 1;
}

int XfmHandler(FILE* file, int index) {
  float value;
  switch (index) {
    case KwCenterX:
    case KwCenterY:
      if (!ChGetFloat(file, &value)) return -1;
      load.xfm->centre[index == KwCenterX ? 0 : 1] = value;
      return 0;
    case KwHasOffset:
      return ChGetBoolean(file, &load.hasOffset) ? 0 : -1;
    case KwEnd: return 1;
    default: return 0;
  }
}

int RulerHandler(FILE* file, int index) {
  TxRuler* r = load.ruler;
  switch (index) {
    case KwJustification: return ChGetMix(file, &r->justification, LibTextJustifications) ? 0 : -1;
    case KwLeftMargin: return ChGetFloat(file, &r->leftMargin) ? 0 : -1;
    case KwLeftIndent: return ChGetFloat(file, &r->leftIndent) ? 0 : -1;
    case KwRightMargin: return ChGetFloat(file, &r->rightMargin) ? 0 : -1;
    case KwEnd: return 1;
    default: return 0;
  }
}

// The transform keywords up to "End"; gives "TransformHasOffset". A value that cannot be read
// ends them there and marks the section damaged; the layer's keywords read on from there.
int32_t ReadXfmKeywords(FILE* file, TxXfm* xfm) {
  load.xfm = xfm;
  load.hasOffset = 0;
  if (!ChTokenParseFile(file, LibTextKeywords, XfmHandler)) load.damaged = true;
  load.xfm = nullptr;
  return load.hasOffset;
}

// A paragraph end of the current attributes: the document's last one, or a new paragraph
// made of the text in front of the cursor; then its section.
int ReadParagraph(FILE* file, TxDoc* doc) {
  int32_t type = 0;
  if (!ChGetMix(file, &type, LibTextParagraphTypes)) return -1;
  TxPara* para = nullptr;
  if (type == ParaLast) {
    para = doc->lastPara;
    TxAttSetChar(doc, para->last, TxAttAll);
    // It was measured without a font when the document was made; it sets the height of an
    // empty last line.
    TxTokSetSize(para->last);
  } else {
    TxTok* end = TxParaInsert(doc);
    if (!end) return -1;
    para = end->para;
  }
  if (!ChReadGroupAscii(file, para->group)) load.damaged = true;
  if (ReadXfmKeywords(file, &para->xfm)) TxXfmSetOffset(&para->xfm, para->centre, 1);
  load.ruler = &para->ruler;
  // A ruler value that cannot be read ends the ruler there, keeping the values before it, and
  // marks the section damaged.
  if (!ChTokenParseFile(file, LibTextKeywords, RulerHandler)) load.damaged = true;
  load.ruler = nullptr;
  return 0;
}

void SetFontName(TxDoc* doc, const char* requested) {
  FontLoad(requested);
  TxFontName* old = doc->curFontName;
  doc->curFontName =
      TxAttRefFontName(doc, TxAttAddFontName(doc, fontLastNameRead ? fontLastNameRead : ""));
  TxAttUnrefFontName(doc, old);
}

// Characters read from a file: a line feed inside the text would pose as a paragraph end
// without a paragraph, so it is dropped.
void InsertChar(TxDoc* doc, int32_t code) {
  if (code != TxCodeParaEnd) TxCharInsert(doc, code);
}

int LayerHandler(FILE* file, int index) {
  TxDoc* doc = load.doc;
  switch (index) {
    case KwColourFill: return ReadColour(file, &doc->curFill) ? 0 : -1;
    case KwColourOut: return ReadColour(file, &doc->curOutline) ? 0 : -1;
    case KwColourDrop: return ReadColour(file, &doc->curDrop) ? 0 : -1;
    case KwFontName: {
      char name[FontPathSize];
      if (!ChGetString(file, name)) return -1;
      SetFontName(doc, name);
      return 0;
    }
    case KwFontSize: return ChGetFloat(file, &doc->curFontSize) ? 0 : -1;
    case KwItalicAngle: return ChGetFloat(file, &doc->curItalic) ? 0 : -1;
    case KwKern: return ChGetFloat(file, &doc->curKern) ? 0 : -1;
    case KwFontStyle: {
      int32_t style = 0;
      doc->curStyle = ChGetFlagsToken(file, nullptr, &style, LibTextStyles) ? style : TxStyleFill;
      return 0;
    }
    case KwText: {
      std::string text;
      const int whole = LibTextReadString(file, text);
      for (char c : text) InsertChar(doc, static_cast<unsigned char>(c));
      return whole ? 0 : -1;
    }
    case KwParagraphType: return ReadParagraph(file, doc);
    case KwDocWidth: return ChGetFloat(file, &doc->max[0]) ? 0 : -1;
    case KwDocHeight: return ChGetFloat(file, &doc->max[1]) ? 0 : -1;
    case KwExtraChannels: return ChReadGroupAscii(file, doc->transparency) ? 0 : -1;
    case KwEndLayer: load.ended = true; return 1;
    default: return 0;
  }
}

// True when a word is left in the file; the white space before it is passed over.
bool WordAhead(FILE* file) {
  int c;
  do c = std::getc(file);
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
  if (c == EOF) return false;
  std::ungetc(c, file);
  return true;
}

}  // namespace

int LibTextReadString(FILE* file, std::string& text) {
  int c;
  do c = std::getc(file);
  while (c != EOF && c != '"');
  if (c == EOF) return 0;
  while ((c = std::getc(file)) != EOF && c != '"') {
    if (c == '\\') {
      c = std::getc(file);
      if (c == EOF) return 0;
      if (c == '"') {
        // The quote that ends the line closes a text of a writer that escaped nothing, whose
        // last character was a backslash: this writer's escaped quote is followed by more text.
        const int next = std::getc(file);
        if (next != EOF) std::ungetc(next, file);
        if (next == '\n' || next == EOF) {
          text += '\\';
          return 1;
        }
      } else if (c != '\\') {
        text += '\\';  // only a quote and a backslash are escaped: any other is a character
      }
    }
    text += char(c);
  }
  return c == '"';
}

float LibTextColourPercent(uint32_t byte) { return float(double(byte & 0xFF) * 100 / 255); }

uint32_t LibTextColourByte(float percent) {
  double v = percent;
  if (!(v >= 0)) v = 0;  // NaN too
  if (v > 100) v = 100;
  return uint32_t(v * 255 / 100 + 0.5);
}

int32_t LibTextSaveDoc(FILE* file, TxDoc* doc) {
  if (!file || !doc) return 0;
  ChPutCR(file);
  Comment(file, "# text layer channels");
  ChSetIndentLevel(0);
  // A channel the group writer cannot write (a value that is no finite number) is left out,
  // which fails the section though it still reads.
  bool saved = ChSaveGroupAscii(file, doc->xfm.group) != 0;
  PutXfmEnd(file, &doc->xfm, doc->centre);
  ChPutCR(file);
  Comment(file, "# text layer data");
  ChPutString(file, "ExtraChannels");
  saved = ChSaveGroupAscii(file, doc->transparency) != 0 && saved;
  ChPutFloatToken(file, "DocWidth", doc->max[0]);
  ChPutFloatToken(file, "DocHeight", doc->max[1]);
  Written written;
  std::string pending;
  for (TxTok* tok = doc->firstTok; tok; tok = tok->next) {
    PutAttributes(file, tok, written, pending);
    if (tok->para && tok == tok->para->last) {
      PutText(file, pending);
      saved = PutParagraph(file, doc, tok->para) && saved;
    } else if ((tok->code & 0xFF) != TxCodeParaEnd) {
      // A line feed in a run would end its line inside the quotes (and reads as nothing).
      pending += char(tok->code & 0xFF);
      if (pending.size() == TextRun) PutText(file, pending);
    }
    if (tok == doc->lastTok) break;
  }
  PutText(file, pending);
  ChPutString(file, "EndLayer");
  return saved ? 1 : 0;
}

TxDoc* LibTextLoadDoc(FILE* file, TxAtt* table, int32_t* complete, int32_t* damaged) {
  if (complete) *complete = 0;
  if (damaged) *damaged = 0;
  if (!file || !WordAhead(file)) return nullptr;
  TxRuler ruler{};
  TxRulerInit(&ruler);
  TxDoc* doc = TxdDocMake(table, &ruler, nullptr, 0, 0, {0, 0, 0});
  TxRulerEmpty(&ruler);
  if (!doc) return nullptr;
  const Load saved = load;
  load = Load{};
  load.doc = doc;
  // A failed channel group reads on to its end, and a transform or ruler value that cannot be
  // read ends only its own keywords, so the section is still read to "EndLayer"; the failure
  // is given apart from that.
  if (!ChReadGroupAscii(file, doc->xfm.group)) load.damaged = true;
  const int32_t centred = ReadXfmKeywords(file, &doc->xfm);
  ChTokenParseFile(file, LibTextKeywords, LayerHandler);
  const bool ended = load.ended;
  const bool valueFailed = load.damaged;
  load = saved;
  if (centred) TxdDocSetCentred(doc, 1);
  TxDocPaginateAll(doc);
  if (complete) *complete = ended ? 1 : 0;
  if (damaged) *damaged = valueFailed ? 1 : 0;
  return doc;
}
