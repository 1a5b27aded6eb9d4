/*
 * Reads and writes a text format of words split by white space, with keywords, quoted strings,
 * numbers and named flags. Most value readers take their word through NextWord, which hands out a
 * pushed-back word before it touches the file, while keywords, lines and quoted strings come
 * straight from the file. ChTokenParseFile drives a whole block by passing each known keyword to a
 * handler, which reads the values. The writers put the current indent before their line. The line
 * buffer, the pushed word and the indent are shared by all files in the process.
 */
#include "channels/chIO.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Words are read whole up to this many characters; a longer word is consumed to its end and
// marked as too long, so a reader can refuse it instead of acting on a cut-off prefix.
constexpr size_t WordCap = 1023;

// ChGetLine returns this buffer, so a line must be copied if it is needed after the next call.
char LineBuffer[ChLineSize];
// Holds one word; PushPending tells whether it is waiting, since an empty word can be pushed too.
char PushWord[ChPushSize];
bool PushPending = false;

// Level and offset may leave the printable range; ChIOIndent limits their sum when it writes.
int IndentLevel = 0;
int IndentOffset = 0;

const char Tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
// The terminator accounts for the extra one. ChIOIndent writes up to ChIndentMax bytes of Tabs, so
// a shorter string would be read past its end.
static_assert(sizeof(Tabs) == ChIndentMax + 1);

// A fixed set, independent of the locale. EOF is not a space, so the loops test for it separately.
bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

enum class Word { Ok, End, TooLong };

