// The scene is read by the platform's Open Inventor library. Search actions find the shapes
// of the five polygonal types (inside node kits too), in the order face sets, indexed face
// sets, triangle strip sets, indexed triangle strip sets, quad meshes, each type in the order
// found; along each shape's path they find the coordinate and normal nodes in effect, and the
// matrix action gives the transformation there. Every index a shape holds is checked against
// its lists: a polygon that names a point or a normal the lists do not hold is dropped.
//
// The library is not safe on damaged scenes (a malformed one can make it free a node twice or
// call through a bad pointer), so the scene is read and its shapes are found in a child
// process, which sends each shape's moved points, turned normals and polygons through a pipe;
// the program builds the polyhedra from them. A child that dies gives the program nothing.

#include "render/geIVConvert.h"

#include <Inventor/SbLinear.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoFullPath.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/lists/SoPathList.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodekits/SoBaseKit.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoNormal.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTriangleStripSet.h>

#include "platform/bytes/bigendian.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Made in the child that reads the scene.
SoSearchAction* searchAction = nullptr;
SoGetMatrixAction* matrixAction = nullptr;

// Bounds no real model reaches: node visits of one traversal of the scene (shared nodes count
// once for every place they are used), nesting depth, and points and indices copied out of
// the scene (shared coordinates are copied for every shape that uses them).
constexpr int64_t kMaxVisits = 2000000;
constexpr int kMaxDepth = 1000;
constexpr int64_t kMaxWork = 20000000;
// Largest shape record the child sends: the points, normals and indices of kMaxWork entries
// with their polygon headers stay well below it.
constexpr size_t kMaxRecord = size_t(1) << 31;

// Visits of a traversal below node, each shared node counted as often as it is reached; -1
// for a scene that contains itself, nests deeper than kMaxDepth or passes kMaxVisits.
class SceneSize {
 public:
  int64_t Of(SoNode* node, int depth = 0) {
    if (depth > kMaxDepth) return -1;
    auto [it, fresh] = visits_.try_emplace(node, kOnStack);
    if (!fresh) return it->second;  // kOnStack (-1) for a node inside itself
    int64_t total = 1;
    if (const SoChildList* children = node->getChildren())
      for (int i = 0; i < children->getLength(); ++i) {
        const int64_t below = Of((*children)[i], depth + 1);
        if (below < 0) return -1;
        total += below;
        if (total > kMaxVisits) return -1;
      }
    visits_[node] = total;
    return total;
  }

 private:
  static constexpr int64_t kOnStack = -1;
  std::unordered_map<SoNode*, int64_t> visits_;
};

// The last node of a path, inside node kits too: a path through a kit ends, as the library
// shows it, at the kit, and its full form (the library's own view of the same object) holds
// the kit's parts. The cast is the library's way to that form, hence no dynamic type check.
__attribute__((no_sanitize("vptr"))) SoNode* FullTail(SoPath* path) {
  return reinterpret_cast<SoFullPath*>(path)->getTail();
}

// The last node of a type along the path (the one in effect at the path's tail), or null.
SoNode* LastAlong(SoPath* path, SoType type) {
  searchAction->setType(type, TRUE);
  searchAction->apply(path);
  const SoPathList& found = searchAction->getPaths();
  return found.getLength() > 0 ? FullTail(found[found.getLength() - 1]) : nullptr;
}

// Writes the polygons of one shape into its record, each after checking its indices against
// the lists: an i32 vertex count, the vertex indices, a u8 that says whether normal indices
// follow, and those.
class ShapeBuilder {
 public:
  ShapeBuilder(be::Writer& out, int32_t points, int32_t normals, std::vector<int32_t>& vertexIdx,
               std::vector<int32_t>& normalIdx)
      : out_(out), points_(points), normals_(normals), vertexIdx_(vertexIdx), normalIdx_(normalIdx) {}

  // One polygon of the vertex indices in the scratch list and, when withNormals, the normal
  // indices in the normal scratch list. An index outside its list drops the polygon.
  void Add(bool withNormals) {
    for (int32_t v : vertexIdx_)
      if (v < 0 || v >= points_) return;
    if (withNormals)
      for (int32_t i : normalIdx_)
        if (i < 0 || i >= normals_) return;
    out_.i32(int32_t(vertexIdx_.size()));
    for (int32_t v : vertexIdx_) out_.i32(v);
    out_.u8(withNormals ? 1 : 0);
    if (withNormals)
      for (int32_t i : normalIdx_) out_.i32(i);
    ++polygons_;
  }

