// Type 1 font files, read token by token as the font interpreter reads them (the encrypted
// part after eexec, parenthesised strings and the charstring bytes that follow RD), then run
// as a font program through the interpreter, and last opened as a font whose glyphs of the
// codes 32 to 254 are decoded.
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/fuzz.h"
#include "text/gfont/gfontdata.h"
#include "text/gfont/type1/allocpool.h"
#include "text/gfont/type1/fontfile.h"
#include "text/gfont/type1/interpreter.h"
#include "text/gfont/type1/operators.h"
#include "text/gfont/type1/type1.h"

namespace {

// The font program through the interpreter, whose operand stack is then emptied as closing
// a font empties it.
void RunProgram(const char* path) {
  FontInterpreter* interpreter = FontInterpreter::Create();
  if (!interpreter) FuzzFail("no interpreter");
  int ran = interpreter->RunFontProgram(path);
  if (interpreter->fontFile) FuzzFail("the font file stayed open");
  if (interpreter->procDepth < 0 || interpreter->hexDepth < 0) FuzzFail("a depth below 0");
  if (ran && interpreter->fontDict &&
      !interpreter->fontDict->findElement("FontBBox"))
    FuzzFail("a font without FontBBox was defined");
  BasicStack& operands = *interpreter->operandStack;
  for (int32_t i = 0; i < operands.Count(); ++i) {
    if (operands[i] && operands[i]->getType() == FileType) FuzzFail("a file left on the stack");
  }
  operands.Clear();
  delete interpreter;
  if (allocPool) FuzzFail("the interpreter left its pool current");
}

// The font opened through the reader's interface, every glyph decoded, then closed.
void ReadGlyphs(const char* path) {
  Type1FontHandle* font = AdobeType1Open(path, EncodingISOLatin1);
  if (!font) {
    if (AdobeType1Active()) FuzzFail("a failed open left its interpreter");
    return;
  }
  for (int code = 32; code <= 254; ++code) {
    GFontChar* glyph = AdobeType1NextGlyphs(font);
    if (!glyph) continue;
    if (glyph->code != code) FuzzFail("a glyph of another code");
    GfCharEmpty(glyph);
    std::free(glyph);
  }
  if (font->nextCode != 255) FuzzFail("the codes did not advance one by one");
  if (AdobeType1Close(font) != 1) FuzzFail("an open font did not close");
  if (AdobeType1Active() || allocPool) FuzzFail("closing left its interpreter");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.pfa");
  AllocPool* pool = NewCurrentPool();
  if (!pool) FuzzFail("an earlier input left its pool current");
  File* file = new File(path.c_str(), "r");
  if (file && file->isValid()) {
    char token[TokenBufferSize];
    long count = 0;
    while (!file->eof() && file->ReadToken(token) && !file->eof()) {
      if (std::memchr(token, 0, TokenBufferSize) == nullptr) FuzzFail("a token without its end");
      if (std::strcmp(token, "eexec") == 0) {
        file->SetFilter(1);
      } else if (std::strcmp(token, "closefile") == 0) {
        file->SetFilter(0);
      } else if (std::strcmp(token, "(") == 0) {
        AString* string = new AString(0);
        file->ReadString(string);
        if (string && string->Text()[string->Length()] != 0) FuzzFail("a string without its end");
      } else if (std::strcmp(token, "RD") == 0 || std::strcmp(token, "-|") == 0) {
        for (long i = 0; i < count && !file->eof(); ++i) file->ReadByte();
      }
      count = std::strtol(token, nullptr, 10);
    }
  }
  delete file;
  delete pool;
  RunProgram(path.c_str());
  ReadGlyphs(path.c_str());
  return 0;
}
