// The scene is parsed into a node tree (DEF and USE share nodes), then traversed as the
// scene graph's rendering would be: groups pass their state on, separators and node kits keep
// it to themselves, switches visit their chosen child, transforms multiply the current matrix,
// and the last coordinate and normal nodes met are the ones in effect. Each shape met records
// that state; the shapes are converted by type, in the order face sets, indexed face sets,
// triangle strip sets, indexed triangle strip sets, quad meshes, each type in scene order.
// Every index a shape holds is checked against its lists: a polygon that names a point or a
// normal the lists do not hold is dropped.

#include "render/geIVConvert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// ---- tokens ----

struct Lexer {
  std::string text;
  size_t pos = 0;
  bool failed = false;

  static bool Punct(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' || c == ',' ||
           c == '|' || c == '=';
  }

  void SkipBlank() {
    while (pos < text.size()) {
      const char c = text[pos];
      if (c == '#') {
        while (pos < text.size() && text[pos] != '\n') ++pos;
      } else if (static_cast<unsigned char>(c) <= 32) {
        ++pos;
      } else {
        break;
      }
    }
  }

  // Next token without taking it; empty at the end.
  std::string Peek() {
    const size_t saved = pos;
    std::string t = Next();
    pos = saved;
    return t;
  }

  std::string Next() {
    SkipBlank();
    if (pos >= text.size()) return {};
    const char c = text[pos];
    if (Punct(c)) return std::string(1, text[pos++]);
    if (c == '"') {
      const size_t start = pos++;
      while (pos < text.size() && text[pos] != '"') pos += text[pos] == '\\' ? 2 : 1;
      if (pos >= text.size()) {
        failed = true;
        pos = text.size();
        return {};
      }
      ++pos;
      return text.substr(start, pos - start);
    }
    const size_t start = pos;
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) > 32 && !Punct(text[pos]) &&
           text[pos] != '#' && text[pos] != '"')
      ++pos;
    return text.substr(start, pos - start);
  }
};