// Reads the next word from the file; the white space after it stays in the stream, so a
// following ChGetLine sees the rest of the line.
Word ReadFileWord(FILE* file, std::string& out) {
  out.clear();
  int c;
  do {
    c = std::getc(file);
  } while (c != EOF && IsSpace(c));
  // End means that no word was left. A word cut short by the end of the file still counts as Ok.
  if (c == EOF) return Word::End;
  bool tooLong = false;
  while (c != EOF && !IsSpace(c)) {
    if (out.size() < WordCap) {
      out.push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
    c = std::getc(file);
  }
  if (c != EOF) std::ungetc(c, file);
  return tooLong ? Word::TooLong : Word::Ok;
}

// The next word for the push-back readers: a pending pushed-back word first.
Word NextWord(FILE* file, std::string& out) {
  if (PushPending) {
    // Cleared as the word is handed out, so the next call goes back to the file. No file is needed
    // for a pending word, which is why several readers accept a null file then.
    PushPending = false;
    out = PushWord;
    return Word::Ok;
  }
  return ReadFileWord(file, out);
}

// The decimal conversions of atoi and atof without their undefined overflow: the longest
// valid prefix is used, a word without one gives 0, out-of-range integers saturate, and a
// number beyond the float range is refused (false) as a word too long is.
int32_t ToInt(const std::string& word) {
  long long v = std::strtoll(word.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool ToFloat(const std::string& word, float* value) {
  const int saved = errno;
  errno = 0;
  const double v = std::strtod(word.c_str(), nullptr);
  // ERANGE alone is not enough, because strtod may set it for underflow too, where the tiny result
  // is usable. The word "inf" sets no ERANGE and is accepted as infinity.
  const bool overflow = errno == ERANGE && std::isinf(v);  // beyond the double range too
  errno = saved;
  // Halfway between the largest float and 2^128: from there on the nearest float is infinite.
  constexpr double limit = 0x1.ffffffp127;
  if (overflow || (std::isfinite(v) && std::fabs(v) >= limit)) return false;
  // Just above the largest float the nearest is that float, given without the cast.
  if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
    *value = v > 0 ? FLT_MAX : -FLT_MAX;
  } else {
    *value = static_cast<float>(v);
  }
  return true;
}

bool ReadIntWord(FILE* file, int32_t* value) {
  std::string word;
  // A word that is too long has already been consumed when this fails, so a further read starts
  // after it.
  if (NextWord(file, word) != Word::Ok) return false;
  *value = ToInt(word);
  return true;
}

bool ReadFloatWord(FILE* file, float* value) {
  std::string word;
  return NextWord(file, word) == Word::Ok && ToFloat(word, value);
}

// The table must end with a row named END_OF_TABLE, as the loop has no other stop. Of rows with
// the same name, the first is found.
const ChFlagTableEntry* FindRowByName(const ChFlagTableEntry* table, const std::string& name) {
  if (!table) return nullptr;
  for (const ChFlagTableEntry* row = table;; ++row) {
    if (name == row->name) return row;
    if (std::strcmp(row->name, "END_OF_TABLE") == 0) return nullptr;
  }
}

const char* NameOfValue(const ChFlagTableEntry* table, int32_t value) {
  if (!table) return "UNKNOWN";
  for (const ChFlagTableEntry* row = table;; ++row) {
    if (row->value == value) return row->name;
    if (std::strcmp(row->name, "END_OF_TABLE") == 0) return "UNKNOWN";
  }
}

// Copies the whole word or nothing. The size includes the terminator, so a buffer of 8 takes 7
// characters.
bool CopyOut(const std::string& word, char* buffer, size_t size) {
  if (!buffer || size == 0 || word.size() >= size) return false;
  std::memcpy(buffer, word.c_str(), word.size() + 1);
  return true;
}

// A quoted string: everything up to the first double quote is passed over, then the
// characters up to the next one are kept, newlines included. With escapes, \" and \\ stand
// for the character after the backslash. 1 when the closing quote was read and the text fit.
int ReadQuoted(FILE* file, char* buffer, size_t size, bool escapes) {
  if (!file || !buffer || size == 0) return 0;
  int c;
  do {
    c = std::getc(file);
  } while (c != EOF && c != '"');
  if (c == EOF) return 0;
  size_t n = 0;
  bool fits = true;
  while ((c = std::getc(file)) != EOF && c != '"') {
    if (escapes && c == '\\') {
      const int next = std::getc(file);
      // An escaped quote is consumed here and so cannot end the string. A backslash before another
      // character is kept, and that character goes back to be read by the loop.
      if (next == '"' || next == '\\') {
        c = next;
      } else if (next != EOF) {
        std::ungetc(next, file);
      }
    }
    if (n + 1 < size) {
      buffer[n++] = static_cast<char>(c);
    } else {
      // Reading goes on to the closing quote, which leaves the stream after the string although
      // the text did not fit.
      fits = false;
    }
  }
  buffer[n] = '\0';
  // After a failure past the opening quote the buffer still holds a terminated part of the text,
  // so callers must go by the result.
  return (c == '"' && fits) ? 1 : 0;
}

}  // namespace

// The newline is kept, so an empty line gives "\n" and null means the end of the file. A line
// longer than ChLineSize - 1 is cut and has no newline.
char* ChGetLine(FILE* file) {
  if (!file) return nullptr;
  int c = std::getc(file);
  if (c == EOF) return nullptr;
  size_t n = 0;
  // The rest of an over-long line is consumed too: callers use the line to skip it.
  while (c != EOF) {
    if (n < ChLineSize - 1) LineBuffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
    c = std::getc(file);
  }
  LineBuffer[n] = '\0';
  return LineBuffer;
}

// The word is consumed whether it matches or not. A pushed-back word is not looked at and stays
// pending.
int ChGetToken(FILE* file, const char* keyword) {
  if (!file || !keyword) return 0;
  std::string word;
  if (ReadFileWord(file, word) != Word::Ok) return 0;
  return word == keyword ? 1 : 0;
}

// A second push before a read replaces the first word. Longer words are cut to ChPushSize - 1
// characters, and null is pushed as an empty word.
void ChPushString(const char* word) {
  if (!word) word = "";
  std::strncpy(PushWord, word, ChPushSize - 1);
  PushWord[ChPushSize - 1] = '\0';
  PushPending = true;
}

int ChGetString(FILE* file, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  if (!PushPending && !file) return 0;
  std::string word;
  // The word is used up even when it does not fit the buffer.
  if (NextWord(file, word) != Word::Ok) return 0;
  return CopyOut(word, buffer, size) ? 1 : 0;
}

int ChGetComplexString(FILE* file, char* buffer, size_t size) {
  return ReadQuoted(file, buffer, size, false);
}

int ChGetEscapedString(FILE* file, char* buffer, size_t size) {
  return ReadQuoted(file, buffer, size, true);
}

int ChGetInt(FILE* file, int32_t* value) {
  if (!value || (!file && !PushPending)) return 0;
  return ReadIntWord(file, value) ? 1 : 0;
}

int ChGetLong(FILE* file, int32_t* value) { return ChGetInt(file, value); }

// Reads three numbers, and the second argument must have room for two. The results are stored one
// by one, so a failure can leave the earlier ones changed.
int ChGetUID(FILE* file, int32_t* hostId, int32_t* secondsAndMicroseconds) {
  if (!hostId || !secondsAndMicroseconds || (!file && !PushPending)) return 0;
  if (!ReadIntWord(file, hostId)) return 0;
  // A pushed word can supply the host id without a file, but the other two numbers need one.
  if (!file) return 0;
  if (!ReadIntWord(file, &secondsAndMicroseconds[0])) return 0;
  return ReadIntWord(file, &secondsAndMicroseconds[1]) ? 1 : 0;
}

int ChGetFloat(FILE* file, float* value) {
  if (!value || (!file && !PushPending)) return 0;
  return ReadFloatWord(file, value) ? 1 : 0;
}

int ChGetBoolean(FILE* file, int32_t* value) {
  if (!value || (!file && !PushPending)) return 0;
  std::string word;
  // Any word but "yes" reads as 0 and still counts as success.
  if (NextWord(file, word) != Word::Ok) return 0;
  *value = word == "yes" ? 1 : 0;
  return 1;
}

int ChGetVector(FILE* file, float* x, float* y, float* z) {
  if (!file || !x || !y || !z) return 0;
  // Read into a local array first, so x, y and z change together or not at all.
  float v[3];
  for (float& f : v) {
    if (!ReadFloatWord(file, &f)) return 0;
  }
  *x = v[0];
  *y = v[1];
  *z = v[2];
  return 1;
}

// An empty vector succeeds without touching the file. Values go straight into the array, so a
// failure at the third leaves the first two stored.
int ChGetGenVector(FILE* file, int count, float* values) {
  if (count <= 0) return 1;
  if (!file || !values) return 0;
  for (int i = 0; i < count; ++i) {
    if (!ReadFloatWord(file, &values[i])) return 0;
  }
  return 1;
}

int ChGetIntVector(FILE* file, int count, int32_t* values) {
  if (count <= 0) return 1;
  if (!file || !values) return 0;
  for (int i = 0; i < count; ++i) {
    if (!ReadIntWord(file, &values[i])) return 0;
  }
  return 1;
}

int ChGetMix(FILE* file, int32_t* value, const ChFlagTableEntry* table) {
  if (!value || !table || (!file && !PushPending)) return 0;
  std::string word;
  if (NextWord(file, word) != Word::Ok) return 0;
  const ChFlagTableEntry* row = FindRowByName(table, word);
  // An unknown name fails and leaves the value as it was.
  if (!row) return 0;
  *value = row->value;
  return 1;
}

// The keyword is read from the file but the value may come from a pushed word, so nothing should
// be pending when a keyword reader that uses NextWord is called.
int ChGetStringToken(FILE* file, const char* keyword, char* buffer, size_t size) {
  if (!ChGetToken(file, keyword)) return 0;
  return ChGetString(file, buffer, size);
}

int ChGetComplexStringToken(FILE* file, const char* keyword, char* buffer, size_t size) {
  if (!ChGetToken(file, keyword)) return 0;
  return ChGetComplexString(file, buffer, size);
}

int ChGetIntToken(FILE* file, const char* keyword, int32_t* value) {
  if (!ChGetToken(file, keyword)) return 0;
  return ChGetInt(file, value);
}

int ChGetLongToken(FILE* file, const char* keyword, int32_t* value) {
  if (!ChGetToken(file, keyword)) return 0;
  return ChGetLong(file, value);
}

int ChGetFloatToken(FILE* file, const char* keyword, float* value) {
  if (!ChGetToken(file, keyword)) return 0;
  return ChGetFloat(file, value);
}

int ChGetBooleanToken(FILE* file, const char* keyword, int32_t* value) {
  if (!ChGetToken(file, keyword)) return 0;
  return ChGetBoolean(file, value);
}

int ChGetVectorToken(FILE* file, const char* keyword, float* x, float* y, float* z) {
  if (!ChGetToken(file, keyword)) return 0;
  return ChGetVector(file, x, y, z);
}

int ChGetMixToken(FILE* file, const char* keyword, int32_t* value, const ChFlagTableEntry* table) {
  if (!ChGetToken(file, keyword)) return 0;
  return ChGetMix(file, value, table);
}

// Reads names joined by '&' within one word. A null keyword skips the keyword check, for callers
// that have already read it.
int ChGetFlagsToken(FILE* file, const char* keyword, int32_t* flags, const ChFlagTableEntry* table) {
  if (!flags || !table) return 0;
  if (keyword && !ChGetToken(file, keyword)) return 0;
  if (!file && !PushPending) return 0;
  std::string word;
  if (NextWord(file, word) != Word::Ok) return 0;
  int32_t bits = 0;
  bool any = false;
  size_t start = 0;
  while (start <= word.size()) {
    size_t end = word.find('&', start);
    if (end == std::string::npos) end = word.size();
    // Empty pieces are passed over, so "A&&B" and "A&B&" read like "A&B". A word of '&' alone
    // fails below.
    if (end > start) {
      const ChFlagTableEntry* row = FindRowByName(table, word.substr(start, end - start));
      // One unknown name refuses the whole list, and the flags stay unchanged.
      if (!row) return 0;
      bits |= row->value;
      any = true;
    }
    start = end + 1;
  }
  if (!any) return 0;
  *flags |= bits;
  return 1;
}

// This table ends with a null pointer, unlike the flag tables with their named end row.
int ChTokenParse(const char* const* table, const char* word) {
  if (!table || !word) return -1;
  for (int i = 0; table[i]; ++i) {
    if (std::strcmp(table[i], word) == 0) return i;
  }
  return -1;
}

// The handler gets the index of the keyword and reads its values itself. 1 ends the block with
// success and -1 with failure, any other result goes on, and the end of the file without a 1 gives
// 0.
int ChTokenParseFile(FILE* file, const char* const* table, ChTokenHandler handler) {
  if (!file || !table || !handler) return 0;
  std::string word;
  for (;;) {
    Word got = NextWord(file, word);
    if (got == Word::End) return 0;
    // An over-long word can be no keyword: it is skipped like any other unknown word.
    if (got == Word::TooLong) continue;
    int index = ChTokenParse(table, word.c_str());
    // Only the unknown word is skipped, so the words after it are tried as keywords too.
    if (index < 0) continue;
    int result = handler(file, index);
    if (result == 1) return 1;
    if (result == -1) return 0;
  }
}

void ChIOIndent(FILE* file) {
  if (!file) return;
  // Offset 1 and level 2 give three tabs; a negative sum gives none.
  int n = IndentOffset + IndentLevel;
  if (n < 0) n = 0;
  if (n > ChIndentMax) n = ChIndentMax;
  std::fwrite(Tabs, 1, static_cast<size_t>(n), file);
}

void ChSetIndentLevel(int level) { IndentLevel = level; }
void ChIncrIndentLevel() { ++IndentLevel; }
// Not stopped at zero, so that matching increments and decrements balance even when the level dips
// below it.
void ChDecrIndentLevel() { --IndentLevel; }
void ChSetIndentOffset(int offset) { IndentOffset = offset; }

void ChPutCR(FILE* file) {
  if (file) std::fputs("\n", file);
}

void ChPutString(FILE* file, const char* text) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%s\n", text ? text : "");
}

