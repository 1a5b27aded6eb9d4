/*
 * Parses text LUT files into heap-allocated tables and manages the life of those records. IMLutGet
 * decides from the first meaningful line whether the file has a header or bare values, allocates
 * the record and fills its tables in channel order. Its helpers share one line counter, so an
 * error can name the line reached. The caller receives a record only when the whole file was
 * accepted, and releases it with IMLutFree.
 */
#include "imagefiles/lut.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include <strings.h>
#include <sys/stat.h>

namespace {

// A read takes at most 199 characters, and each part of a longer line counts as a line. The %199s
// in IMLutGet is tied to this size, so the two must change together.
constexpr int LineSize = 200;
// One table may not take more than the original 32-bit sizes could express.
constexpr uint64_t MaxTableBytes = uint64_t(1) << 31;

// Reads one line (a longer one in parts) and cleans it: tabs become blanks, leading blanks
// go, then a final newline. False at the end of the file.
bool readLine(FILE* f, int* line, char* buffer, int size) {
  char raw[LineSize];
  if (!std::fgets(raw, sizeof raw, f)) return false;
  ++*line;
  for (char* p = raw; *p; ++p)
    if (*p == '\t') *p = ' ';
  const char* p = raw;
  while (*p == ' ') ++p;
  std::snprintf(buffer, size_t(size), "%s", p);
  size_t n = std::strlen(buffer);
  if (n && buffer[n - 1] == '\n') buffer[n - 1] = 0;
  return true;
}

bool skippable(const char* s) { return s[0] == 0 || s[0] == '#'; }
// The cast matters because isdigit is undefined for negative char values. A line starting with a
// minus sign is not a value line.
bool valueLine(const char* s) { return std::isdigit(static_cast<unsigned char>(s[0])) != 0; }
// Keeps the low 16 bits: 65535 is stored as -1 and reads back as 65535 through an unsigned
// pointer, while 65536 becomes 0.
int16_t entry(const char* s) { return int16_t(uint16_t(std::strtoul(s, nullptr, 10))); }

}  // namespace

int FindNonComment(FILE* file, int* line, char* buffer, int size) {
  while (readLine(file, line, buffer, size))
    if (!skippable(buffer)) return 1;
  return 0;
}

int IMLutReadTable(FILE* file, int16_t* table, int32_t length, int32_t first, int* line) {
  char buffer[LineSize];
  // The index moves only on value lines, so comments and other text between values are skipped.
  // One value is taken per line and the rest of that line is ignored.
  for (int32_t i = first; i < length;) {
    if (!readLine(file, line, buffer, LineSize)) return 1;
    if (valueLine(buffer)) table[i++] = entry(buffer);
  }
  return 0;
}

int IMLutAlloc(IMLut** result, int32_t channels, int32_t length) {
  if (!result || channels < 0 || length < 0) return 0;
  if (uint64_t(length) * sizeof(int16_t) > MaxTableBytes) return 0;
  IMLut* lut = new (std::nothrow) IMLut{channels, length, nullptr};
  if (!lut) return 0;
  // The pointers start as null, so if a later table cannot be allocated IMLutFree can release the
  // half-built record.
  lut->tables = new (std::nothrow) int16_t*[size_t(channels)]();
  if (!lut->tables) {
    delete lut;
    return 0;
  }
  for (int32_t c = 0; c < channels; ++c) {
    lut->tables[c] = new (std::nothrow) int16_t[size_t(length)]();
    if (!lut->tables[c]) {
      IMLutFree(&lut);
      return 0;
    }
  }
  *result = lut;
  return 1;
}

// Accepts a null record and nulls the caller's pointer, so a second call does nothing.
void IMLutFree(IMLut** lut) {
  if (!lut || !*lut) return;
  if ((*lut)->tables)
    for (int c = 0; c < (*lut)->channels; ++c) delete[] (*lut)->tables[c];
  delete[] (*lut)->tables;
  delete *lut;
  *lut = nullptr;
}

int IMLutCopy(const IMLut* source, IMLut** dest) {
  if (!source) {
    *dest = nullptr;
    return 1;
  }
  IMLut* copy = nullptr;
  // When the allocation fails, *dest keeps its old value.
  if (!IMLutAlloc(&copy, source->channels, source->length)) return 0;
  for (int32_t c = 0; c < source->channels; ++c)
    std::memcpy(copy->tables[c], source->tables[c], size_t(source->length) * sizeof(int16_t));
  *dest = copy;
  return 1;
}

const char* IMLutErrorStr(int code) {
  switch (code) {
    case 0: return "";
    case 1: return "Premature EOF reading LUT file";
    case 2: return "Cannot open LUT file";
    case 3: return "Cannot allocate memory for LUT";
    case 4: return "Syntax error reading LUT file";
    default: return "Unknown error for LUT";
  }
}

// The sizes are filled in even when the channel is out of range and the result is null; without a
// record they stay untouched.
const int16_t* IMLutTable(const IMLut* lut, int32_t channel, int32_t* channels, int32_t* length) {
  if (!lut) return nullptr;
  if (channels) *channels = lut->channels;
  if (length) *length = lut->length;
  return channel >= 0 && channel < lut->channels ? lut->tables[channel] : nullptr;
}

int IMLutGet(const char* path, IMLut** result, int* line) {
  *line = 0;
  FILE* f = std::fopen(path, "r");
  if (!f) return 2;
  char buffer[LineSize];
  IMLut* lut = nullptr;
  // Common exit for failures after the open: frees a partly filled record, closes the file and
  // leaves *result alone.
  auto fail = [&](int code) {
    IMLutFree(&lut);
    std::fclose(f);
    return code;
  };
  if (!FindNonComment(f, line, buffer, LineSize)) return fail(1);
  if (valueLine(buffer)) {
    if (!IMLutAlloc(&lut, 1, 256)) return fail(3);
    // In a file of bare values the line just read is already entry 0, so the table is read on from
    // index 1 and 255 values must follow.
    lut->tables[0][0] = entry(buffer);
    if (IMLutReadTable(f, lut->tables[0], 256, 1, line)) return fail(1);
  } else {
    char word[LineSize];
    int channels = 0, length = 0, used = 0;
    // The whole line must be used up, so even a trailing blank is a syntax error. "LUT: 3 256"
    // gives 3 channels of 256 entries with `used` at 10, the end of the text.
    if (std::sscanf(buffer, "%199s %d %d%n", word, &channels, &length, &used) != 3 ||
        buffer[used] != 0 || strcasecmp(word, "LUT:") != 0 || channels <= 0 || length <= 0)
      return fail(4);
    if (uint64_t(length) * sizeof(int16_t) > MaxTableBytes) return fail(3);
    // Every entry takes a line of at least two bytes: a file too short for the tables it
    // announces ends before they are complete, and nothing is reserved for them.
    struct stat st {};
    uint64_t entries = uint64_t(channels) * uint64_t(length);
    // For 3 channels of 256 entries the file must hold at least 1536 bytes. The 64-bit product
    // cannot overflow, as both factors are below 2^31.
    if (fstat(fileno(f), &st) == 0 && entries * 2 > uint64_t(st.st_size)) return fail(1);
    if (!IMLutAlloc(&lut, channels, length)) return fail(3);
    for (int c = 0; c < channels; ++c)
      if (IMLutReadTable(f, lut->tables[c], length, 0, line)) return fail(1);
  }
  // Once the tables are full only comments and empty lines may follow; *line then points at the
  // surplus line.
  if (FindNonComment(f, line, buffer, LineSize)) return fail(4);
  std::fclose(f);
  *result = lut;
  return 0;
}
