/*
 * Turns an encrypted glyph program into closed curves in two passes. DecodeString looks up the
 * font's entries, resets the per-glyph state and starts InterpreteCharString, which decrypts a
 * string, stacks its numbers and dispatches its commands to the Do methods; these move the current
 * point and append to path. CreateCurves then replays path into the glyph. Subroutines and
 * accented characters re-enter InterpreteCharString and share the stacks, the point and the path.
 * Errors travel through failed, while stopped also ends the nested runs.
 */
#include "text/gfont/type1/charstring.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "channels/crv.h"
#include "text/gfont/gfontdata.h"
#include "text/gfont/type1/adobeobject.h"
#include "text/gfont/type1/basicstack.h"
#include "text/gfont/type1/encodings.h"

CharStringDecryptor::CharStringDecryptor() : c1(52845), c2(22719), r(4330) {}

// Needed before each string, since every charstring and subroutine is encrypted on its own from
// the same key.
void CharStringDecryptor::reset() { r = 4330; }

unsigned char CharStringDecryptor::DecryptByte(unsigned char cipher) {
  // The high byte of r masks the data, and the next r depends on the cipher byte, not the plain
  // one, so bytes must be fed in order with none left out. From r = 4330 (0x10EA) the cipher byte
  // 0x10 gives 0, and r becomes 48945 (0xBF31), so the next byte is masked with 0xBF.
  unsigned char plain = static_cast<unsigned char>(cipher ^ (r >> 8));
  // In 32 unsigned bits: the 16-bit operands would otherwise multiply as signed ints.
  r = static_cast<uint16_t>((uint32_t{cipher} + r) * uint32_t{c1} + c2);
  return plain;
}

// Both stacks start without slots; their first push allocates from the current pool, which must
// therefore exist before a glyph is decoded.
CharStringDecoder::CharStringDecoder()
    : fontDict(nullptr),
      decryptor(new CharStringDecryptor),
      encoding(nullptr),
      charStrings(nullptr),
      operandStack(new BasicStack(0)),
      resultStack(new BasicStack(0)),
      standardEncoding(BuildEncodingArray("StandardEncoding")),
      subrs(nullptr),
      glyph(nullptr),
      curve(nullptr),
      lenIV(4),
      sideBearingX(0),
      sideBearingY(0),
      advanceX(0),
      advanceY(0),
      currentX(0),
      currentY(0),
      failed(0),
      accent(0),
      originX(0),
      originY(0),
      pathCount(0),
      path(),
      flexActive(0),
      flexCount(0),
      flexX(),
      flexY(),
      bytes(nullptr),
      byteCount(0),
      position(0),
      stopped(0),
      subrDepth(0),
      runBytes(0),
      seacDepth(0) {}

CharStringDecoder::~CharStringDecoder() {
  // The encoding array and the operands are pool objects: the pool gives their memory back.
  delete decryptor;
  delete operandStack;
  delete resultStack;
}

namespace {

BasicAdobeObject* Entry(Dictionary* dictionary, const char* name) {
  return dictionary ? dictionary->findElement(name) : nullptr;
}

// An entry of another type counts as missing, which keeps the cast valid.
AString* StringEntry(Dictionary* dictionary, const char* name) {
  BasicAdobeObject* entry = Entry(dictionary, name);
  return entry && entry->getType() == StringType ? static_cast<AString*>(entry) : nullptr;
}

}  // namespace