bool IsNumber(const std::string& t) {
  if (t.empty()) return false;
  const char c = t[0];
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// ---- nodes ----

struct Node {
  std::string type;
  // Numbers of each field, in file order; words of enum fields.
  std::map<std::string, std::vector<double>> numbers;
  std::map<std::string, std::string> words;
  std::vector<Node*> children;  // child nodes and node-valued fields, owned by the parser
  bool open = false;            // between its braces while reading
  // What the traversal makes of the node, worked out at its first visit.
  int kind = -1;
  double matrix[4][4];  // of a transform
};
using NodePtr = Node*;

class Parser {
 public:
  explicit Parser(std::string text) { lex_.text = std::move(text); }

  // The scene's top nodes under one group; null when the text is no ASCII scene.
  NodePtr ReadAll() {
    const std::string& t = lex_.text;
    if (t.compare(0, 11, "#Inventor V") != 0) return nullptr;
    const size_t eol = t.find('\n');
    const std::string header = t.substr(0, eol);
    if (header.find("ascii") == std::string::npos) return nullptr;
    lex_.pos = eol == std::string::npos ? t.size() : eol;
    auto root = New();
    root->type = "Group";
    for (;;) {
      const std::string token = lex_.Peek();
      if (token.empty()) break;
      NodePtr node = ReadNode();
      if (!node) return nullptr;
      root->children.push_back(node);
    }
    if (lex_.failed) return nullptr;
    return root;
  }

 private:
  static constexpr int kMaxDepth = 200;

  // [DEF name] Type { ... } | USE name | NULL (an empty node).
  NodePtr ReadNode() {
    if (++depth_ > kMaxDepth) return Fail();
    NodePtr result = ReadNodeInner();
    --depth_;
    return result;
  }

  NodePtr ReadNodeInner() {
    std::string token = lex_.Next();
    if (token == "USE") {
      std::string name = lex_.Next();
      const size_t dot = name.find('.');
      if (dot != std::string::npos) name.resize(dot);
      auto it = defs_.find(name);
      // A node still being read cannot be its own descendant.
      if (it == defs_.end() || it->second->open) return Fail();
      return it->second;
    }
    if (token == "NULL") return New();
    std::string name;
    if (token == "DEF") {
      name = lex_.Next();
      token = lex_.Next();
    }
    if (token.empty() || Lexer::Punct(token[0]) || IsNumber(token) || token[0] == '"') return Fail();
    if (lex_.Next() != "{") return Fail();
    auto node = New();
    node->type = token;
    if (!name.empty()) defs_[name] = node;
    node->open = true;
    for (;;) {
      const std::string next = lex_.Peek();
      if (next.empty()) return Fail();
      if (next == "}") {
        lex_.Next();
        node->open = false;
        return node;
      }
      if (next == "DEF" || next == "USE") {
        NodePtr child = ReadNode();
        if (!child) return nullptr;
        node->children.push_back(child);
        continue;
      }
      if (Lexer::Punct(next[0]) || IsNumber(next) || next[0] == '"') return Fail();
      // A word followed by "{" is a child node; otherwise it names a field.
      const size_t saved = lex_.pos;
      lex_.Next();
      if (lex_.Peek() == "{") {
        lex_.pos = saved;
        NodePtr child = ReadNode();
        if (!child) return nullptr;
        node->children.push_back(child);
        continue;
      }
      if (!ReadFieldValue(*node, next)) return Fail();
    }
  }

  bool ReadFieldValue(Node& node, const std::string& field) {
    std::string t = lex_.Peek();
    if (t.empty()) return false;
    if (t == "[") {
      lex_.Next();
      std::vector<double>& values = node.numbers[field];
      values.clear();
      for (;;) {
        t = lex_.Peek();
        if (t.empty()) return false;
        if (t == "]") {
          lex_.Next();
          break;
        }
        if (t == ",") {
          lex_.Next();
        } else if (IsNumber(t)) {
          lex_.Next();
          values.push_back(strtod(t.c_str(), nullptr));
        } else if (t == "DEF" || t == "USE" || (!Lexer::Punct(t[0]) && t[0] != '"' && IsNodeStart())) {
          NodePtr child = ReadNode();
          if (!child) return false;
          node.children.push_back(child);
        } else if (t == "{" || t == "}" || t == "[" ) {
          return false;
        } else {
          lex_.Next();  // strings, words and punctuation of lists that are not numbers
        }
      }
    } else if (t == "(") {
      int level = 0;
      do {
        t = lex_.Next();
        if (t.empty()) return false;
        if (t == "(") ++level;
        if (t == ")") --level;
      } while (level > 0);
    } else if (IsNumber(t)) {
      std::vector<double>& values = node.numbers[field];
      values.clear();
      while (IsNumber(lex_.Peek())) values.push_back(strtod(lex_.Next().c_str(), nullptr));
    } else if (t[0] == '"') {
      lex_.Next();
    } else if (t == "DEF" || t == "USE" || t == "NULL" || IsNodeStart()) {
      NodePtr child = ReadNode();
      if (!child) return false;
      node.children.push_back(child);
    } else if (Lexer::Punct(t[0])) {
      return false;
    } else {
      node.words[field] = lex_.Next();
    }
    // A connection from another field: "= USE name.field" or "= Node { ... } . field".
    if (lex_.Peek() == "=") {
      lex_.Next();
      NodePtr source = ReadNode();
      if (!source) return false;
      const std::string after = lex_.Peek();
      if (!after.empty() && after[0] == '.') {
        lex_.Next();
        if (after == ".") lex_.Next();
      }
    }
    return true;
  }

  // Whether the next two tokens are a type name and "{".
  bool IsNodeStart() {
    const size_t saved = lex_.pos;
    lex_.Next();
    const bool start = lex_.Peek() == "{";
    lex_.pos = saved;
    return start;
  }

  NodePtr Fail() {
    lex_.failed = true;
    return nullptr;
  }

  // Nodes live as long as the parser: USE may make a node its own descendant.
  NodePtr New() {
    nodes_.push_back(std::make_unique<Node>());
    return nodes_.back().get();
  }

  Lexer lex_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::map<std::string, NodePtr> defs_;
  int depth_ = 0;
};

// ---- traversal ----

struct Matrix {
  double m[4][4];
  static Matrix Identity() {
    Matrix r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
  }
  Matrix operator*(const Matrix& b) const {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * b.m[k][j];
    return r;
  }
};

Matrix Translate(double x, double y, double z) {
  Matrix r = Matrix::Identity();
  r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
  return r;
}

Matrix Scale(double x, double y, double z) {
  Matrix r = Matrix::Identity();
  r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z;
  return r;
}

// Rotation about an axis for row vectors (p' = p R).
Matrix Rotate(double ax, double ay, double az, double angle) {
  const double length = std::sqrt(ax * ax + ay * ay + az * az);
  if (!(length > 0)) return Matrix::Identity();
  const double s = std::sin(angle / 2) / length;
  const double x = ax * s, y = ay * s, z = az * s, w = std::cos(angle / 2);
  Matrix r = Matrix::Identity();
  r.m[0][0] = 1 - 2 * (y * y + z * z), r.m[0][1] = 2 * (x * y + z * w), r.m[0][2] = 2 * (z * x - y * w);
  r.m[1][0] = 2 * (x * y - z * w), r.m[1][1] = 1 - 2 * (z * z + x * x), r.m[1][2] = 2 * (y * z + x * w);
  r.m[2][0] = 2 * (z * x + y * w), r.m[2][1] = 2 * (y * z - x * w), r.m[2][2] = 1 - 2 * (y * y + x * x);
  return r;
}

const std::vector<double>* Field(const Node& node, const char* name) {
  auto it = node.numbers.find(name);
  return it == node.numbers.end() ? nullptr : &it->second;
}

// The field's first n numbers, or the defaults when it holds fewer.
std::vector<double> Values(const Node& node, const char* name, std::vector<double> defaults) {
  const std::vector<double>* f = Field(node, name);
  if (f && f->size() >= defaults.size()) return {f->begin(), f->begin() + long(defaults.size())};
  return defaults;
}

Matrix Rotation(const Node& node, const char* name) {
  const std::vector<double> r = Values(node, name, {0, 0, 1, 0});
  return Rotate(r[0], r[1], r[2], r[3]);
}

// The matrix a transform node multiplies into the current one, or false for other nodes.
bool NodeMatrix(const Node& node, Matrix* out) {
  const std::string& t = node.type;
  if (t == "Transform") {
    const auto tr = Values(node, "translation", {0, 0, 0});
    const auto sc = Values(node, "scaleFactor", {1, 1, 1});
    const auto ce = Values(node, "center", {0, 0, 0});
    const Matrix so = Rotation(node, "scaleOrientation");
    const auto sor = Values(node, "scaleOrientation", {0, 0, 1, 0});
    const Matrix soInverse = Rotate(sor[0], sor[1], sor[2], -sor[3]);
    *out = Translate(-ce[0], -ce[1], -ce[2]) * soInverse * Scale(sc[0], sc[1], sc[2]) * so *
           Rotation(node, "rotation") * Translate(ce[0], ce[1], ce[2]) *
           Translate(tr[0], tr[1], tr[2]);
    return true;
  }
  if (t == "Translation" || t == "Shuttle") {
    const auto tr = Values(node, "translation", {0, 0, 0});
    *out = Translate(tr[0], tr[1], tr[2]);
    return true;
  }
  if (t == "Rotation" || t == "Rotor" || t == "Pendulum") {
    *out = Rotation(node, "rotation");
    return true;
  }
  if (t == "RotationXYZ") {
    const double angle = Values(node, "angle", {0})[0];
    auto it = node.words.find("axis");
    const std::string axis = it == node.words.end() ? "X" : it->second;
    *out = Rotate(axis == "X", axis == "Y", axis == "Z", angle);
    return true;
  }
  if (t == "Scale") {
    const auto sc = Values(node, "scaleFactor", {1, 1, 1});
    *out = Scale(sc[0], sc[1], sc[2]);
    return true;
  }
  if (t == "MatrixTransform") {
    const auto v = Values(node, "matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    for (int i = 0; i < 16; ++i) out->m[i / 4][i % 4] = v[size_t(i)];
    return true;
  }
  return false;
}

enum ShapeType { kFaceSet, kIndexedFaceSet, kTriangleStripSet, kIndexedTriangleStripSet, kQuadMesh, kShapeTypes };

struct State {
  Matrix matrix = Matrix::Identity();
  const Node* coordinates = nullptr;
  const Node* normals = nullptr;
};

struct ShapeVisit {
  const Node* shape;
  State state;
};

bool KeepsState(const std::string& type) {
  return type == "Separator" || type == "TransformSeparator" || type == "Annotation" ||
         type == "WWWAnchor" || type == "Array" || type == "MultipleCopy" ||
         (type.size() > 3 && type.compare(type.size() - 3, 3, "Kit") == 0) ||
         type == "NodeKitListPart";
}

int ShapeTypeOf(const std::string& type) {
  static const char* const names[kShapeTypes] = {"FaceSet", "IndexedFaceSet", "TriangleStripSet",
                                                 "IndexedTriangleStripSet", "QuadMesh"};
  for (int i = 0; i < kShapeTypes; ++i)
    if (type == names[i]) return i;
  return -1;
}

class Traversal {
 public:
  std::vector<ShapeVisit> shapes[kShapeTypes];

  // Node visits of one traversal; shared nodes multiply them, and a scene that needs more is
  // taken as unreadable.
  static constexpr int64_t kMaxVisits = 1000000;
  int64_t visits = 0;

  enum Kind { kOther, kReset, kTransform, kCoordinates, kNormals, kShape, kSwitch, kSeparator };

  static void Classify(Node& node) {
    const std::string& t = node.type;
    Matrix m;
    if (t == "ResetTransform") {
      node.kind = kReset;
    } else if (NodeMatrix(node, &m)) {
      node.kind = kTransform;
      memcpy(node.matrix, m.m, sizeof m.m);
    } else if (t == "Coordinate3") {
      node.kind = kCoordinates;
    } else if (t == "Normal") {
      node.kind = kNormals;
    } else if (ShapeTypeOf(t) >= 0) {
      node.kind = kShape;
    } else if (t == "Switch") {
      node.kind = kSwitch;
    } else {
      node.kind = KeepsState(t) ? kSeparator : kOther;
    }
  }

  void Visit(Node& node, State& state, int depth) {
    if (depth > 400 || ++visits > kMaxVisits) return;
    if (node.kind < 0) Classify(node);
    switch (node.kind) {
      case kReset:
        state.matrix = Matrix::Identity();
        break;
      case kTransform: {
        Matrix m;
        memcpy(m.m, node.matrix, sizeof m.m);
        state.matrix = m * state.matrix;
        break;
      }
      case kCoordinates:
        state.coordinates = &node;
        break;
      case kNormals:
        state.normals = &node;
        break;
      case kShape:
        shapes[ShapeTypeOf(node.type)].push_back({&node, state});
        break;
    }
    if (node.children.empty()) return;
    if (node.kind == kSwitch) {
      const int which = int(Values(node, "whichChild", {-1})[0]);
      if (which == -3) {
        for (const NodePtr& child : node.children) Visit(*child, state, depth + 1);
      } else if (which >= 0 && size_t(which) < node.children.size()) {
        Visit(*node.children[size_t(which)], state, depth + 1);
      }
      return;
    }
    if (node.kind == kSeparator || node.kind == kShape) {
      State inner = state;
      for (const NodePtr& child : node.children) Visit(*child, inner, depth + 1);
      return;
    }
    for (const NodePtr& child : node.children) Visit(*child, state, depth + 1);
  }
};

// ---- polygons ----

class ShapeBuilder {
 public:
  ShapeBuilder(gePHedron* ph, int32_t points, int32_t normals)
      : ph_(ph), points_(points), normals_(normals) {}

  // One polygon of the given vertex indices, with normal indices or none. An index outside
  // its list drops the polygon.
  void Add(const std::vector<int32_t>& vertexIdx, const std::vector<int32_t>* normalIdx) {
    for (int32_t v : vertexIdx)
      if (v < 0 || v >= points_) return;
    if (normalIdx)
      for (int32_t i : *normalIdx)
        if (i < 0 || i >= normals_) return;
    gePHedronIndexAddPolygon(ph_, int32_t(vertexIdx.size()), vertexIdx.data(),
                             normalIdx ? normalIdx->data() : nullptr, nullptr, -1, 1);
  }

 private:
  gePHedron* ph_;
  int32_t points_, normals_;
};

std::vector<int32_t> Ints(const Node& node, const char* name, std::vector<int32_t> defaults) {
  const std::vector<double>* f = Field(node, name);
  if (!f) return defaults;
  std::vector<int32_t> out;
  out.reserve(f->size());
  for (double d : *f) out.push_back(d >= INT32_MIN && d <= INT32_MAX ? int32_t(d) : INT32_MIN);
  return out;
}

void StripTriangles(ShapeBuilder& b, const std::vector<int32_t>& strip, bool withNormals) {
  for (size_t i = 2; i < strip.size(); ++i) {
    const int32_t a = strip[i - 2], c = strip[i - 1], d = strip[i];
    const std::vector<int32_t> tri = (i % 2 == 0) ? std::vector<int32_t>{a, c, d} : std::vector<int32_t>{d, c, a};
    b.Add(tri, withNormals ? &tri : nullptr);
  }
}

void MakePolygons(int type, const Node& shape, ShapeBuilder& b, int32_t n, bool withNormals) {
  switch (type) {
    case kFaceSet: {
      int64_t start = 0;
      for (int32_t c : Ints(shape, "numVertices", {-1})) {
        if (c == -1) c = n;
        if (c <= 0) continue;
        if (start + c > n) break;  // this polygon and every later one lie past the points
        std::vector<int32_t> polygon;
        for (int64_t k = 0; k < c; ++k) polygon.push_back(int32_t(start + k));
        b.Add(polygon, withNormals ? &polygon : nullptr);
        start += c;
        if (start > n) break;
      }
      break;
    }
    case kIndexedFaceSet: {
      const std::vector<int32_t> coords = Ints(shape, "coordIndex", {});
      const std::vector<int32_t> normalIndex = Ints(shape, "normalIndex", {});
      const bool indexedNormals = withNormals && !normalIndex.empty();
      std::vector<int32_t> polygon, normals;
      size_t first = 0;
      for (size_t i = 0; i < coords.size(); ++i) {
        if (coords[i] != -1) {
          polygon.push_back(coords[i]);
          continue;
        }
        // Positions past a short normalIndex have no normals: their polygon gets none.
        const bool haveNormals = indexedNormals && i <= normalIndex.size();
        if (haveNormals) normals.assign(normalIndex.begin() + long(first), normalIndex.begin() + long(i));
        b.Add(polygon, haveNormals ? &normals : nullptr);
        polygon.clear();
        first = i + 1;
      }
      break;
    }
    case kTriangleStripSet: {
      const int32_t startIndex = Ints(shape, "startIndex", {0})[0];
      int64_t start = startIndex;
      for (int32_t c : Ints(shape, "numVertices", {-1})) {
        if (c == -1) c = n - startIndex;
        if (c < 3) {
          start += 2;
          continue;
        }
        // Triangles past the points are dropped: the strip is built only as far as they go.
        std::vector<int32_t> strip;
        for (int64_t k = 0; k < c && start + k < n; ++k) strip.push_back(int32_t(start + k));
        StripTriangles(b, strip, withNormals);
        start += c;
        if (start > n) break;
      }
      break;
    }
    case kIndexedTriangleStripSet: {
      std::vector<int32_t> strip;
      for (int32_t v : Ints(shape, "coordIndex", {})) {
        if (v == -1) {
          StripTriangles(b, strip, false);
          strip.clear();
        } else {
          strip.push_back(v);
        }
      }
      StripTriangles(b, strip, false);
      break;
    }
    case kQuadMesh: {
      const int64_t rows = Ints(shape, "verticesPerColumn", {1})[0];
      const int64_t columns = Ints(shape, "verticesPerRow", {1})[0];
      const int64_t start = Ints(shape, "startIndex", {0})[0];
      if (rows < 2 || columns < 2 || rows * columns > int64_t(n)) break;
      for (int64_t r = 0; r + 1 < rows; ++r)
        for (int64_t c = 0; c + 1 < columns; ++c) {
          const int64_t i = start + r * columns + c;
          if (i + 1 + columns > INT32_MAX) return;
          const std::vector<int32_t> quad = {int32_t(i), int32_t(i + 1), int32_t(i + 1 + columns),
                                             int32_t(i + columns)};
          b.Add(quad, withNormals ? &quad : nullptr);
        }
      break;
    }
  }
}

gePHedron* ConvertShape(int type, const ShapeVisit& visit) {
  const State& s = visit.state;
  if (!s.coordinates) return nullptr;
  gePHedron* ph = gePHedronBeginNew();
  if (!ph) return nullptr;
  const std::vector<double>* p = Field(*s.coordinates, "point");
  const std::vector<double> origin = {0, 0, 0};
  if (!p) p = &origin;
  const Matrix& m = s.matrix;
  std::vector<MathVector> points;
  for (size_t i = 0; i + 2 < p->size(); i += 3) {
    const double x = (*p)[i], y = (*p)[i + 1], z = (*p)[i + 2];
    points.push_back({float(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0]),
                      float(x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]),
                      float(x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2])});
  }
  std::vector<MathVector> normals;
  if (s.normals)
    if (const std::vector<double>* v = Field(*s.normals, "vector"))
      for (size_t i = 0; i + 2 < v->size(); i += 3) {
        const double x = (*v)[i], y = (*v)[i + 1], z = (*v)[i + 2];
        normals.push_back({float(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0]),
                           float(x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1]),
                           float(x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2])});
      }
  gePHedronAddVertices(ph, int32_t(points.size()), points.data());
  if (s.normals) gePHedronAddVertexNormals(ph, int32_t(normals.size()), normals.data());
  ShapeBuilder builder(ph, int32_t(points.size()), int32_t(normals.size()));
  MakePolygons(type, *visit.shape, builder, int32_t(points.size()), s.normals != nullptr);
  gePHedronEndNew(ph);
  return ph;
}

