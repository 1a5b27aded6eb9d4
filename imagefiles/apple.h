// AppleSingle unwrapping: an imported file in that wrapping is replaced by a temporary file
// holding only its data fork. The temporary file lives in a private directory (mode 0700)
// made at the first unwrapping, and goes at AppleUnInit.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int AppleFileNameSize = 1024;
extern char AppleFileName[AppleFileNameSize];  // the data fork of the last unwrapping
extern int32_t AppleConverted;                 // set when the last call extracted a fork

struct AppleHeader {
  uint32_t magic, version;
  uint16_t entries;
};
struct AppleEntry {
  uint32_t id, offset, length;
};

// The path to read for `path`: AppleFileName after unwrapping, else `path` itself. Raises
// the system error when a file cannot be opened or made, 530 when there is no data fork or
// the file does not hold what its descriptors claim.
const char* Apple(const char* path);
void AppleInit();
// The private directory (made on the first call) that also holds the decompressed picture
// of an import; null when it cannot be made.
const char* AppleTemporaryDirectory();
void AppleUnInit();

// The reading steps: 1 when the whole item was read, 0 otherwise.
int read_as_header(FILE* file, AppleHeader* header);
int read_as_long(FILE* file, uint32_t* value);
int read_as_entry(FILE* file, AppleEntry* entry);
// Copies the data fork into a new AppleFileName: 1, or 0 when the fork lies outside the file.
int read_data_fork(FILE* file, const AppleEntry* entry);