GFontChar* CharStringDecoder::DecodeString(Dictionary* font, const char* name, GFontChar* target) {
  BasicAdobeObject* strings = Entry(font, "CharStrings");
  BasicAdobeObject* fontEncoding = Entry(font, "Encoding");
  BasicAdobeObject* priv = Entry(font, "Private");
  // These checks come before any write to the target, so a font lacking an entry leaves the glyph
  // as it was.
  if (!strings || strings->getType() != DictionaryType || !fontEncoding || !priv ||
      priv->getType() != DictionaryType || !target) {
    return nullptr;
  }
  fontDict = font;
  charStrings = static_cast<Dictionary*>(strings);
  encoding = fontEncoding;
  Dictionary* privateDict = static_cast<Dictionary*>(priv);
  BasicAdobeObject* iv = privateDict->findElement("lenIV");
  lenIV = iv && iv->getType() == IntType ? iv->getIValue() : 4;
  AString* charString = StringEntry(charStrings, name ? name : ".notdef");
  if (!charString) charString = StringEntry(charStrings, ".notdef");
  if (!charString) return nullptr;
  BasicAdobeObject* subrArray = privateDict->findElement("Subrs");
  subrs = subrArray && subrArray->getType() == ArrayType ? static_cast<Array*>(subrArray) : nullptr;

  // Every glyph starts afresh: nothing of an earlier glyph, failed or not, carries over.
  pathCount = 0;
  flexActive = 0;
  flexCount = 0;
  accent = 0;
  glyph = target;
  advanceX = advanceY = 0;
  sideBearingX = sideBearingY = 0;
  currentX = currentY = 0;
  originX = originY = 0;
  failed = 0;
  stopped = 0;
  subrDepth = 0;
  runBytes = 0;
  seacDepth = 0;
  // A glyph that stopped midway may have left numbers on either stack.
  operandStack->Drop();
  resultStack->Drop();

  InterpreteCharString(charString);
  if (failed || CreateCurves() != 0) {
    GfCharEmpty(glyph);
    // The emptied glyph keeps no pointers to what was freed.
    glyph->name = nullptr;
    glyph->curves = nullptr;
    glyph->curveCount = 0;
    glyph = nullptr;
    return nullptr;
  }
  // The decoder lets go of the caller's glyph, so no pointer to it outlasts the call.
  GFontChar* done = glyph;
  glyph = nullptr;
  return done;
}

void CharStringDecoder::InterpreteCharString(AString* charString) {
  if (!charString || stopped) return;
  const int32_t n = charString->Length();
  const unsigned char* cipher = reinterpret_cast<const unsigned char*>(charString->Text());
  // Decryption works on a copy, because the font's own string must stay encrypted for the next
  // glyph that uses it.
  std::vector<unsigned char> plain(cipher, cipher + n);
  // A negative lenIV marks charstrings that are not encrypted.
  int32_t skip = lenIV;
  if (skip >= 0) {
    decryptor->reset();
    // The whole string is decrypted before its first command runs, so a nested call may reset the
    // decryptor without disturbing its caller.
    for (unsigned char& b : plain) b = decryptor->DecryptByte(b);
  } else {
    skip = 0;
  }
  // A nested string starts in the middle of its caller's. The saved cursor lets the caller go on
  // at the byte after its call, and keeps bytes from pointing into this call's vector once that is
  // gone. Errors in the loop therefore break out instead of returning.
  const unsigned char* savedBytes = bytes;
  const int32_t savedCount = byteCount;
  const int32_t savedPosition = position;
  bytes = plain.data();
  byteCount = n;
  // The first lenIV bytes had to be decrypted to advance the key but are not commands. A string no
  // longer than that runs as an empty one.
  position = skip;
  while (position < byteCount && !stopped) {
    const int32_t at = position;
    const int v = bytes[position++];
    // One count for each number or command, summed over nested strings and reset only by
    // DecodeString.
    if (++runBytes > MaxRunBytes) {
      Stop();
      break;
    }
    if (v >= 32) {
      int32_t value;
      // One byte covers -107 to 107: 32 gives -107, 139 gives 0 and 246 gives 107.
      if (v <= 246) {
        value = v - 139;
      } else if (v <= 254) {
        if (position >= byteCount) {
          Stop();
          break;
        }
        int w = bytes[position++];
        // Two bytes continue where one ends: 247 0 gives 108 and 250 255 gives 3 * 256 + 255 + 108
        // = 1131, while 251 0 gives -108 and 254 255 gives -1131.
        value = v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108;
      } else {
        if (byteCount - position < 4) {
          Stop();
          break;
        }
        // Four bytes, highest first, joined as unsigned so that the shift by 24 cannot run into a
        // sign bit.
        uint32_t u = (uint32_t{bytes[position]} << 24) | (uint32_t{bytes[position + 1]} << 16) |
                     (uint32_t{bytes[position + 2]} << 8) | uint32_t{bytes[position + 3]};
        position += 4;
        value = static_cast<int32_t>(u);
      }
      if (!PushNumber(operandStack, value)) Stop();
      continue;
    }
    switch (v) {
      case 1: DoHstem(); break;
      case 3: DoVstem(); break;
      case 4: DoVmoveto(); break;
      case 5: DoRlineto(); break;
      case 6: DoHlineto(); break;
      case 7: DoVlineto(); break;
      case 8: DoRrcurveto(); break;
      case 9: DoClosepath(); break;
      case 10: DoCallsubr(); break;
      case 11: DoReturn(); break;
      case 12: DoEscape(); break;
      case 13: DoHsbw(); break;
      case 14: DoEndchar(); break;
      case 21: DoRmoveto(); break;
      case 22: DoHmoveto(); break;
      case 30: DoVhcurveto(); break;
      case 31: DoHvcurveto(); break;
      default:
        // The glyph fails, but the rest of the string is still read through.
        std::printf("CharString command not found->index->%d, %d\n", at, v);
        failed = 1;
        break;
    }
  }
  bytes = savedBytes;
  byteCount = savedCount;
  position = savedPosition;
}