  int32_t polygons() const { return polygons_; }

  // A polygon of count consecutive vertices from first; with normals the normal indices are
  // the vertex indices.
  void AddRun(int64_t first, int64_t count, bool withNormals) {
    if (first < 0 || first + count > points_) return;
    vertexIdx_.clear();
    for (int64_t k = 0; k < count; ++k) vertexIdx_.push_back(int32_t(first + k));
    AddSameNormals(withNormals);
  }

  // The polygon in the vertex scratch list, its normal indices the vertex indices.
  void AddSameNormals(bool withNormals) {
    if (withNormals) normalIdx_ = vertexIdx_;
    Add(withNormals);
  }

  // The triangles of one strip: each window of three (a, b, d) gives (a, b, d) for the first,
  // third ... window and (d, b, a) for the others, so that all keep one winding.
  void AddStrip(const std::vector<int32_t>& strip, bool withNormals) {
    for (size_t i = 2; i < strip.size(); ++i) {
      const int32_t a = strip[i - 2], b = strip[i - 1], d = strip[i];
      vertexIdx_.assign({a, b, d});
      if (i % 2 == 1) vertexIdx_.assign({d, b, a});
      AddSameNormals(withNormals);
    }
  }

  std::vector<int32_t>& vertexIdx() { return vertexIdx_; }
  std::vector<int32_t>& normalIdx() { return normalIdx_; }

 private:
  be::Writer& out_;
  int32_t points_, normals_;
  int32_t polygons_ = 0;
  std::vector<int32_t>& vertexIdx_;
  std::vector<int32_t>& normalIdx_;
};

void FaceSetPolygons(const SoFaceSet& shape, ShapeBuilder& b, int32_t n, bool withNormals) {
  int64_t start = 0;
  for (int i = 0; i < shape.numVertices.getNum(); ++i) {
    int64_t c = shape.numVertices[i];
    if (c == -1) c = n;
    if (c <= 0) continue;
    if (start + c > n) break;  // this polygon and every later one lie past the points
    b.AddRun(start, c, withNormals);
    start += c;
  }
}

void IndexedFaceSetPolygons(const SoIndexedFaceSet& shape, ShapeBuilder& b, bool withNormals) {
  const int indices = shape.coordIndex.getNum();
  const int normals = shape.normalIndex.getNum();
  const bool indexedNormals = withNormals && normals > 0;
  const int32_t* coordIndex = shape.coordIndex.getValues(0);
  const int32_t* normalIndex = indexedNormals ? shape.normalIndex.getValues(0) : nullptr;
  b.vertexIdx().clear();
  int first = 0;
  for (int i = 0; i < indices; ++i) {
    if (coordIndex[i] != -1) {
      b.vertexIdx().push_back(coordIndex[i]);
      continue;
    }
    // Positions past a short normalIndex have no normals: their polygon gets none.
    const bool haveNormals = indexedNormals && i <= normals;
    if (haveNormals) b.normalIdx().assign(normalIndex + first, normalIndex + i);
    b.Add(haveNormals);
    b.vertexIdx().clear();
    first = i + 1;
  }
}

void TriangleStripSetPolygons(const SoTriangleStripSet& shape, ShapeBuilder& b, int32_t n, bool withNormals) {
  const int64_t startIndex = shape.startIndex.getValue();
  int64_t start = startIndex;
  std::vector<int32_t> strip;
  for (int i = 0; i < shape.numVertices.getNum() && start < n; ++i) {
    int64_t c = shape.numVertices[i];
    if (c == -1) c = n - startIndex;
    if (c < 3) {
      start += 2;
      continue;
    }
    // Triangles past the points are dropped: the strip is built only as far as they go. A
    // strip that starts before the first point (a negative startIndex) gives nothing.
    strip.clear();
    for (int64_t k = 0; start >= 0 && k < c && start + k < n; ++k) strip.push_back(int32_t(start + k));
    b.AddStrip(strip, withNormals);
    start += c;
  }
}