// The text goes out unchanged. It must hold no double quote, or ChGetComplexString ends at that
// quote; ChPutEscapedStringToken can write such text.
void ChPutComplexString(FILE* file, const char* text) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "\"%s\"\n", text ? text : "");
}

void ChPutBoolean(FILE* file, int value) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%s\n", value ? "yes" : "no");
}

void ChPutGenVector(FILE* file, int count, const float* values) {
  if (!file) return;
  ChIOIndent(file);
  // %g keeps six significant digits, so 0.1234567 is written as 0.123457. Null values give an
  // empty line.
  for (int i = 0; values && i < count; ++i) std::fprintf(file, "%g ", static_cast<double>(values[i]));
  std::fputs("\n", file);
}

void ChPutGenVectorToken(FILE* file, const char* keyword, int count, const float* values) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%s ", keyword ? keyword : "");
  for (int i = 0; values && i < count; ++i) std::fprintf(file, "%g ", static_cast<double>(values[i]));
  std::fputs("\n", file);
}

void ChPutIntVector(FILE* file, int count, const int32_t* values) {
  if (!file) return;
  ChIOIndent(file);
  for (int i = 0; values && i < count; ++i) std::fprintf(file, "%d ", values[i]);
  std::fputs("\n", file);
}

void ChPutIntVectorToken(FILE* file, const char* keyword, int count, const int32_t* values) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%s ", keyword ? keyword : "");
  for (int i = 0; values && i < count; ++i) std::fprintf(file, "%d ", values[i]);
  std::fputs("\n", file);
}