bool CharStringDecoder::PopNumbers(int32_t count, int32_t* values) {
  // Checked before anything is popped, so a short stack fails without being partly consumed. Only
  // the top count numbers are taken; whatever lies beneath stays for later commands.
  if (operandStack->Count() < count) {
    Stop();
    return false;
  }
  // The top belongs in the last place, hence the backward fill: after 3 4, values[0] is 3 and
  // values[1] is 4.
  for (int32_t i = count - 1; i >= 0; --i) {
    BasicAdobeObject* number = operandStack->Pop();
    values[i] = number ? number->getIValue() : 0;
    delete number;
  }
  return true;
}

// False means a full stack or no memory. The failure mark is left to the caller, and each caller
// here then stops the glyph.
bool CharStringDecoder::PushNumber(BasicStack* stack, int32_t value) {
  if (stack->Count() >= MaxOperands) return false;
  Int* number = new Int(value);
  return number && stack->Push(number);
}

// Records the current point, so callers move it first. For PathClose the coordinates go unread, as
// CreateCurves returns to the contour's own first point.
void CharStringDecoder::AddEntry(int32_t kind) {
  if (pathCount >= MaxPathEntries) {
    Stop();
    return;
  }
  path[pathCount++] = {currentX, currentY, kind};
}

void CharStringDecoder::AddMove() {
  // Consecutive moves leave only the last point.
  if (pathCount > 0 && path[pathCount - 1].kind == PathMove) {
    path[pathCount - 1] = {currentX, currentY, PathMove};
    return;
  }
  AddEntry(PathMove);
}

// Each pair is relative to the point before it: from (0, 0), the deltas 10 0, 5 5 and 0 10 give
// (10, 0), (15, 5) and (15, 15). CreateCurves relies on the three entries standing next to each
// other.
void CharStringDecoder::Curve(int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t dx3,
                              int32_t dy3) {
  currentX += static_cast<float>(dx1);
  currentY += static_cast<float>(dy1);
  AddEntry(PathCurve);
  currentX += static_cast<float>(dx2);
  currentY += static_cast<float>(dy2);
  AddEntry(PathCurve);
  currentX += static_cast<float>(dx3);
  currentY += static_cast<float>(dy3);
  AddEntry(PathCurve);
}

// The hint is not used, but its numbers must leave the stack or they would pile up towards
// MaxOperands. The result can be ignored, since PopNumbers has already stopped the glyph on
// failure.
void CharStringDecoder::DoHstem() {
  int32_t v[2];
  PopNumbers(2, v);
}

void CharStringDecoder::DoVstem() {
  int32_t v[2];
  PopNumbers(2, v);
}

void CharStringDecoder::DoVmoveto() {
  int32_t v[1];
  if (!PopNumbers(1, v)) return;
  currentY += static_cast<float>(v[0]);
  AddMove();
}

void CharStringDecoder::DoRlineto() {
  int32_t v[2];
  if (!PopNumbers(2, v)) return;
  currentX += static_cast<float>(v[0]);
  currentY += static_cast<float>(v[1]);
  AddEntry(PathLine);
}