void IndexedTriangleStripSetPolygons(const SoIndexedTriangleStripSet& shape, ShapeBuilder& b) {
  std::vector<int32_t> strip;
  const int32_t* coordIndex = shape.coordIndex.getValues(0);
  for (int i = 0; i < shape.coordIndex.getNum(); ++i) {
    if (coordIndex[i] == -1) {
      b.AddStrip(strip, false);
      strip.clear();
    } else {
      strip.push_back(coordIndex[i]);
    }
  }
  b.AddStrip(strip, false);
}

void QuadMeshPolygons(const SoQuadMesh& shape, ShapeBuilder& b, int32_t n, bool withNormals) {
  const int64_t rows = shape.verticesPerColumn.getValue();
  const int64_t columns = shape.verticesPerRow.getValue();
  const int64_t start = shape.startIndex.getValue();
  if (rows < 2 || columns < 2 || start < 0 || start + rows * columns > int64_t(n)) return;
  for (int64_t r = 0; r + 1 < rows; ++r)
    for (int64_t c = 0; c + 1 < columns; ++c) {
      const int64_t i = start + r * columns + c;
      b.vertexIdx().assign({int32_t(i), int32_t(i + 1), int32_t(i + 1 + columns), int32_t(i + columns)});
      b.AddSameNormals(withNormals);
    }
}

// Points and indices a shape's conversion copies.
int64_t ShapeWork(const SoNode* shape, const SoCoordinate3* coordinates, const SoNormal* normals) {
  int64_t work = coordinates->point.getNum() + (normals ? normals->vector.getNum() : 0);
  if (shape->isOfType(SoIndexedShape::getClassTypeId()))
    work += static_cast<const SoIndexedShape*>(shape)->coordIndex.getNum();
  else if (shape->isOfType(SoFaceSet::getClassTypeId()))
    work += static_cast<const SoFaceSet*>(shape)->numVertices.getNum();
  else if (shape->isOfType(SoTriangleStripSet::getClassTypeId()))
    work += static_cast<const SoTriangleStripSet*>(shape)->numVertices.getNum();
  return work;
}

// The child's side: each shape found becomes one record, sent as a u32 length and the
// record; a length of 0 ends a complete reading. A record holds the i32 point count and the
// moved points (three f32 each), a u8 that says whether a normal node is in effect, then the
// i32 normal count and the turned normals, then the i32 polygon count and the polygons.
class ShapeSender {
 public:
  explicit ShapeSender(int fd) : fd_(fd) {}

  // False when the program no longer takes the records.
  bool Convert(int type, SoPath* path) {
    SoNode* shape = FullTail(path);
    auto* coordinates = static_cast<SoCoordinate3*>(LastAlong(path, SoCoordinate3::getClassTypeId()));
    if (!coordinates) return true;
    auto* normalNode = static_cast<SoNormal*>(LastAlong(path, SoNormal::getClassTypeId()));
    work += ShapeWork(shape, coordinates, normalNode);
    if (work > kMaxWork) return true;
    matrixAction->apply(path);
    SbMatrix m;
    m = matrixAction->getMatrix();

    record_.clear();
    be::Writer out(record_);
    const int32_t n = coordinates->point.getNum();
    const SbVec3f* points = coordinates->point.getValues(0);
    out.i32(n);
    for (int32_t i = 0; i < n; ++i) {
      SbVec3f moved;
      m.multVecMatrix(points[i], moved);
      out.f32(moved[0]), out.f32(moved[1]), out.f32(moved[2]);
    }
    int32_t numNormals = 0;
    out.u8(normalNode ? 1 : 0);
    if (normalNode) {
      numNormals = normalNode->vector.getNum();
      const SbVec3f* vectors = normalNode->vector.getValues(0);
      out.i32(numNormals);
      for (int32_t i = 0; i < numNormals; ++i) {
        SbVec3f turned;
        m.multDirMatrix(vectors[i], turned);
        out.f32(turned[0]), out.f32(turned[1]), out.f32(turned[2]);
      }
    }
    const size_t countAt = out.size();
    out.i32(0);

    ShapeBuilder b(out, n, numNormals, vertexIdx, normalIdx);
    const bool withNormals = normalNode != nullptr;
    switch (type) {
      case 0: FaceSetPolygons(*static_cast<SoFaceSet*>(shape), b, n, withNormals); break;
      case 1: IndexedFaceSetPolygons(*static_cast<SoIndexedFaceSet*>(shape), b, withNormals); break;
      case 2: TriangleStripSetPolygons(*static_cast<SoTriangleStripSet*>(shape), b, n, withNormals); break;
      case 3: IndexedTriangleStripSetPolygons(*static_cast<SoIndexedTriangleStripSet*>(shape), b); break;
      case 4: QuadMeshPolygons(*static_cast<SoQuadMesh*>(shape), b, n, withNormals); break;
    }
    out.patch32(countAt, uint32_t(b.polygons()));
    return Send(record_);
  }