constexpr int64_t kMaxWork = 20000000;

int64_t ShapeSize(const ShapeVisit& visit) {
  int64_t size = 0;
  for (const Node* n : {visit.state.coordinates, visit.state.normals, visit.shape})
    if (n)
      for (const auto& field : n->numbers) size += int64_t(field.second.size());
  return size;
}

std::string ReadStream(FILE* stream) {
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
  return text;
}

}  // namespace

gePHedron** gePHedronReadInventor(FILE* stream, int32_t* count) {
  *count = 0;
  if (!stream) return nullptr;
  std::vector<gePHedron*> result;
  try {
    Parser parser(ReadStream(stream));
    NodePtr root = parser.ReadAll();
    if (!root) return nullptr;
    Traversal traversal;
    State state;
    traversal.Visit(*root, state, 0);
    if (traversal.visits > Traversal::kMaxVisits) return nullptr;
    // Shared coordinates are copied for every shape that uses them: the conversion stops once
    // the points and indices copied would pass a bound no real model reaches.
    int64_t work = 0;
    for (int type = 0; type < kShapeTypes; ++type)
      for (const ShapeVisit& visit : traversal.shapes[type]) {
        work += ShapeSize(visit);
        if (work > kMaxWork) break;
        if (gePHedron* ph = ConvertShape(type, visit)) result.push_back(ph);
      }
  } catch (const std::bad_alloc&) {
    for (gePHedron* ph : result) gePHedronDispose(ph);
    return nullptr;
  }
  if (result.empty()) return nullptr;
  auto** list = static_cast<gePHedron**>(malloc(result.size() * sizeof(gePHedron*)));
  if (!list) {
    for (gePHedron* ph : result) gePHedronDispose(ph);
    return nullptr;
  }
  for (size_t i = 0; i < result.size(); ++i) list[i] = result[i];
  *count = int32_t(result.size());
  return list;
}
