// Keyword-token reader and writer shared by every ASCII setup file: white-space separated
// words, one item per written line, blocks indented with tabs, numbers written with the
// standard "%d"/"%g" conversions and read back with the lenient decimal conversions.
//
// All state (push-back word, line buffer, indentation) is process-wide; only one file is read
// or written at a time. Readers return 1 on success and 0 at end of file or on a stdio error;
// a word longer than the buffer that receives it is consumed and the read fails, so no reader
// ever writes past a buffer. A number whose nearest float is infinite is consumed and refused
// by the float readers the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One row of a name table (enumerations and flag words). A table ends with the row named
// "END_OF_TABLE" whose value is -1.
struct ChFlagTableEntry {
  int32_t value;
  char name[52];
};

// Called by ChTokenParseFile with the file and the index of the keyword just read; 1 ends the
// loop with success, -1 with failure, anything else goes on.
using ChTokenHandler = int (*)(FILE* file, int index);

constexpr int ChIndentMax = 20;      // tabs: offset plus level stays within 0..20
constexpr int ChLineSize = 256;      // ChGetLine keeps at most 255 characters
constexpr int ChPushSize = 40;       // the pushed-back word keeps at most 39 characters

// Plain readers.
char* ChGetLine(FILE* file);
int ChGetToken(FILE* file, const char* keyword);
void ChPushString(const char* word);
int ChGetString(FILE* file, char* buffer, size_t size);
int ChGetComplexString(FILE* file, char* buffer, size_t size);
int ChGetInt(FILE* file, int32_t* value);
int ChGetLong(FILE* file, int32_t* value);
int ChGetUID(FILE* file, int32_t* hostId, int32_t* secondsAndMicroseconds);
int ChGetFloat(FILE* file, float* value);
int ChGetBoolean(FILE* file, int32_t* value);
int ChGetVector(FILE* file, float* x, float* y, float* z);
int ChGetGenVector(FILE* file, int count, float* values);
int ChGetIntVector(FILE* file, int count, int32_t* values);
int ChGetMix(FILE* file, int32_t* value, const ChFlagTableEntry* table);

template <size_t N>
int ChGetString(FILE* file, char (&buffer)[N]) {
  return ChGetString(file, buffer, N);
}
template <size_t N>
int ChGetComplexString(FILE* file, char (&buffer)[N]) {
  return ChGetComplexString(file, buffer, N);
}

// Quoted strings that may hold any character: ChPutEscapedStringToken writes a double quote
// or backslash of the text behind a backslash, and ChGetEscapedString reads \" and \\ as the
// character after the backslash. Any other backslash is taken as it stands, so a string
// written unescaped reads as before unless it holds a backslash directly before a double
// quote or another backslash. Otherwise as ChGetComplexString.
int ChGetEscapedString(FILE* file, char* buffer, size_t size);

template <size_t N>
int ChGetEscapedString(FILE* file, char (&buffer)[N]) {
  return ChGetEscapedString(file, buffer, N);
}

// Keyword readers: the next word must equal the keyword, then the value is read.
int ChGetStringToken(FILE* file, const char* keyword, char* buffer, size_t size);
int ChGetComplexStringToken(FILE* file, const char* keyword, char* buffer, size_t size);
int ChGetIntToken(FILE* file, const char* keyword, int32_t* value);
int ChGetLongToken(FILE* file, const char* keyword, int32_t* value);
int ChGetFloatToken(FILE* file, const char* keyword, float* value);
int ChGetBooleanToken(FILE* file, const char* keyword, int32_t* value);
int ChGetVectorToken(FILE* file, const char* keyword, float* x, float* y, float* z);
int ChGetMixToken(FILE* file, const char* keyword, int32_t* value, const ChFlagTableEntry* table);
int ChGetFlagsToken(FILE* file, const char* keyword, int32_t* flags, const ChFlagTableEntry* table);

template <size_t N>
int ChGetStringToken(FILE* file, const char* keyword, char (&buffer)[N]) {
  return ChGetStringToken(file, keyword, buffer, N);
}
template <size_t N>
int ChGetComplexStringToken(FILE* file, const char* keyword, char (&buffer)[N]) {
  return ChGetComplexStringToken(file, keyword, buffer, N);
}

// Dispatch over a null-ended keyword table.
int ChTokenParse(const char* const* table, const char* word);
int ChTokenParseFile(FILE* file, const char* const* table, ChTokenHandler handler);

// Indentation.
void ChIOIndent(FILE* file);
void ChSetIndentLevel(int level);
void ChIncrIndentLevel();
void ChDecrIndentLevel();
void ChSetIndentOffset(int offset);

// Writers: the indentation, then the item and a newline (ChPutCR writes a bare newline).
void ChPutCR(FILE* file);
void ChPutString(FILE* file, const char* text);
void ChPutComplexString(FILE* file, const char* text);
void ChPutBoolean(FILE* file, int value);
void ChPutGenVector(FILE* file, int count, const float* values);
void ChPutGenVectorToken(FILE* file, const char* keyword, int count, const float* values);
void ChPutIntVector(FILE* file, int count, const int32_t* values);
void ChPutIntVectorToken(FILE* file, const char* keyword, int count, const int32_t* values);
void ChPutMix(FILE* file, int32_t value, const ChFlagTableEntry* table);
void ChPutStringToken(FILE* file, const char* keyword, const char* text);
void ChPutComplexStringToken(FILE* file, const char* keyword, const char* text);
void ChPutEscapedStringToken(FILE* file, const char* keyword, const char* text);
void ChPutIntToken(FILE* file, const char* keyword, int32_t value);
void ChPutLongToken(FILE* file, const char* keyword, int32_t value);
void ChPutUIDToken(FILE* file, const char* keyword, int32_t hostId, int32_t seconds,
                   int32_t microseconds);
void ChPutFloatToken(FILE* file, const char* keyword, float value);
void ChPutBooleanToken(FILE* file, const char* keyword, int value);
void ChPutVector(FILE* file, float x, float y, float z);
void ChPutVectorToken(FILE* file, const char* keyword, float x, float y, float z);
void ChPutMixToken(FILE* file, const char* keyword, int32_t value, const ChFlagTableEntry* table);
void ChPutFlagsToken(FILE* file, const char* keyword, int32_t flags, const ChFlagTableEntry* table);