  bool Finish() { return Send({}); }

  int64_t work = 0;

 private:
  bool Send(const std::vector<uint8_t>& record) {
    if (record.size() > kMaxRecord) return false;
    uint8_t length[4];
    be::put32(length, uint32_t(record.size()));
    return WriteAll(length, 4) && WriteAll(record.data(), record.size());
  }

  bool WriteAll(const uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t k = write(fd_, p, n);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      p += k, n -= size_t(k);
    }
    return true;
  }

  int fd_;
  std::vector<uint8_t> record_;
  // Scratch indices of one polygon, kept at the size of the largest polygon met.
  std::vector<int32_t> vertexIdx, normalIdx;
};

// Reads the scene from the stream and sends its shapes; true when every shape was sent and
// the end mark followed. Runs in the child.
bool SendScene(FILE* stream, int fd) {
  SoInput input;
  SoPathList paths;
  SbViewportRegion viewport;
  SoNodeKit::init();
  searchAction = new SoSearchAction;
  matrixAction = new SoGetMatrixAction(viewport);
  input.setFilePointer(stream);
  SoSeparator* root = SoDB::readAll(&input);
  ShapeSender sender(fd);
  if (!root) return sender.Finish();
  root->ref();
  if (SceneSize().Of(root) >= 0) {
    searchAction->setInterest(SoSearchAction::ALL);
    searchAction->setType(SoBaseKit::getClassTypeId(), TRUE);
    searchAction->apply(root);
    for (int i = 0; i < searchAction->getPaths().getLength(); ++i) SoBaseKit::setSearchingChildren(TRUE);
    const SoType shapeTypes[] = {SoFaceSet::getClassTypeId(), SoIndexedFaceSet::getClassTypeId(),
                                 SoTriangleStripSet::getClassTypeId(),
                                 SoIndexedTriangleStripSet::getClassTypeId(), SoQuadMesh::getClassTypeId()};
    for (int type = 0; type < 5; ++type) {
      searchAction->setType(shapeTypes[type], TRUE);
      searchAction->apply(root);
      paths.copy(searchAction->getPaths());
      for (int i = 0; i < paths.getLength() && sender.work <= kMaxWork; ++i)
        if (!sender.Convert(type, paths[i])) return false;
      paths.truncate(0);
    }
  }
  return sender.Finish();
}

// The program's side: the polyhedra built from the records, in the order sent.
struct Import {
  gePHedron** list = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  // Appends to the result, growing it by 10 entries whenever it is full.
  bool Append(gePHedron* ph) {
    if (count == capacity) {
      auto** grown = static_cast<gePHedron**>(realloc(list, size_t(capacity + 10) * sizeof(gePHedron*)));
      if (!grown) return false;
      list = grown;
      capacity += 10;
    }
    list[count++] = ph;
    return true;
  }

  void Discard() {
    for (int32_t i = 0; i < count; ++i) gePHedronDispose(list[i]);
    free(list);
    list = nullptr;
    count = 0;
  }