void CharStringDecoder::DoHlineto() {
  int32_t v[1];
  if (!PopNumbers(1, v)) return;
  currentX += static_cast<float>(v[0]);
  AddEntry(PathLine);
}

void CharStringDecoder::DoVlineto() {
  int32_t v[1];
  if (!PopNumbers(1, v)) return;
  currentY += static_cast<float>(v[0]);
  AddEntry(PathLine);
}

void CharStringDecoder::DoRrcurveto() {
  int32_t v[6];
  if (PopNumbers(6, v)) Curve(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void CharStringDecoder::DoClosepath() { AddEntry(PathClose); }

void CharStringDecoder::DoCallsubr() {
  if (operandStack->Count() < 1) {
    Stop();
    return;
  }
  BasicAdobeObject* number = operandStack->Pop();
  if (!subrs) {
    std::fputs("Error in Decoding CharString : no subroutine array!\n", stderr);
    return;
  }
  BasicAdobeObject* entry = number ? subrs->Get(number) : nullptr;
  // A number without a string behind it skips the call, and the glyph goes on.
  if (!entry || entry->getType() != StringType) return;
  // Tested before the increment: ten nested calls run at depths 1 to 10, and the eleventh stops
  // the glyph.
  if (subrDepth >= MaxSubrDepth) {
    Stop();
    return;
  }
  ++subrDepth;
  InterpreteCharString(static_cast<AString*>(entry));
  --subrDepth;
}

// A subroutine ends with the last byte of its string, where DoCallsubr resumes the caller, so
// nothing is left to do here.
void CharStringDecoder::DoReturn() {}

// The second command byte comes from the running string through the shared position. An unknown
// one is passed over without failing the glyph, unlike an unknown single-byte command.
void CharStringDecoder::DoEscape() {
  if (position >= byteCount) {
    Stop();
    return;
  }
  switch (bytes[position++]) {
    case 0: DoDotsection(); break;
    case 1: DoVstem3(); break;
    case 2: DoHstem3(); break;
    case 6: DoSeac(); break;
    case 7: DoSbw(); break;
    case 12: DoDiv(); break;
    case 16: DoCallothersubr(); break;
    case 17: DoPop(); break;
    case 33: DoSetcurrentpoint(); break;
    default: break;
  }
}

void CharStringDecoder::SetSideBearing(float x, float y, float wx, float wy) {
  sideBearingX = x;
  sideBearingY = y;
  // DoSeac has already placed the accent's start, so the accent's own side bearing must not move
  // the point, nor its width replace the advance.
  if (accent) return;
  currentX = originX = x;
  currentY = originY = y;
  advanceX = wx;
  advanceY = wy;
}

void CharStringDecoder::DoHsbw() {
  int32_t v[2];
  if (PopNumbers(2, v)) SetSideBearing(static_cast<float>(v[0]), 0, static_cast<float>(v[1]), 0);
}

// Curves and advance are settled by CreateCurves after the run.
void CharStringDecoder::DoEndchar() {}

void CharStringDecoder::DoRmoveto() {
  int32_t v[2];
  if (!PopNumbers(2, v)) return;
  currentX += static_cast<float>(v[0]);
  currentY += static_cast<float>(v[1]);
  // During flex the move only shifts the point, which other-subroutine 2 then records; the path
  // gets its entries from FlexShit0.
  if (!flexActive) AddMove();
}

void CharStringDecoder::DoHmoveto() {
  int32_t v[1];
  if (!PopNumbers(1, v)) return;
  currentX += static_cast<float>(v[0]);
  AddMove();
}

// The curve leaves vertically and arrives horizontally, so two deltas are implied zeros: 30 20 10
// 40 stands for 0 30, 20 10 and 40 0. DoHvcurveto mirrors this.
void CharStringDecoder::DoVhcurveto() {
  int32_t v[4];
  if (PopNumbers(4, v)) Curve(0, v[0], v[1], v[2], v[3], 0);
}

void CharStringDecoder::DoHvcurveto() {
  int32_t v[4];
  if (PopNumbers(4, v)) Curve(v[0], 0, v[1], v[2], 0, v[3]);
}

void CharStringDecoder::DoDotsection() {}

void CharStringDecoder::DoVstem3() {
  int32_t v[6];
  PopNumbers(6, v);
}

void CharStringDecoder::DoHstem3() {
  int32_t v[6];
  PopNumbers(6, v);
}

// The code picks a glyph name from the standard encoding, whatever encoding the font has, and that
// name's charstring is run. A code outside 0 to 255, or a name the font has no string for, leaves
// the component out without failing the glyph.
void CharStringDecoder::RunComponent(int32_t code) {
  if (!standardEncoding || code < 0 || code >= 256) return;
  Int index(code);
  BasicAdobeObject* name = standardEncoding->Get(&index);
  const char* text = name ? static_cast<const char*>(name->getValue()) : nullptr;
  if (!text) return;
  InterpreteCharString(StringEntry(charStrings, text));
}

void CharStringDecoder::DoSeac() {
  int32_t v[5];
  if (!PopNumbers(5, v)) return;
  // A component that is itself an accented character would nest without end in a crafted font.
  if (seacDepth > 0) {
    Stop();
    return;
  }
  ++seacDepth;
  // The base must run first, because its own side bearing command sets the origin that the accent
  // is placed from. With a base side bearing of 50 and offsets 120 and 200, the accent starts at
  // (170, 200).
  RunComponent(v[3]);
  currentX = originX + static_cast<float>(v[1]);
  currentY = originY + static_cast<float>(v[2]);
  accent = 1;
  RunComponent(v[4]);
  accent = 0;
  --seacDepth;
}

void CharStringDecoder::DoSbw() {
  int32_t v[4];
  if (PopNumbers(4, v)) {
    SetSideBearing(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                   static_cast<float>(v[3]));
  }
}

void CharStringDecoder::DoDiv() {
  int32_t v[2];
  if (!PopNumbers(2, v)) return;
  int32_t quotient;
  // Division by zero, and INT32_MIN / -1 whose result does not fit, would be undefined; both give
  // the largest value. Other quotients drop their fraction: 7 2 div gives 3.
  if (v[1] == 0 || (v[0] == INT32_MIN && v[1] == -1)) {
    quotient = INT32_MAX;
  } else {
    quotient = v[0] / v[1];
  }
  if (!PushNumber(operandStack, quotient)) Stop();
}

void CharStringDecoder::DoCallothersubr() {
  int32_t v[2];
  if (!PopNumbers(2, v)) return;
  // v[1] is the other-subroutine's number, and each case pops its own arguments. An unlisted
  // number leaves its arguments on the operand stack for DoPop.
  switch (v[1]) {
    case 0: FlexShit0(); break;
    case 1: FlexShit1(); break;
    case 2: FlexShit2(); break;
    // Hint replacement: the subroutine number offered is swapped for 3. In 17 1 3 callothersubr
    // pop callsubr, 17 is dropped and subroutine 3 is called instead.
    case 3: {
      int32_t dropped[1];
      if (!PopNumbers(1, dropped)) return;
      if (!PushNumber(resultStack, 3)) Stop();
      break;
    }
    default: break;
  }
}

void CharStringDecoder::DoPop() {
  // Values of other-subroutines that hand none back stay on the operand stack, where pop
  // would have put them.
  if (resultStack->Count() < 1) return;
  // The number moves from one stack to the other without being copied. The limit is tested first,
  // so a full operand stack leaves the result where it is.
  if (operandStack->Count() >= MaxOperands || !operandStack->Push(resultStack->Pop())) Stop();
}

// Sets an absolute position and adds no path entry; after a flex it receives the end point that
// FlexShit0 handed back.
void CharStringDecoder::DoSetcurrentpoint() {
  int32_t v[2];
  if (!PopNumbers(2, v)) return;
  currentX = static_cast<float>(v[0]);
  currentY = static_cast<float>(v[1]);
}

void CharStringDecoder::FlexShit0() {
  int32_t v[3];
  if (!PopNumbers(3, v)) return;
  // Without its seven points the flex cannot be drawn.
  if (!flexActive || flexCount != MaxFlexPoints) {
    Stop();
    return;
  }
  // Pushed in reverse, so that two pops restore the order: 50 300 0 3 0 callothersubr leaves 0
  // below 300, the pops put 300 and then 0 on the operand stack, and setcurrentpoint reads (300,
  // 0).
  if (!PushNumber(resultStack, v[2]) || !PushNumber(resultStack, v[1])) {
    Stop();
    return;
  }
  flexActive = 0;
  // Point 0 is only the flex's reference point and is not drawn. Points 1 to 6 form two Bezier
  // curves of three entries each.
  for (int32_t i = 1; i < MaxFlexPoints; ++i) {
    currentX = flexX[i];
    currentY = flexY[i];
    AddEntry(PathCurve);
  }
}

void CharStringDecoder::FlexShit1() {
  flexActive = 1;
  flexCount = 0;
}

// Takes the point reached by the move before it; outside a flex the call does nothing.
void CharStringDecoder::FlexShit2() {
  if (!flexActive) return;
  if (flexCount >= MaxFlexPoints) {
    Stop();
    return;
  }
  flexX[flexCount] = currentX;
  flexY[flexCount] = currentY;
  ++flexCount;
}

// Between contours curve is null: a move opens one, a close hands it to the glyph, and a line,
// curve or close with none open fails the glyph.
int CharStringDecoder::CreateCurves() {
  glyph->curves = nullptr;
  glyph->curveCount = 0;
  curve = nullptr;
  int result = 0;
  for (int32_t i = 0; i < pathCount && result == 0; ++i) {
    const CharPathEntry& e = path[i];
    float point[2] = {e.x, e.y};
    switch (e.kind) {
      case PathMove:
        // A move inside an open contour is passed over; the entries after it hold absolute points,
        // so they need nothing from it.
        if (curve) break;
        curve = CrvBeginOpen(BEZLIN, 2);
        if (!curve || !CrvAddPt(curve, SEG_LINEAR, point, point, point)) result = 1;
        break;
      case PathLine:
        if (!curve || !CrvSegSetLin(curve, curve->current) ||
            !CrvAddPt(curve, SEG_LINEAR, point, point, point)) {
          result = 1;
        }
        break;
      case PathCurve: {
        // A Bezier needs all three of its entries. The range test comes first so that the other
        // two are not read past the end of the path.
        if (!curve || i + 2 >= pathCount || path[i + 1].kind != PathCurve ||
            path[i + 2].kind != PathCurve) {
          result = 1;
          break;
        }
        float c2[2] = {path[i + 1].x, path[i + 1].y};
        float end[2] = {path[i + 2].x, path[i + 2].y};
        // The first control point goes to the curve's current point, the second to the new end
        // point.
        if (!CrvCptEdit(curve, curve->current, SEG_BEZIER, nullptr, nullptr, point) ||
            !CrvAddPt(curve, SEG_BEZIER, c2, end, end)) {
          result = 1;
        }
        // Together with the loop's own step this passes all three entries: from 5 to 8.
        i += 2;
        break;
      }
      case PathClose: {
        int32_t flag;
        float in[4], first[4], out[4];
        // Closing adds the first point once more with a straight segment, so a move and three
        // lines end as five added points.
        if (!curve || !CrvSegSetLin(curve, curve->current) ||
            !CrvGetPoint(curve, 0, &flag, in, first, out) ||
            !CrvAddPt(curve, SEG_LINEAR, first, first, first)) {
          result = 1;
          break;
        }
        CrvEnd(curve);
        CurveStruct** grown = static_cast<CurveStruct**>(
            std::realloc(glyph->curves, sizeof(CurveStruct*) * (glyph->curveCount + 1)));
        // The old array is still held by glyph->curves, and curve is still set, so the call after
        // the loop disposes of it.
        if (!grown) {
          result = 1;
          break;
        }
        glyph->curves = grown;
        glyph->curves[glyph->curveCount++] = curve;
        // The glyph owns the curve from here on. Left set, it would be killed after the loop, and
        // the next move would be taken for one inside this contour.
        curve = nullptr;
        break;
      }
      default:
        result = 1;
        break;
    }
  }
  // A contour left open (or broken off) is not part of the glyph.
  CrvKill(curve);
  curve = nullptr;
  glyph->advanceX = advanceX;
  glyph->advanceY = advanceY;
  return result;
}