// A value that is not in the table is written as UNKNOWN, which ChGetMix accepts only if the table
// has a row of that name.
void ChPutMix(FILE* file, int32_t value, const ChFlagTableEntry* table) {
  ChPutString(file, NameOfValue(table, value));
}

void ChPutStringToken(FILE* file, const char* keyword, const char* text) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%s %s\n", keyword ? keyword : "", text ? text : "");
}

void ChPutComplexStringToken(FILE* file, const char* keyword, const char* text) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%s \"%s\"\n", keyword ? keyword : "", text ? text : "");
}

void ChPutEscapedStringToken(FILE* file, const char* keyword, const char* text) {
  if (!file) return;
  std::string line = keyword ? keyword : "";
  line += " \"";
  for (const char* p = text ? text : ""; *p; ++p) {
    // The text a"b becomes a\"b, which ChGetEscapedString turns back into a"b.
    if (*p == '"' || *p == '\\') line += '\\';
    line += *p;
  }
  line += "\"\n";
  ChIOIndent(file);
  std::fwrite(line.data(), 1, line.size(), file);
}

void ChPutIntToken(FILE* file, const char* keyword, int32_t value) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%s %d\n", keyword ? keyword : "", value);
}

void ChPutLongToken(FILE* file, const char* keyword, int32_t value) {
  ChPutIntToken(file, keyword, value);
}