  // Builds one polyhedron of a record; false for a record that does not decode or names a
  // point or normal it does not hold.
  bool Build(be::Reader r) {
    const int32_t n = r.i32();
    if (n < 0 || size_t(n) > r.remaining() / 12) return false;
    std::vector<MathVector> points(static_cast<size_t>(n));
    for (MathVector& p : points) p.x = r.f32(), p.y = r.f32(), p.z = r.f32();
    const bool withNormals = r.u8() != 0;
    int32_t numNormals = 0;
    std::vector<MathVector> normals;
    if (withNormals) {
      numNormals = r.i32();
      if (numNormals < 0 || size_t(numNormals) > r.remaining() / 12) return false;
      normals.resize(size_t(numNormals));
      for (MathVector& v : normals) v.x = r.f32(), v.y = r.f32(), v.z = r.f32();
    }
    const int32_t polygons = r.i32();
    if (!r.ok() || polygons < 0) return false;

    gePHedron* ph = gePHedronBeginNew();
    if (!ph) return true;
    if (!Append(ph)) {
      gePHedronDispose(ph);
      return true;
    }
    gePHedronAddVertices(ph, n, points.data());
    if (withNormals) gePHedronAddVertexNormals(ph, numNormals, normals.data());
    for (int32_t p = 0; p < polygons; ++p) {
      const int32_t nvert = r.i32();
      if (nvert < 0 || size_t(nvert) > r.remaining() / 4) return false;
      vertexIdx.resize(size_t(nvert));
      for (int32_t& v : vertexIdx)
        if ((v = r.i32()) < 0 || v >= n) return false;
      const bool polygonNormals = r.u8() != 0;
      if (polygonNormals) {
        if (size_t(nvert) > r.remaining() / 4) return false;
        normalIdx.resize(size_t(nvert));
        for (int32_t& i : normalIdx)
          if ((i = r.i32()) < 0 || i >= numNormals) return false;
      }
      if (!r.ok()) return false;
      gePHedronIndexAddPolygon(ph, nvert, vertexIdx.data(), polygonNormals ? normalIdx.data() : nullptr,
                               nullptr, -1, 1);
    }
    gePHedronEndNew(ph);
    return r.remaining() == 0;
  }

  // Reads records until the end mark; false when the child ended before it or sent a record
  // that does not decode.
  bool Receive(int fd) {
    std::vector<uint8_t> record;
    for (;;) {
      uint8_t length[4];
      if (!ReadAll(fd, length, 4)) return false;
      const uint32_t size = be::get32(length);
      if (size == 0) return true;
      if (size > kMaxRecord) return false;
      record.resize(size);
      if (!ReadAll(fd, record.data(), size) || !Build(be::Reader(record.data(), size))) return false;
    }
  }

 private:
  static bool ReadAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t k = read(fd, p, n);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      p += k, n -= size_t(k);
    }
    return true;
  }

  std::vector<int32_t> vertexIdx, normalIdx;
};

// Whether the braces and brackets of a text scene close in order, outside comments and
// quoted strings. The scene library's reader frees a node twice when the text ends inside a
// node that uses itself, so a cut text is refused before it is read. Only text scenes, whose
// first line is a "#" header naming no binary form, are looked at: binary or compressed files
// go to the library as they are.
bool ClosesInOrder(const std::string& text) {
  if (text.empty() || text[0] != '#' || text.substr(0, text.find('\n')).find("binary") != std::string::npos)
    return true;
  std::vector<char> open;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
    } else if (c == '#') {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '{' || c == '[') {
      open.push_back(c == '{' ? '}' : ']');
    } else if (c == '}' || c == ']') {
      if (open.empty() || open.back() != c) return false;
      open.pop_back();
    }
  }
  return !quoted && open.empty();
}

}  // namespace

gePHedron** gePHedronReadInventor(FILE* stream, int32_t* count) {
  *count = 0;
  if (!stream) return nullptr;
  // The text is looked at first, then read by the library from where it starts, as a file: a
  // buffer would also take a text without a header.
  const long start = std::ftell(stream);
  std::string text;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) text.append(chunk, n);
  if (std::ferror(stream) || !ClosesInOrder(text) || start < 0 || std::fseek(stream, start, SEEK_SET) != 0)
    return nullptr;
  text.clear();
  text.shrink_to_fit();

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    bool sent = false;
    try {
      sent = SendScene(stream, pipeFds[1]);
    } catch (...) {
    }
    // Nothing of the program's (buffers, exit handlers) runs in the child.
    _exit(sent ? 0 : 1);
  }
  close(pipeFds[1]);
  Import import;
  bool complete = false;
  if (child > 0) {
    try {
      complete = import.Receive(pipeFds[0]);
    } catch (const std::bad_alloc&) {
    }
  }
  close(pipeFds[0]);
  // The program ignores SIGCHLD, so the system may have reaped the child (ECHILD): the end
  // mark alone says whether the reading was complete.
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!complete) import.Discard();
  *count = import.count;
  return import.list;
}
