/*
 * Turns the lines of a model file into polyhedra in two phases. While lines are read, positions,
 * normals and texture coordinates collect in lists shared by the whole file, and each face goes by
 * index into the current polyhedron, which the smoothing lines select or postpone. Only after the
 * last line does each polyhedron receive the lists, have its indices cleaned up and its normals
 * completed. The helpers' module-wide state runs alongside: the entry table is indexed like the
 * result list, and the token position belongs to the line last read, so one import must finish
 * before another starts.
 */
#include "render/geWFConvert.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "render/gePHedronUtil.h"
#include "render/geWFUtil.h"

namespace {

// An index that names nothing: the clean-up resets it with its message.
constexpr int32_t kNoSuchEntry = INT32_MAX;

// A file index (from 1, or negative counting back from the last entry read) as an array index.
int32_t ResolveIndex(int32_t index, size_t count) {
  // With 8 entries read, 1 gives 0 and -1 gives 7, while 0 and -9 name nothing. A positive index
  // is not compared with the count, because a face may name an entry that comes later in the file.
  // A negative one must be resolved as its face is read, since the count still grows.
  if (index > 0) return index - 1;
  if (index < 0 && int64_t(count) + index >= 0) return int32_t(int64_t(count) + index);
  return kNoSuchEntry;
}

// Holds everything one import gathers. The polyhedra in result belong to the reader until they are
// handed over, so an early return or an exception disposes of them.
struct Reader {
  std::vector<MathVector> positions, normals;
  std::vector<std::array<float, 2>> uvs;
  std::vector<int32_t> cornerV, cornerT, cornerN;
  std::vector<gePHedron*> result;
  // Material of each polyhedron's faces, index for index with result; -99 once the faces differ.
  std::vector<int32_t> materialMark;
  int32_t material = 1;
  int32_t current = 0;
  // A polyhedron is only requested here and is made by the next face, so a smoothing line without
  // faces leaves no empty polyhedron.
  bool needNew = true;
  bool smoothing = false;
  int32_t group = 0;

  ~Reader() {
    for (gePHedron* ph : result) gePHedronDispose(ph);
  }

  bool Face(const char* line, char* token) {
    if (needNew) {
      gePHedron* ph = gePHedronBeginNew();
      if (!ph) return false;
      result.push_back(ph);
      materialMark.push_back(material);
      // Adds the entry right after the polyhedron so that one index serves both tables; the group
      // and the count of polygons with normals are looked up by it.
      if (!geAddPolyhedronEntry()) return false;
      current = int32_t(result.size()) - 1;
      // Records the group so that a later line naming it finds this polyhedron again.
      if (smoothing) geSetSmoothGroup(current, group);
      needNew = false;
    }
    cornerV.clear(), cornerT.clear(), cornerN.clear();
    bool withNormals = false, withUvs = false;
    while (geGetNextToken(line, token) > 0 && token[0] != '\0') {
      int32_t v, t, n;
      geParseFaceToken(token, &v, &t, &n);
      // The first corner decides for the whole polygon whether normals and texture coordinates are
      // passed on. Later corners still fill all three lists, which keeps them equally long.
      if (cornerV.empty()) {
        withNormals = n != 0;
        withUvs = t != 0;
      }
      cornerV.push_back(ResolveIndex(v, positions.size()));
      cornerT.push_back(t == 0 ? 0 : ResolveIndex(t, uvs.size()));
      cornerN.push_back(n == 0 ? 0 : ResolveIndex(n, normals.size()));
    }
    gePHedronIndexAddPolygon(result[size_t(current)], int32_t(cornerV.size()), cornerV.data(),
                             withNormals ? cornerN.data() : nullptr,
                             withUvs ? cornerT.data() : nullptr, material, 1);
    // Finish reads this count to choose between the file's normals and computed ones.
    if (withNormals) geIncrPolygWithVNormals(current);
    // The mark stays at -99 once set, as no material id has that value, and Finish then leaves the
    // polygons their own materials.
    if (material != materialMark[size_t(current)]) materialMark[size_t(current)] = -99;
    return true;
  }

