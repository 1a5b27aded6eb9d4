#include "text/gfont/type1/interpreter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "text/gfont/type1/adobeobject.h"
#include "text/gfont/type1/allocpool.h"
#include "text/gfont/type1/charstring.h"
#include "text/gfont/type1/type1.h"
#include "text/gfont/gfontdata.h"
#include "text/gfont/type1/fontfile.h"
#include "text/gfont/type1/operators.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal value at the start of the text (an optional sign, then digits up to the first
// other character), held to the range of a 32-bit integer.
int32_t DecimalValue(const char* text) {
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t value = 0;
  for (; IsDigit(*text); ++text) {
    value = value * 10 + (*text - '0');
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

// The value of a character as a digit in bases up to 36, or 36 for none.
int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

void PrintBanner(int before, const char* title, int after) {
  std::printf("%s%s%s\n", std::string(static_cast<size_t>(before), '*').c_str(), title,
              std::string(static_cast<size_t>(after), '*').c_str());
}

}  // namespace

FontInterpreter* FontInterpreter::Create() {
  AllocPool* pool = NewCurrentPool();
  if (!pool) return nullptr;
  FontInterpreter* interpreter = new (std::nothrow) FontInterpreter;
  if (!interpreter) {
    delete pool;
    return nullptr;
  }
  interpreter->pool = pool;
  // The stack records live on the ordinary heap; their element arrays in the pool.
  interpreter->operandStack = new (std::nothrow) BasicStack(0);
  interpreter->dictStack = new (std::nothrow) BasicStack(0);
  if (!interpreter->operandStack || !interpreter->dictStack) {
    delete interpreter;
    return nullptr;
  }
  interpreter->decoder = new (std::nothrow) CharStringDecoder;
  if (!interpreter->decoder) {
    delete interpreter;
    return nullptr;
  }
  interpreter->systemDict = new SystemDictionary(interpreter);
  if (!interpreter->systemDict || !interpreter->systemDict->Complete() ||
      !interpreter->dictStack->Push(interpreter->systemDict)) {
    delete interpreter;
    return nullptr;
  }
  interpreter->userDict = new UserDictionary(interpreter);
  if (!interpreter->userDict || !interpreter->dictStack->Push(interpreter->userDict)) {
    delete interpreter;
    return nullptr;
  }
  interpreter->fontDirectory = new FontDirectory(interpreter);
  if (!interpreter->fontDirectory) {
    delete interpreter;
    return nullptr;
  }
  interpreter->Init();
  return interpreter;
}

FontInterpreter::~FontInterpreter() {
  if (fontFile) CloseFontFile();
  delete operandStack;
  delete dictStack;
  delete decoder;
  // The dictionaries, the hex string and every other interpreter object go with the pool:
  // their destructors give nothing back, and one may already have been destroyed where a
  // font left it on a stack that closing the font emptied.
  delete pool;
}

void FontInterpreter::Init() {
  if (fontFile) CloseFontFile();
  currentDict = nullptr;
  fontDict = nullptr;
  currentHexString = nullptr;
  procDepth = 0;
  hexDepth = 0;
  literalPending = 0;
  otherSubrsSkip = 0;
  bracketDepth = 0;
  executionDepth = 0;
  encoding = 0;
}

void FontInterpreter::CloseFontFile() {
  BasicAdobeObject* file = fontFile;
  BasicStack* holders[] = {operandStack, dictStack};
  for (BasicStack* holder : holders) {
    if (!holder) continue;
    for (int32_t n = holder->Count(); n > 0; --n) holder->Pull(file);
  }
  Dictionary* dictionaries[] = {userDict, fontDirectory};
  for (Dictionary* dictionary : dictionaries) {
    if (dictionary) dictionary->PullValue(file);
  }
  // The object itself stays until the pool goes: a font may have kept it inside a
  // dictionary of its own.
  fontFile->Release();
  fontFile = nullptr;
}

int FontInterpreter::RunFontProgram(const char* path) {
  Init();
  fontFile = new File(path, "r");
  if (!fontFile) return 0;
  if (!fontFile->isValid()) {
    CloseFontFile();
    return 0;
  }
  if (!Push(new Bool(0, "test")) || !Push(new Bool(0, "test"))) {
    CloseFontFile();
    return 0;
  }
  char token[TokenBufferSize];
  int ran = 1;
  while (!fontFile->eof()) {
    if (!fontFile->ReadToken(token)) {
      ran = 0;
      break;
    }
    if (fontFile->eof()) break;
    // A token whose objects the pool's budget refused is refused even where its operator
    // goes on without them (a string read short, say).
    if (!processToken(token) || (pool && pool->OverBudget())) {
      ran = 0;
      break;
    }
  }
  CloseFontFile();
  return ran;
}

bool FontInterpreter::Push(BasicAdobeObject* object) {
  return object && operandStack->Push(object);
}

TokenKind FontInterpreter::TokenType(const char* token) {
  const char c = token[0];
  TokenKind kind = TokenKind::Command;
  switch (c) {
    case '/': kind = TokenKind::Literal; break;
    case '(': kind = TokenKind::StringStart; break;
    case '<': kind = TokenKind::HexStart; break;
    case '>': kind = TokenKind::HexEnd; break;
    case '{': kind = TokenKind::ProcStart; break;
    case '}': kind = TokenKind::ProcEnd; break;
    case '%': kind = TokenKind::Comment; break;
    default: break;
  }
  const bool hasHash = std::strchr(token, '#') != nullptr;
  // A radix number is told first: its digits may hold an "e" or an "E".
  if (IsDigit(c) && hasHash) return TokenKind::Radix;
  if ((IsDigit(c) || c == '-' || c == '+' || c == '.') && std::strpbrk(token, ".eE"))
    return TokenKind::Real;
  if ((IsDigit(c) || c == '-' || c == '+') && !hasHash) {
    for (const char* p = token + 1; *p; ++p) {
      const unsigned char u = static_cast<unsigned char>(*p);
      if (std::isalpha(u) || std::ispunct(u)) return TokenKind::Command;
    }
    return TokenKind::Integer;
  }
  return kind;
}

int FontInterpreter::processToken(const char* token) {
  if (otherSubrsSkip) {
    // A comment is no token of the skipped value: font editors write comment lines between
    // the name and its array.
    if (TokenType(token) != TokenKind::Comment) DoWorkAround(token);
    return 1;
  }
  int accepted = 1;
  if (literalPending) {
    accepted = DoLiteralName(token);
  } else {
    const bool inHex = hexDepth != 0;
    switch (TokenType(token)) {
      case TokenKind::Literal:
        if (!inHex) literalPending = 1;
        break;
      case TokenKind::Integer:
        if (!inHex) accepted = DoInteger(token);
        break;
      case TokenKind::Real:
        if (!inHex) accepted = DoReal(token);
        break;
      case TokenKind::Radix:
        if (!inHex) accepted = DoRadix(token);
        break;
      case TokenKind::StringStart:
        accepted = DoStringB(token);
        break;
      case TokenKind::HexStart:
        accepted = DoXStringB(token);
        break;
      case TokenKind::HexEnd:
        accepted = DoXStringE(token);
        break;
      case TokenKind::ProcStart:
        if (!inHex) accepted = DoProcedureB(token);
        break;
      case TokenKind::ProcEnd:
        if (!inHex) accepted = DoProcedureE(token);
        break;
      case TokenKind::Comment:
        DoComment(token);
        break;
      case TokenKind::Command:
        if (!inHex) accepted = DoCommand(token);
        break;
    }
  }
  if (accepted && hexDepth != 0) DoXString(token);
  return accepted;
}

int FontInterpreter::DoLiteralName(const char* token) {
  literalPending = 0;
  if (std::strncmp(token, "OtherSubrs", 10) == 0) {
    otherSubrsSkip = 1;
    bracketDepth = 0;
    return 1;
  }
  return Push(new Name(token)) ? 1 : 0;
}

int FontInterpreter::DoInteger(const char* token) {
  return Push(new Int(DecimalValue(token))) ? 1 : 0;
}

int FontInterpreter::DoReal(const char* token) {
  return Push(new Real(std::strtof(token, nullptr))) ? 1 : 0;
}

int FontInterpreter::DoRadix(const char* token) {
  const int32_t base = DecimalValue(token);
  if (base < 2 || base > 36) return 0;
  // The digits wrap at 32 bits as the language's radix numbers do (16#FFFFFFFF is -1).
  uint32_t value = 0;
  for (const char* p = std::strchr(token, '#') + 1; DigitValue(*p) < base; ++p)
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(DigitValue(*p));
  return Push(new Int(static_cast<int32_t>(value))) ? 1 : 0;
}

int FontInterpreter::DoStringB(const char*) {
  AString* string = new AString(0);
  if (!string) return 0;
  if (fontFile) fontFile->ReadString(string);
  return Push(string) ? 1 : 0;
}

int FontInterpreter::DoXStringB(const char*) {
  if (++hexDepth != 1) return 1;
  currentHexString = new AString(0);
  return Push(currentHexString) ? 1 : 0;
}

int FontInterpreter::DoXStringE(const char*) {
  if (hexDepth == 0) {
    // The font is refused; the program goes on.
    std::printf("Error : Unbalanced <> in Xstring\n");
    std::fflush(stdout);
    return 0;
  }
  if (--hexDepth == 0) currentHexString = nullptr;
  return 1;
}

void FontInterpreter::DoXString(const char* token) {
  if (token[0] == '<' || token[0] == '>' || !currentHexString) return;
  currentHexString->Put(token);
}

int FontInterpreter::DoProcedureB(const char*) {
  Procedure* procedure = new Procedure(0);
  if (!procedure) return 0;
  procedure->level = procDepth + 1;
  if (!Push(procedure)) return 0;
  ++procDepth;
  return 1;
}

int FontInterpreter::DoProcedureE(const char*) {
  if (procDepth == 0) return 0;
  BasicStack& stack = *operandStack;
  int32_t at = stack.Count() - 1;
  for (; at >= 0; --at) {
    BasicAdobeObject* entry = stack[at];
    if (entry && entry->getType() == ProcedureType &&
        static_cast<Procedure*>(entry)->level == procDepth)
      break;
  }
  if (at < 0) return 0;
  Procedure* procedure = static_cast<Procedure*>(stack[at]);
  for (int32_t i = at + 1; i < stack.Count(); ++i) procedure->Put(stack[i]);
  for (int32_t n = stack.Count() - (at + 1); n > 0; --n) stack.Pop();
  --procDepth;
  return 1;
}

int FontInterpreter::DoCommand(const char* token) {
  if (procDepth > 0) {
    StringToken* deferred = new StringToken(token);
    return deferred && operandStack->Push(deferred) ? 1 : 0;
  }
  BasicAdobeObject* object = SearchDictionary(token);
  if (!object) return 0;
  if (executionDepth >= MaxExecutionDepth) {
    std::printf("Font interpreter: commands nested too deep! <%s>\n", token);
    std::fflush(stdout);
    return 0;
  }
  ++executionDepth;
  int result = object->Execute(this);
  --executionDepth;
  return result;
}

void FontInterpreter::DoComment(const char*) {}

void FontInterpreter::DoWorkAround(const char* token) {
  if (std::strcmp(token, "[") == 0) ++bracketDepth;
  if (std::strcmp(token, "]") == 0) --bracketDepth;
  if (bracketDepth != 0) return;
  otherSubrsSkip = 0;
  // Four empty procedures stand for the font's own.
  Array* replacement = new Array(0);
  if (!Push(new Name("OtherSubrs")) || !replacement) return;
  for (int i = 0; i < 4; ++i) {
    if (Procedure* empty = new Procedure(0)) replacement->Put(empty);
  }
  Push(replacement);
}

BasicAdobeObject* FontInterpreter::SearchDictionary(const char* name) {
  for (int32_t i = dictStack->Count() - 1; i >= 0; --i) {
    BasicAdobeObject* entry = (*dictStack)[i];
    if (!entry || entry->getType() != DictionaryType) continue;
    if (BasicAdobeObject* found = static_cast<Dictionary*>(entry)->findElement(name)) return found;
  }
  std::printf("Font interpreter: Unknowed token! <%s>\n", name);
  std::fflush(stdout);
  return nullptr;
}

void FontInterpreter::stool() {
  PrintBanner(27, "Operand stack", 29);
  operandStack->print(1);
  std::printf("\n");
  PrintBanner(26, "Dict", 38);
  dictStack->print(1);
  std::fflush(stdout);
}

// ---- the font and its glyphs

namespace {

// A number of a FontMatrix, FontBBox or FontInfo entry as a float; 0 for none or no number.
float NumberOf(BasicAdobeObject* object) {
  if (!object) return 0;
  switch (object->getType()) {
    case IntType: return static_cast<float>(object->getIValue());
    case RealType: return *static_cast<float*>(object->getValue());
    case BoolType: return static_cast<float>(*static_cast<int32_t*>(object->getValue()));
    default: return 0;
  }
}

char* CopyText(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void FreeHandle(Type1FontHandle* handle) {
  if (!handle) return;
  std::free(handle->fontName);
  std::free(handle->fullName);
  std::free(handle);
}

Dictionary* DictionaryOf(BasicAdobeObject* object) {
  return object && object->getType() == DictionaryType ? static_cast<Dictionary*>(object)
                                                       : nullptr;
}

Array* ArrayOf(BasicAdobeObject* object) {
  return object && object->getType() == ArrayType ? static_cast<Array*>(object) : nullptr;
}

// The numbers of a FontBBox, which fonts write as an array or as a procedure body.
BasicStack* NumbersOf(BasicAdobeObject* object) {
  if (!object) return nullptr;
  if (object->getType() == ArrayType) return static_cast<Array*>(object);
  if (object->getType() == ProcedureType) return static_cast<Procedure*>(object);
  return nullptr;
}

}  // namespace

Type1FontHandle* FontInterpreter::OpenFont(const char* path, int32_t encodingVector) {
  if (!RunFontProgram(path) || !fontDict) return nullptr;
  encoding = encodingVector;
  Dictionary* fontInfo = DictionaryOf(fontDict->findElement("FontInfo"));
  Array* fontMatrix = ArrayOf(fontDict->findElement("FontMatrix"));
  BasicStack* fontBBox = NumbersOf(fontDict->findElement("FontBBox"));
  // The box is taken off its array: fewer than four entries would leave fields unset.
  if (!fontInfo || !fontMatrix || !fontBBox || fontBBox->Count() < 4) return nullptr;
  // A real number in the box is truncated toward zero; one that no 32-bit integer holds (an
  // infinity or not a number among them) makes no font, as a short box does.
  int32_t box[4];
  for (int32_t i = 3; i >= 0; --i) {
    const float number = NumberOf(fontBBox->Pop());
    if (!(number >= -2147483648.0f && number < 2147483648.0f)) return nullptr;
    box[i] = static_cast<int32_t>(number);
  }
  BasicAdobeObject* uniqueID = fontDict->findElement("UniqueID");
  BasicAdobeObject* fullName = fontInfo->findElement("FullName");

  Type1FontHandle* handle =
      static_cast<Type1FontHandle*>(std::calloc(1, sizeof(Type1FontHandle)));
  if (!handle) return nullptr;
  handle->fontName = CopyText(fontDict->getName());
  handle->fullName = CopyText(fullName && fullName->getType() == StringType
                                  ? static_cast<AString*>(fullName)->Text()
                                  : fontDict->getName());
  if (!handle->fontName || !handle->fullName) {
    FreeHandle(handle);
    return nullptr;
  }
  handle->uniqueID = uniqueID && uniqueID->getType() == IntType ? uniqueID->getIValue() : 0;
  for (int32_t i = 0; i < 6; ++i) handle->fontMatrix[i] = fontMatrix->Get(i);
  for (int32_t i = 0; i < 4; ++i) handle->fontBBox[i] = box[i];
  handle->italicAngle = NumberOf(fontInfo->findElement("ItalicAngle"));
  handle->isFixedPitch = NumberOf(fontInfo->findElement("isFixedPitch")) != 0 ? 1 : 0;
  handle->underlinePosition = NumberOf(fontInfo->findElement("UnderlinePosition"));
  handle->underlineThickness = NumberOf(fontInfo->findElement("UnderlineThickness"));
  handle->nextCode = 32;
  return handle;
}

int32_t FontInterpreter::NGlyphs(Type1FontHandle* handle) {
  fontDict = handle ? DictionaryOf(fontDirectory->findElement(handle->fontName)) : nullptr;
  if (!fontDict) return 0;
  Dictionary* charStrings = DictionaryOf(fontDict->findElement("CharStrings"));
  return charStrings ? charStrings->Count() : 0;
}

GFontChar* FontInterpreter::GetNextGlyphs(Type1FontHandle* handle) {
  if (!handle) return nullptr;
  fontDict = DictionaryOf(fontDirectory->findElement(handle->fontName));
  int32_t code = handle->nextCode;
  if (handle->nextCode < INT32_MAX) ++handle->nextCode;
  if (!fontDict) return nullptr;
  return BuildChar(code);
}

GFontChar* FontInterpreter::BuildChar(int32_t code) {
  const char* name = nullptr;
  if (!CheckCharString(code, &name)) return nullptr;
  GFontChar* glyph = GfCharMake();
  if (!glyph) return nullptr;
  glyph->code = code;
  glyph->name = CopyText(name);
  if (glyph->name && decoder->DecodeString(fontDict, name, glyph)) return glyph;
  // The decoder empties a glyph it could not fill; one it never started keeps its name.
  GfCharEmpty(glyph);
  std::free(glyph);
  return nullptr;
}

bool FontInterpreter::CheckCharString(int32_t code, const char** name) {
  if (!fontDict) return false;
  Int index(code);
  BasicAdobeObject* entry = fontDict->findElement("Encoding");
  if (!entry) return false;
  if (encoding == 1 && entry == systemDict->StandardEncoding()) entry = systemDict->ISOLatin1Encoding();
  Array* vector = ArrayOf(entry);
  if (!vector) return false;
  BasicAdobeObject* element = vector->Get(&index);
  if (!element || element->getType() != NameType) return false;
  const char* text = static_cast<const char*>(element->getValue());
  if (!text) return false;
  if (name) *name = text;
  return true;
}

int FontInterpreter::CloseFont(Type1FontHandle* handle) {
  if (!fontDirectory) return 0;
  // The entries are forgotten, not destroyed: the same object may sit in several of these
  // (or in the system dictionary, as an operator or an encoding), and the pool gives the
  // memory of all of them back at once.
  fontDirectory->Drop();
  userDict->Drop();
  operandStack->Drop();
  fontDict = nullptr;
  FreeHandle(handle);
  return 1;
}

// ---- the plain interface over the one interpreter

namespace {
FontInterpreter* gType1Interpreter = nullptr;

void DestroyInterpreter() {
  delete gType1Interpreter;
  gType1Interpreter = nullptr;
}
}  // namespace

Type1FontHandle* AdobeType1Open(const char* path, EncodingVector encoding) {
  if (!gType1Interpreter) gType1Interpreter = FontInterpreter::Create();
  if (!gType1Interpreter) return nullptr;
  Type1FontHandle* handle = gType1Interpreter->OpenFont(path, encoding);
  if (!handle) {
    DestroyInterpreter();
    return nullptr;
  }
  handle->nextCode = 32;
  return handle;
}

int32_t AdobeType1NGlyphs(Type1FontHandle* handle) {
  return gType1Interpreter ? gType1Interpreter->NGlyphs(handle) : 0;
}

GFontChar* AdobeType1NextGlyphs(Type1FontHandle* handle) {
  return gType1Interpreter ? gType1Interpreter->GetNextGlyphs(handle) : nullptr;
}

int32_t AdobeType1Close(Type1FontHandle* handle) {
  int32_t closed = gType1Interpreter ? gType1Interpreter->CloseFont(handle) : 0;
  DestroyInterpreter();
  return closed;
}

bool AdobeType1Active() { return gType1Interpreter != nullptr; }
