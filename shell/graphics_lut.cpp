#include "shell/graphics_lut.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <sys/stat.h>


namespace {

constexpr int LineSize = 200;

// Reads one line (a longer one in parts) and cleans it: tabs become blanks, leading blanks
// go, then a final newline. False at the end of the file.
bool readLine(FILE* f, int* line, char* buffer) {
  char raw[LineSize];
  if (!std::fgets(raw, sizeof raw, f)) return false;
  ++*line;
  for (char* p = raw; *p; ++p)
    if (*p == '\t') *p = ' ';
  const char* p = raw;
  while (*p == ' ') ++p;
  std::snprintf(buffer, LineSize, "%s", p);
  size_t n = std::strlen(buffer);
  if (n && buffer[n - 1] == '\n') buffer[n - 1] = 0;
  return true;
}

bool skippable(const char* s) { return s[0] == 0 || s[0] == '#'; }
bool valueLine(const char* s) { return std::isdigit(static_cast<unsigned char>(s[0])) != 0; }

bool findNonComment(FILE* f, int* line, char* buffer) {
  while (readLine(f, line, buffer))
    if (!skippable(buffer)) return true;
  return false;
}

// Fills table[first .. length-1] from the following value lines; false when the file ends.
bool readTable(FILE* f, int16_t* table, int length, int first, int* line) {
  char buffer[LineSize];
  for (int i = first; i < length;) {
    if (!readLine(f, line, buffer)) return false;
    if (valueLine(buffer)) table[i++] = int16_t(uint16_t(std::strtoul(buffer, nullptr, 10)));
  }
  return true;
}

IMLut* allocate(int channels, int length) {
  if (channels <= 0 || length <= 0) return nullptr;
  IMLut* lut = new (std::nothrow) IMLut{channels, length, nullptr};
  if (!lut) return nullptr;
  lut->tables = new (std::nothrow) int16_t*[size_t(channels)]();
  if (!lut->tables) {
    delete lut;
    return nullptr;
  }
  for (int c = 0; c < channels; ++c) {
    lut->tables[c] = new (std::nothrow) int16_t[size_t(length)]();
    if (!lut->tables[c]) {
      IMLutFree(&lut);
      return nullptr;
    }
  }
  return lut;
}

}  // namespace

void IMLutFree(IMLut** lut) {
  if (!lut || !*lut) return;
  if ((*lut)->tables)
    for (int c = 0; c < (*lut)->channels; ++c) delete[] (*lut)->tables[c];
  delete[] (*lut)->tables;
  delete *lut;
  *lut = nullptr;
}

int IMLutGet(const char* path, IMLut** result, int* line) {
  *line = 0;
  FILE* f = std::fopen(path, "r");
  if (!f) return 2;
  char buffer[LineSize];
  IMLut* lut = nullptr;
  auto fail = [&](int code) {
    IMLutFree(&lut);
    std::fclose(f);
    return code;
  };
  if (!findNonComment(f, line, buffer)) return fail(1);
  if (valueLine(buffer)) {
    if (!(lut = allocate(1, 256))) return fail(3);
    lut->tables[0][0] = int16_t(uint16_t(std::strtoul(buffer, nullptr, 10)));
    if (!readTable(f, lut->tables[0], 256, 1, line)) return fail(1);
  } else {
    char word[LineSize];
    int channels = 0, length = 0, used = 0;
    if (std::sscanf(buffer, "%199s %d %d%n", word, &channels, &length, &used) != 3 ||
        buffer[used] != 0 || strcasecmp(word, "LUT:") != 0 || channels <= 0 || length <= 0)
      return fail(4);
    // Every entry takes a line of at least two bytes: a file too short for the tables it
    // announces ends before they are complete, and nothing is reserved for them.
    struct stat st {};
    uint64_t entries = uint64_t(channels) * uint64_t(length);
    if (fstat(fileno(f), &st) == 0 && entries * 2 > uint64_t(st.st_size)) return fail(1);
    if (!(lut = allocate(channels, length))) return fail(3);
    for (int c = 0; c < channels; ++c)
      if (!readTable(f, lut->tables[c], length, 0, line)) return fail(1);
  }
  if (findNonComment(f, line, buffer)) return fail(4);
  std::fclose(f);
  *result = lut;
  return 0;
}