  void Smoothing(const char* line, char* token) {
    if (geGetNextToken(line, token) == 0 || token[0] == '\0') {
      fprintf(stderr, "s must be followed by 0/1 on/off\n");
      return;
    }
    if (strcmp(token, "off") == 0 || strcmp(token, "0") == 0) {
      // Only the end of a group asks for a new polyhedron. A repeated "off" changes nothing, so
      // the ungrouped faces around it stay together.
      if (smoothing) {
        smoothing = false;
        needNew = true;
        current = int32_t(result.size());
      }
      return;
    }
    smoothing = true;
    // A word such as "on" reads as 0 here and so selects group 0.
    group = atoi(token);
    int32_t index;
    // Going back to a group continues its polyhedron: faces under s 1, s 2 and s 1 again give two
    // polyhedra, not three.
    if (geSmoothGroupExists(group, &index)) {
      current = index;
      needNew = false;
    } else {
      needNew = true;
      current = int32_t(result.size());
    }
  }

  void Material(const char* line, char* token) {
    if (geGetNextToken(line, token) == 0 || token[0] == '\0') {
      fprintf(stderr, "usemtl must be folw. by mater. #\n");
      return;
    }
    // Before the first face the name replaces that of material 1, the default, and the current id
    // stays 1. Once a polyhedron exists, the name is looked up or added and later faces take its
    // id.
    if (result.empty()) geSetDefaultMaterialName(token);
    else material = geGetMaterialId(token);
  }

  // Corners naming positions, normals or texture coordinates of a file that has none cannot
  // be reset to an entry: without positions the polygons go, without normals or texture
  // coordinates the polygons keep none.
  static void ForgetMissingEntries(gePHedron* ph) {
    // With the polygon count at 0, the loops that follow in Finish have nothing to visit.
    if (ph->numVertices == 0) {
      for (int32_t p = 0; p < ph->numPolygons; ++p) gePolygonDispose(ph->polygons[p]);
      ph->numPolygons = 0;
    }
    // The flag of the polyhedron and the mark of each polygon go together. Finish then sees
    // polygons without normals and has them completed from the face normals.
    if (ph->numVertexNormals == 0 && (ph->info & HAS_EXPLICIT_VNORMALS)) {
      ph->info &= ~HAS_EXPLICIT_VNORMALS;
      for (int32_t p = 0; p < ph->numPolygons; ++p) ph->polygons[p]->hasVertexNormals = 0;
    }
    if (ph->numVertexUvs == 0 && (ph->info & HAS_EXPLICIT_UVS)) {
      ph->info &= ~HAS_EXPLICIT_UVS;
      for (int32_t p = 0; p < ph->numPolygons; ++p) {
        free(ph->polygons[p]->uvIdx);
        ph->polygons[p]->uvIdx = nullptr;
      }
    }
  }

