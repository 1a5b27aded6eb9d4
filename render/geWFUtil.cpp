/*
 * Cuts a model file into lines and tokens and keeps the tables of an import. geGetLine fills a
 * buffer and rewinds the shared token position, and each token call on that buffer then moves the
 * position on, so tokens come strictly left to right and two lines cannot be read in turns. The
 * entry table tells which polyhedron holds a smoothing group and how many of its polygons bring
 * normals; the material table gives names their ids. geInitWavefrontUtil empties both before an
 * import.
 */
#include "render/geWFUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

int32_t tokenPosition = 0;

// One per polyhedron, in order of creation; group -1 means that it has none.
struct PolyhedronEntry {
  int32_t group;
  int32_t withNormals;
};
std::vector<PolyhedronEntry> entries;
std::vector<std::string> materials;

bool ValidEntry(int32_t index) { return index >= 0 && size_t(index) < entries.size(); }

// Values beyond 32 bits are held at the limits, so 3000000000 gives 2147483647. Text without
// leading digits gives 0, which a face corner takes as a field not named.
int32_t ToInt(const char* text) {
  errno = 0;
  const long long v = strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

char* geGetLine(FILE* stream, char* line) {
  tokenPosition = 0;
  if (!stream) return nullptr;
  // A dropped backslash run counts as one character here and none in the buffer, so n never passes
  // stored and the terminator fits in the 4000 characters. A line over the limit is cut, and its
  // rest comes with the next call.
  int32_t stored = 0;  // characters counted against the limit
  int32_t n = 0;       // characters in the buffer
  bool any = false;
  int c;
  while (stored < geWFLineSize - 1 && (c = fgetc(stream)) != EOF) {
    any = true;
    if (c == '\\') {
      while ((c = fgetc(stream)) != EOF && c != '\n') {
      }
      ++stored;
      continue;
    }
    line[n++] = char(c);
    ++stored;
    if (c == '\n') break;
  }
  line[n] = '\0';
  // An empty string is still a line if something was read, such as a lone backslash run; null is
  // kept for the end of the file.
  return any ? line : nullptr;
}

// For "v 1.5" the first call gives "v" and consumes 2, the second gives "1.5" and consumes 3. A
// blank at the position gives an empty token with a count above 0, which is why callers test both.
// The unsigned bytes make codes above 127 part of a token.
int32_t geGetNextToken(const char* line, char* token) {
  const auto* p = reinterpret_cast<const unsigned char*>(line) + tokenPosition;
  int32_t used = 0, length = 0;
  while (p[used] > 32) token[length++] = char(p[used++]);
  token[length] = '\0';
  while (p[used] >= 1 && p[used] <= 32) ++used;
  tokenPosition += used;
  return used;
}

int32_t geGetString(const char* line, char* token) { return geGetNextToken(line, token); }

int32_t geGetInt(const char* line, int32_t* value) {
  char token[geWFLineSize];
  if (geGetNextToken(line, token) == 0 || token[0] == '\0') return 0;
  *value = ToInt(token);
  return 1;
}

int32_t geGetFloat(const char* line, float* value) {
  char token[geWFLineSize];
  if (geGetNextToken(line, token) == 0 || token[0] == '\0') return 0;
  *value = strtof(token, nullptr);
  return 1;
}

// Cuts the token at its slashes: 7/2/5 gives 7, 2 and 5, 7//5 leaves the texture field 0, and 7/2
// leaves the normal field 0 and returns 0.
int32_t geParseFaceToken(char* token, int32_t* v, int32_t* t, int32_t* n) {
  *v = *t = *n = 0;
  char* slash = strchr(token, '/');
  if (slash) *slash = '\0';
  *v = ToInt(token);
  if (!slash) return 0;
  char* rest = slash + 1;
  if (*rest == '/') {
    *n = ToInt(rest + 1);
    return 1;
  }
  char* second = strchr(rest, '/');
  if (second) *second = '\0';
  *t = ToInt(rest);
  if (!second) return 0;
  *n = ToInt(second + 1);
  return 1;
}

void geInitWavefrontUtil() {
  entries.clear();
  materials.clear();
  tokenPosition = 0;
}

bool geAddPolyhedronEntry() {
  try {
    entries.push_back({-1, 0});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The index is written only when the group is found.
int32_t geSmoothGroupExists(int32_t group, int32_t* index) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].group == group) {
      *index = int32_t(i);
      return 1;
    }
  return 0;
}

void geSetSmoothGroup(int32_t index, int32_t group) {
  if (ValidEntry(index)) entries[size_t(index)].group = group;
}

int32_t geHasASmoothGroup(int32_t index) {
  return ValidEntry(index) && entries[size_t(index)].group != -1;
}

void geIncrPolygWithVNormals(int32_t index) {
  if (ValidEntry(index)) ++entries[size_t(index)].withNormals;
}

int32_t geNumPolygWithVNormals(int32_t index) {
  return ValidEntry(index) ? entries[size_t(index)].withNormals : 0;
}

// An id is the place in the table plus one. Entries are added or renamed but not removed during an
// import, so ids already given to polygons stay valid.
int32_t geGetMaterialId(const char* name) {
  for (size_t i = 0; i < materials.size(); ++i)
    if (materials[i] == name) return int32_t(i + 1);
  try {
    materials.emplace_back(name);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "Cannot reallocate matData\n");
    return -1;
  }
  return int32_t(materials.size());
}

int32_t geSetDefaultMaterialName(const char* name) {
  if (materials.empty()) return -1;
  // Only the name changes, so polygons that hold id 1 take the new name with it.
  materials[0] = name;
  return 1;
}
