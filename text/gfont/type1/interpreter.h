// The Type 1 font interpreter: its memory pool, its dictionaries, its operand and dictionary
// stacks, and the dispatch of the tokens that the font file delivers while a font program
// runs.
#pragma once

#include <cstdint>

class AllocPool;
class AString;
class BasicAdobeObject;
class BasicStack;
class CharStringDecoder;
class Dictionary;
class File;
class FontDirectory;
class SystemDictionary;
class UserDictionary;
struct GFontChar;
struct Type1FontHandle;

// The kinds of token that the dispatch tells apart.
enum class TokenKind {
  Literal,      // "/"
  Integer,
  Real,
  Radix,        // base#digits
  StringStart,  // "("
  HexStart,     // "<"
  HexEnd,       // ">"
  ProcStart,    // "{"
  ProcEnd,      // "}"
  Comment,      // "%"
  Command,
};

class FontInterpreter {
 public:
  // A new interpreter with its own pool made current, then its stacks and dictionaries; none
  // while another pool is current (only one interpreter may exist at a time) or when memory
  // runs out.
  static FontInterpreter* Create();
  // Closes a font file still open, destroys the stacks, then the pool with every interpreter
  // object.
  ~FontInterpreter();
  FontInterpreter(const FontInterpreter&) = delete;
  FontInterpreter& operator=(const FontInterpreter&) = delete;

  // No current dictionary, font dictionary, hex string or font file; every depth and flag 0.
  // The stacks and the dictionaries keep what they hold.
  void Init();

  // Runs the font program of the file at path up to its end: Init, the header check, two
  // false Bools named "test" pushed, then every token through processToken. 1 when every
  // token was read and accepted; 0 when the file cannot be read or a token is refused. The
  // file is closed in every case; fontDict tells whether the program defined a font.
  int RunFontProgram(const char* path);

  // Reads the font program and gives a handle on the font it defined; null when the file
  // cannot be read, a token is refused, no font was defined or its FontBBox lacks numbers.
  Type1FontHandle* OpenFont(const char* path, int32_t encodingVector);
  // The number of charstrings of the handle's font; 0 when it is not registered.
  int32_t NGlyphs(Type1FontHandle* handle);
  // The glyph of the handle's next code, which advances in every case; null when the font is
  // not registered or the code names no glyph.
  GFontChar* GetNextGlyphs(Type1FontHandle* handle);
  // A new glyph record decoded from the charstring that the code names; null for none.
  GFontChar* BuildChar(int32_t code);
  // The name that the font's encoding gives the code (ISO Latin-1 for a font on the standard
  // encoding when encoding 1 was asked for); false when there is none.
  bool CheckCharString(int32_t code, const char** name);
  // Forgets the fonts, the user definitions and the operands, and frees the handle; 0 without
  // a font directory.
  int CloseFont(Type1FontHandle* handle);

  // 1 when the token was accepted, 0 when it was refused (which ends the font).
  int processToken(const char* token);
  static TokenKind TokenType(const char* token);

  int DoLiteralName(const char* token);
  int DoInteger(const char* token);
  int DoReal(const char* token);
  int DoRadix(const char* token);
  int DoStringB(const char* token);
  int DoXStringB(const char* token);
  // 0 (with a message) for a ">" that closes no hex string.
  int DoXStringE(const char* token);
  void DoXString(const char* token);
  int DoProcedureB(const char* token);
  // 0 for a "}" that closes no procedure body on the operand stack.
  int DoProcedureE(const char* token);
  // Inside a procedure body the command is kept as a StringToken for later; otherwise the
  // object bound to it on the dictionary stack is executed. 0 for an unknown command, a
  // failed execution, or a command that runs itself too deep.
  int DoCommand(const char* token);
  void DoComment(const char* token);
  void DoWorkAround(const char* token);

  // The object bound to the name in the topmost dictionary of the dictionary stack that has
  // it; none (with a message) when no dictionary has it.
  BasicAdobeObject* SearchDictionary(const char* name);
  // Prints both stacks, for debugging.
  void stool();

  // How deep commands may run one another (a procedure that calls itself stops there).
  static constexpr int32_t MaxExecutionDepth = 64;

  SystemDictionary* systemDict = nullptr;
  UserDictionary* userDict = nullptr;
  FontDirectory* fontDirectory = nullptr;
  Dictionary* currentDict = nullptr;
  Dictionary* fontDict = nullptr;
  AString* currentHexString = nullptr;
  BasicStack* operandStack = nullptr;
  BasicStack* dictStack = nullptr;
  int32_t procDepth = 0;
  int32_t hexDepth = 0;
  int32_t literalPending = 0;
  int32_t otherSubrsSkip = 0;
  int32_t bracketDepth = 0;
  File* fontFile = nullptr;
  CharStringDecoder* decoder = nullptr;
  int32_t encoding = 0;

 private:
  FontInterpreter() = default;
  bool Push(BasicAdobeObject* object);
  // Takes the font file off the stacks and out of the dictionaries that closing a font
  // empties, then closes it and gives back its stream: nothing is left to destroy it again.
  void CloseFontFile();

  AllocPool* pool = nullptr;
  int32_t executionDepth = 0;
};
