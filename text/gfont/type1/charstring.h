// The Type 1 charstring decoder: decrypts a glyph's charstring, runs its commands into a path
// of moves, lines, curve points and closes, and turns the path into the glyph's curves, one
// closed curve per contour, in charstring units. Hints are read and dropped; flex is drawn as
// its two Bezier curves.
#pragma once

#include <cstdint>

class Array;
class BasicAdobeObject;
class AString;
class BasicStack;
class Dictionary;
struct CurveStruct;
struct GFontChar;

// The charstring decryption, from the key 4330.
class CharStringDecryptor {
 public:
  CharStringDecryptor();
  virtual ~CharStringDecryptor() = default;
  virtual void reset();
  virtual unsigned char DecryptByte(unsigned char cipher);

  uint16_t c1;
  uint16_t c2;
  uint16_t r;
};

// One point of the path; kind PathMove, PathLine, PathCurve (c1, c2, end in turn) or PathClose.
struct CharPathEntry {
  float x;
  float y;
  int32_t kind;
};

enum : int32_t { PathMove = 0, PathLine = 1, PathCurve = 2, PathClose = 3 };

class CharStringDecoder {
 public:
  static constexpr int32_t MaxPathEntries = 1000;
  static constexpr int32_t MaxFlexPoints = 7;
  // The Type 1 format allows subroutines to nest ten deep.
  static constexpr int32_t MaxSubrDepth = 10;
  // The operands one glyph may pile up; a glyph that piles up more fails. The arguments of
  // other-subroutines other than 0 to 3 stay on the stack for the rest of the glyph (counter
  // hints leave up to 22 a call), so this lies far above the 24 that the Type 1 format allows
  // at once.
  static constexpr int32_t MaxOperands = 512;
  // Bytes one glyph may run, subroutines and seac components included: subroutines that call
  // one another many times over, ten deep, would otherwise run without end.
  static constexpr int32_t MaxRunBytes = 1 << 20;

  CharStringDecoder();
  ~CharStringDecoder();
  CharStringDecoder(const CharStringDecoder&) = delete;
  CharStringDecoder& operator=(const CharStringDecoder&) = delete;

  // Fills the glyph from the charstring of that name (".notdef" when the font has none of that
  // name). Null on failure: the glyph is emptied, or left untouched when the font lacks
  // CharStrings, Encoding or Private, or has neither charstring.
  GFontChar* DecodeString(Dictionary* font, const char* name, GFontChar* glyph);
  // Decrypts and runs one charstring with the decoder's current state.
  void InterpreteCharString(AString* charString);
  // 0 when the path became the glyph's curves, 1 on failure.
  int CreateCurves();

  void DoHstem();
  void DoVstem();
  void DoVmoveto();
  void DoRlineto();
  void DoHlineto();
  void DoVlineto();
  void DoRrcurveto();
  void DoClosepath();
  void DoCallsubr();
  void DoReturn();
  void DoEscape();
  void DoHsbw();
  void DoEndchar();
  void DoRmoveto();
  void DoHmoveto();
  void DoVhcurveto();
  void DoHvcurveto();
  void DoDotsection();
  void DoVstem3();
  void DoHstem3();
  void DoSeac();
  void DoSbw();
  void DoDiv();
  void DoCallothersubr();
  void DoPop();
  void DoSetcurrentpoint();
  void FlexShit0();
  void FlexShit1();
  void FlexShit2();

  int32_t PathCount() const { return pathCount; }
  const CharPathEntry& PathEntry(int32_t i) const { return path[i]; }
  float CurrentX() const { return currentX; }
  float CurrentY() const { return currentY; }
  int32_t Failed() const { return failed; }

 private:
  // Pops count numbers into values (bottom first); false, with the glyph failed, when the
  // stack holds fewer.
  bool PopNumbers(int32_t count, int32_t* values);
  bool PushNumber(BasicStack* stack, int32_t value);
  void AddEntry(int32_t kind);
  void AddMove();
  void Curve(int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t dx3, int32_t dy3);
  void SetSideBearing(float x, float y, float wx, float wy);
  void RunComponent(int32_t code);
  void Stop() { failed = stopped = 1; }

  Dictionary* fontDict;
  CharStringDecryptor* decryptor;
  BasicAdobeObject* encoding;
  Dictionary* charStrings;
  BasicStack* operandStack;
  BasicStack* resultStack;
  Array* standardEncoding;
  Array* subrs;
  GFontChar* glyph;
  CurveStruct* curve;
  int32_t lenIV;
  float sideBearingX, sideBearingY;
  float advanceX, advanceY;
  float currentX, currentY;
  int32_t failed;
  int32_t accent;
  float originX, originY;
  int32_t pathCount;
  CharPathEntry path[MaxPathEntries];
  int32_t flexActive;
  int32_t flexCount;
  float flexX[MaxFlexPoints];
  float flexY[MaxFlexPoints];

  // The running string and the position of its next byte, for escape and numbers.
  const unsigned char* bytes;
  int32_t byteCount;
  int32_t position;
  // Set with the failure mark where going on is unsafe or pointless: a table full, nesting too
  // deep, an operand or a number missing.
  int32_t stopped;
  int32_t subrDepth;
  int32_t runBytes;
  int32_t seacDepth;
};
