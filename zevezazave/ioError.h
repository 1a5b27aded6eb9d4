// The frame store's I/O errors: a fixed table of 23 codes. Every layer below the front end
// records its failure here (with the system error number of the failed call) and returns -1
// or null; the top-level caller reads the code back and reports it its own way.
#pragma once

constexpr int IO_MAX_ERROR = 24;  // valid codes are 1 .. IO_MAX_ERROR - 1
// The codes of a failed or refused transfer: a block read and a block write.
constexpr int IoFailedRead = 11, IoFailedWrite = 12;

typedef void (*IoErrorHandlerFunc)(int code, int type, const char* text);

extern "C" {

// Records code and system error number, and writes one line to standard error.
void IoSetError(int error, int sysError, const char* file, int line);
void IoClearError();
int IoGetError();
int IoGetSysError();
const char* IoStrError(int error);
int IoErrorType(int error);
void IoSetErrorHandler(IoErrorHandlerFunc handler);
// Calls the installed handler with the current code, when there is one.
void IoErrorHandler();

}  // extern "C"

// Raisers pass their own file name and line.
#define IO_SET_ERROR(code, sysError) IoSetError((code), (sysError), __FILE__, __LINE__)
