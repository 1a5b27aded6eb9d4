// Shared string helpers (Str: new heap strings the caller frees with free()), in-place
// line clean-up (Tools), the common file header of the system's own data files, optional
// callbacks, host identity and wall-clock time stamps.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <cstdio>

// Str functions. Every result but StrFindSuffix's is a new block from malloc; the empty
// result is a one-byte block. A null first argument gives a null result.
char* StrCat(const char* first, ...);  // ended by a null pointer
char* StrStripSuffix(const char* name);
char* StrAddSuffix(const char* name, const char* suffix);
const char* StrFindSuffix(const char* name, int c);
char* StrFindSuffix(char* name, int c);
char* StrGetSuffix(const char* name);
char* StrGetDir(const char* path);
char* StrStripDir(const char* path);
char* StrAddDir(const char* directory, const char* name);
char* StrBaseName(const char* path);
void StrDownShift(char* string, int n);
void StrUpShift(char* string, int n);
int StrIsInteger(const char* first, const char* last);

// Line clean-up, in place.
void ToolsStripBlank(char* line);
void ToolsStripNewLine(char* line);
void ToolsStripEscaped(char* line);
void ToolsStrupper(char* line);
void ToolsStrlower(char* line);
void ToolsSwapShort(void* address);

// MagicHeader: "MORVENIL TAVEX'S STUFF", the type string, then the version (binary: a
// big-endian IEEE float; text: three lines). Readers give the version or -1.0.
extern const char MagicString[];
int MagicWriteBinaryHeader(FILE* file, const char* type, float version);
float MagicReadBinaryHeader(FILE* file, const char* type);
void MagicWriteAsciiHeader(FILE* file, const char* type, float version);
float MagicReadAsciiHeader(FILE* file, const char* type);

void CallFunction(void (*fn)());

int HostCpuType();
int HostOsType();

struct timeval* TimestampNow(struct timeval* tv);
int32_t TimestampDiffMsec(const struct timeval* a, const struct timeval* b);

// A descriptor that came back as standard input, output or error (the process was started with
// them closed) moved above them: output meant for the terminal never reaches the file or peer
// behind it, and 0 is never taken for "no descriptor". The original is closed; -1 with errno
// set when it cannot be moved. Any other descriptor is returned as it is.
int FdAboveStandard(int fd);

// Opens `path` to read without waiting, so that a FIFO or a device named like a file is
// refused at once instead of waiting for a writer or being read as a file: the descriptor of
// a regular file, or -1 with errno set; a name that is there but no regular file gives EINVAL
// and sets *notRegular (when given). Each caller reports the failure in its own words.
int FdOpenRegular(const char* path, bool* notRegular = nullptr);
// The same as a stream; null where the above gives -1.
FILE* FileOpenRegular(const char* path, bool* notRegular = nullptr);