  // The end-of-file steps for one polyhedron. Polygon normals are computed after the clean-up
  // has reset the indices that name nothing, so that the normals completed from them are sums
  // of real face normals over real vertices.
  void Finish(int32_t index) {
    gePHedron* ph = result[size_t(index)];
    // Every polyhedron gets the full list, because face indices count through the whole file and
    // not per group.
    gePHedronAddVertices(ph, int32_t(positions.size()), positions.data());
    const int32_t withNormals = geNumPolygWithVNormals(index);
    const bool smooth = geHasASmoothGroup(index);
    // Without normals from the file, a smoothing group asks for vertex normals; a polyhedron
    // outside any group keeps its setting.
    if (withNormals == 0) {
      if (smooth) gePHedronSetNormalUsage(ph, USE_VERTEX_NORMALS);
    } else {
      gePHedronAddVertexNormals(ph, int32_t(normals.size()), normals.data());
    }
    if (!uvs.empty())
      gePHedronAddVertexUvs(ph, int32_t(uvs.size()), reinterpret_cast<const float(*)[2]>(uvs.data()));
    gePHedronCleanUp(ph);
    ForgetMissingEntries(ph);
    // The polygons were added before any vertex, so their degenerate check compared no
    // coordinates; and the clean-up can repeat an index. gePHedronEndNew checks them again
    // against the real vertices.
    for (int32_t p = 0; p < ph->numPolygons; ++p) ph->polygons[p]->degenerateChecked = 0;
    if (withNormals > 0) {
      bool some = false;
      for (int32_t p = 0; p < ph->numPolygons; ++p) {
        gePolygonCompNormal(ph->polygons[p], ph->vertices);
        // One polygon without its own normals is enough to have the set completed, as happens when
        // a group mixes corners like 1//1 and plain 1.
        some = some || !ph->polygons[p]->hasVertexNormals;
      }
      if (some) gePHedronCompleteVertexNorms(ph, smooth);
    }
    gePHedronEndNew(ph);
    if (materialMark[size_t(index)] != -99) gePHedronSetSingleMaterial(ph, materialMark[size_t(index)]);
  }

  bool Read(FILE* stream) {
    std::vector<char> lineBuffer(geWFLineSize + 1), tokenBuffer(geWFLineSize + 1);
    char* line = lineBuffer.data();
    char* token = tokenBuffer.data();
    // The table was just emptied, so this takes id 1, the entry a usemtl line before any face
    // renames.
    material = geGetMaterialId("_default");
    while (geGetLine(stream, line)) {
      if (strlen(line) >= size_t(geWFLineSize - 1))
        fprintf(stderr, "Warning: max line length (%d) mave have been exceeded.\n", geWFLineSize);
      if (geGetNextToken(line, token) == 0 || token[0] == '\0' || token[0] == '#' || token[0] == '!')
        continue;
      if (strcmp(token, "v") == 0 || strcmp(token, "vn") == 0) {
        // Components missing from the line stay 0, as the readers leave the value unwritten when
        // no token is left.
        MathVector v = {0, 0, 0};
        geGetFloat(line, &v.x);
        geGetFloat(line, &v.y);
        geGetFloat(line, &v.z);
        (token[1] == 'n' ? normals : positions).push_back(v);
      } else if (strcmp(token, "vt") == 0) {
        std::array<float, 2> uv = {0, 0};
        geGetFloat(line, &uv[0]);
        geGetFloat(line, &uv[1]);
        uvs.push_back(uv);
      } else if (strcmp(token, "f") == 0 || strcmp(token, "fo") == 0) {
        if (!Face(line, token)) return false;
      } else if (strcmp(token, "s") == 0) {
        Smoothing(line, token);
      } else if (strcmp(token, "usemtl") == 0) {
        Material(line, token);
      }
    }
    // Finishing waits for the end of the file because faces may name positions, normals or texture
    // coordinates that follow them.
    for (int32_t i = 0; i < int32_t(result.size()); ++i) Finish(i);
    return true;
  }
};

}  // namespace

// The helper tables are emptied first, so groups and materials of an earlier import cannot match
// names in this one.
gePHedron** gePHedronReadWavefront(FILE* stream, int32_t* count) {
  geInitWavefrontUtil();
  if (!stream) {
    *count = 0;
    return nullptr;
  }
  Reader reader;
  try {
    if (!reader.Read(stream)) return nullptr;
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "Cannot allocate memory\n");
    return nullptr;
  }
  *count = 0;
  if (reader.result.empty()) return nullptr;
  auto** list = static_cast<gePHedron**>(malloc(reader.result.size() * sizeof(gePHedron*)));
  if (!list) return nullptr;
  for (size_t i = 0; i < reader.result.size(); ++i) list[i] = reader.result[i];
  *count = int32_t(reader.result.size());
  // Passes ownership to the caller; without this the reader's destructor would dispose of the
  // polyhedra just returned.
  reader.result.clear();
  return list;
}