// The numbers go out in the order in which ChGetUID takes them.
void ChPutUIDToken(FILE* file, const char* keyword, int32_t hostId, int32_t seconds,
                   int32_t microseconds) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%s %d %d %d\n", keyword ? keyword : "", hostId, seconds, microseconds);
}

void ChPutFloatToken(FILE* file, const char* keyword, float value) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%s %g\n", keyword ? keyword : "", static_cast<double>(value));
}

void ChPutBooleanToken(FILE* file, const char* keyword, int value) {
  ChPutStringToken(file, keyword, value ? "yes" : "no");
}

void ChPutVector(FILE* file, float x, float y, float z) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%g %g %g\n", static_cast<double>(x), static_cast<double>(y),
               static_cast<double>(z));
}

void ChPutVectorToken(FILE* file, const char* keyword, float x, float y, float z) {
  if (!file) return;
  ChIOIndent(file);
  std::fprintf(file, "%s %g %g %g\n", keyword ? keyword : "", static_cast<double>(x),
               static_cast<double>(y), static_cast<double>(z));
}

void ChPutMixToken(FILE* file, const char* keyword, int32_t value, const ChFlagTableEntry* table) {
  ChPutStringToken(file, keyword, NameOfValue(table, value));
}

// Joins the names without spaces because ChGetFlagsToken reads the list as one word. With rows A,
// B and C worth 1, 2 and 4, flags of 5 give A&C.
void ChPutFlagsToken(FILE* file, const char* keyword, int32_t flags, const ChFlagTableEntry* table) {
  if (!file || !table) return;
  std::string text;
  for (const ChFlagTableEntry* row = table; std::strcmp(row->name, "END_OF_TABLE") != 0; ++row) {
    // A row counts when it shares any bit with the flags, so a row of value 0 is not written.
    if ((row->value & flags) == 0) continue;
    if (!text.empty()) text += '&';
    text += row->name;
  }
  // Without a matching row even the keyword is left out, so a reader has to treat this entry as
  // optional.
  if (!text.empty()) ChPutStringToken(file, keyword, text.c_str());
}
