// The older binary document file "TEXT PLAIN" (read only): big-endian fields, a transform
// block for the document and one per paragraph, and a stream of characters and attribute
// records; its animation may come from a channel text file read alongside.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/tools.h"
#include "channels/channel_io.h"
#include "platform/bytes/bigendian.h"
#include "text/doc/txEdit.h"
#include "text/doc/txFontKit.h"
#include "text/doc/txLayout.h"
#include "text/font.h"
#include "text/textFiles.h"

namespace {

constexpr size_t XfmBlockSize = 48;
constexpr size_t RulerBlockSize = 104;
// The longest font name a record may hold.
constexpr int32_t FontRecordMax = 1023;

enum : int32_t {
  RecordEnd = 0,
  RecordColours = 1,
  RecordFontName = 2,
  RecordFontSize = 3,
  RecordStyle = 4,
  RecordParagraph = 5,
  RecordItalic = 6,
  RecordNothing = 7,
  RecordKern = 8,
};

bool ReadBytes(FILE* file, uint8_t* bytes, size_t n) { return std::fread(bytes, 1, n, file) == n; }

bool ReadI32(FILE* file, int32_t* value) {
  uint8_t b[4];
  if (!ReadBytes(file, b, 4)) return false;
  *value = int32_t(be::get32(b));
  return true;
}

// A float that is no finite number (NaN, an infinity) is refused with the file: no channel or
// attribute could be saved with it and read back.
bool ReadF32(FILE* file, float* value) {
  uint8_t b[4];
  if (!ReadBytes(file, b, 4)) return false;
  const float v = be::getf32(b);
  if (!std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Whether the block's 4-byte floats from byte offset from to its end are all finite.
bool FloatsFinite(const uint8_t* block, size_t from, size_t size) {
  for (size_t at = from; at + 4 <= size; at += 4)
    if (!std::isfinite(be::getf32(block + at))) return false;
  return true;
}

// The words of the channel file up to and including "End".
void SkipToEnd(FILE* channels) {
  char word[64];
  while (ChGetString(channels, word))
    if (std::strcmp(word, "End") == 0) return;
}

// The transform's leaves in the order the blocks hold them.
void XfmLeaves(TxXfm* xfm, ChannelStruct* leaves[8]) {
  ChannelStruct* order[8] = {xfm->rotation, xfm->translationX, xfm->translationY, xfm->speed,
                             xfm->scaleX,   xfm->scaleY,       xfm->shearX,       xfm->shearY};
  std::memcpy(leaves, order, sizeof order);
}

// Eight leaf values, then the translation again: from byte offset 0 of the block.
void SetXfmValues(TxXfm* xfm, be::Reader& r) {
  ChannelStruct* leaves[8];
  XfmLeaves(xfm, leaves);
  for (ChannelStruct* leaf : leaves) ChSetValue(leaf, r.f32());
  ChSetValue(xfm->translationX, r.f32());
  ChSetValue(xfm->translationY, r.f32());
}

// The next channel group of the companion file into group. A file that ends before the group
// (an empty one too) leaves it unanimated; a group that is there and fails its read rejects
// the file, as a damaged block of the binary file does.
bool ReadGroup(FILE* channels, ChannelStruct* group) {
  if (!channels) return true;
  int c;
  do c = std::getc(channels);
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
  if (c == EOF) return true;
  std::ungetc(c, channels);
  return ChReadGroupAscii(channels, group) != 0;
}

bool ReadXfm(FILE* file, FILE* channels, TxXfm* xfm) {
  if (!ReadGroup(channels, xfm->group)) return false;
  uint8_t block[XfmBlockSize];
  if (!ReadBytes(file, block, sizeof block) || !FloatsFinite(block, 0, sizeof block)) return false;
  be::Reader r(block, sizeof block);
  SetXfmValues(xfm, r);
  if (channels) SkipToEnd(channels);
  const float centre[2] = {r.f32(), r.f32()};
  TxXfmSetCentre(xfm, centre);
  return true;
}

bool ReadRuler(FILE* file, FILE* channels, TxRuler* ruler) {
  if (!ReadGroup(channels, ruler->group)) return false;
  uint8_t block[RulerBlockSize];
  // Every field after the justification is a float.
  if (!ReadBytes(file, block, sizeof block) || !FloatsFinite(block, 4, sizeof block)) return false;
  be::Reader r(block, sizeof block);
  ruler->justification = int32_t(r.u32());
  ruler->leftMargin = r.f32();
  ruler->leftIndent = r.f32();
  ruler->rightMargin = r.f32();
  ChannelStruct* head[4] = {ruler->kern, ruler->leading, ruler->separation, ruler->super};
  for (ChannelStruct* leaf : head) ChSetValue(leaf, r.f32());
  ChannelStruct* chars[8];
  XfmLeaves(&ruler->chars, chars);
  for (ChannelStruct* leaf : chars) ChSetValue(leaf, r.f32());
  SetXfmValues(&ruler->shadows, r);
  if (channels) SkipToEnd(channels);
  return true;
}

// The font of a record: a plain library name reaches the font library, which loads the
// default font for any other; a name it cannot load gives the default name.
bool ReadFontName(FILE* file, TxDoc* doc) {
  int32_t n;
  if (!ReadI32(file, &n) || n < 0 || n > FontRecordMax) return false;
  char name[FontRecordMax + 1];
  if (!ReadBytes(file, reinterpret_cast<uint8_t*>(name), size_t(n))) return false;
  name[n] = '\0';
  FontLoad(name);
  if (!fontLastNameRead || !*fontLastNameRead) FontLoad("Helvetica");
  TxFontName* old = doc->curFontName;
  doc->curFontName =
      TxAttRefFontName(doc, TxAttAddFontName(doc, fontLastNameRead ? fontLastNameRead : ""));
  TxAttUnrefFontName(doc, old);
  return true;
}

// A paragraph block: the last item completes the document's last paragraph, any other makes a
// paragraph of the text in front of the cursor.
bool ReadParagraph(FILE* file, FILE* channels, TxDoc* doc, bool last) {
  TxPara* para;
  if (last) {
    para = doc->lastPara;
    TxAttSetChar(doc, para->last, TxAttAll);
    // It was measured without a font when the document was made; it sets the height of an
    // empty last line.
    TxTokSetSize(para->last);
  } else {
    TxTok* end = TxParaInsert(doc);
    if (!end) return false;
    para = end->para;
  }
  return ReadXfm(file, channels, &para->xfm) && ReadRuler(file, channels, &para->ruler);
}

// One record after a 0 byte; false rejects the file.
bool ReadRecord(FILE* file, FILE* channels, TxDoc* doc, bool lastItem, bool* paragraph) {
  int32_t kind;
  if (!ReadI32(file, &kind)) return false;
  switch (kind) {
    case RecordEnd: return false;
    case RecordColours: {
      uint8_t b[12];
      if (!ReadBytes(file, b, sizeof b)) return false;
      doc->curFill = be::get32(b);
      doc->curOutline = be::get32(b + 4);
      doc->curDrop = be::get32(b + 8);
      return true;
    }
    case RecordFontName: return ReadFontName(file, doc);
    case RecordFontSize: return ReadF32(file, &doc->curFontSize);
    case RecordStyle: {
      uint8_t b[4] = {0, 0, 0, 0};
      const size_t got = std::fread(b, 1, 4, file);
      if (got != 4) {
        std::printf("Old io style = %i\n", int(be::get32(b)));
        return false;
      }
      doc->curStyle = int32_t(be::get32(b)) | TxStyleFill;
      return true;
    }
    case RecordParagraph:
      *paragraph = true;
      return ReadParagraph(file, channels, doc, lastItem);
    case RecordItalic: return ReadF32(file, &doc->curItalic);
    case RecordKern: return ReadF32(file, &doc->curKern);
    default: return true;
  }
}

// The items after the header; false rejects the file.
bool ReadBody(FILE* file, FILE* channels, TxDoc* doc, uint8_t* centred) {
  if (!ReadXfm(file, channels, &doc->xfm)) return false;
  int32_t count;
  if (!ReadBytes(file, centred, 1) || !ReadI32(file, &count)) return false;
  for (int32_t items = 0; items < count;) {
    const int b = std::fgetc(file);
    if (b == EOF) return false;
    if (b != 0) {
      // One continuation byte gives a 16-bit code; a longer run is no character.
      int32_t code = b;
      if (b == 0xFF) {
        const int next = std::fgetc(file);
        if (next == EOF || next == 0xFF) return false;
        code = code * 256 + next;
      }
      // A line feed would pose as a paragraph end without a paragraph.
      if (code != TxCodeParaEnd) TxCharInsert(doc, code);
      ++items;
      continue;
    }
    bool paragraph = false;
    if (!ReadRecord(file, channels, doc, items + 1 == count, &paragraph)) return false;
    if (paragraph) ++items;
  }
  return true;
}

}  // namespace

TxDoc* TxReadF(FILE* file, FILE* channels, TxAtt* table) {
  if (!file) return nullptr;
  const float version = MagicReadBinaryHeader(file, "TEXT PLAIN");
  if (!(version >= 0 && version <= 1.0f)) return nullptr;
  TxRuler ruler{};
  TxRulerInit(&ruler);
  TxDoc* doc = TxdDocMake(table, &ruler, nullptr, 0, 0, {0, 0, 0});
  TxRulerEmpty(&ruler);
  if (!doc) return nullptr;
  doc->curStyle = TxStyleFill;
  uint8_t centred = 0;
  if (!ReadBody(file, channels, doc, &centred)) {
    TxDocKill(doc);
    return nullptr;
  }
  TxDocPaginateAll(doc);
  if (centred) TxdDocSetCentred(doc, 1);
  return doc;
}

TxDoc* TxRead(const char* path, const char* channelPath, TxAtt* table) {
  FILE* file = path ? std::fopen(path, "r") : nullptr;
  if (!file) return nullptr;
  FILE* channels = nullptr;
  if (channelPath && !(channels = std::fopen(channelPath, "r"))) {
    std::fclose(file);
    return nullptr;
  }
  TxDoc* doc = TxReadF(file, channels, table);
  if (channels) std::fclose(channels);
  std::fclose(file);
  return doc;
}
