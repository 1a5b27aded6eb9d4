/*
 * Writes a mesh as text, one keyword with its values per line, and builds a new mesh from such
 * text. The writer emits counts and settings, then the tangents, vertices, splines, edges and
 * patches, which refer to one another by index, with -1 for none. The reader rebuilds the lists in
 * that same order; the patch and edge numbers of spline sides point ahead, so they are kept and
 * resolved after the last patch. Reading only moves forward, so writer and reader must keep one
 * order of keywords. A failed read deletes the half-built mesh.
 */
#include "warp/mesh/mesh_file.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_quad.h"
#include "warp/mesh/mesh_settings.h"
#include "warp/mesh/mesh_topology.h"

// The writer and the reader below spell their keywords as literals, so a keyword added or renamed
// there has to be changed here as well. MeshFileKeywordCount must match the list: too small does
// not compile, too large leaves null entries at the end.
const char* const MeshFileKeywords[MeshFileKeywordCount] = {
    "Module", "Morf", "Program", "Version", "CreationDate", "Mesh", "NumPatches", "NumEdges",
    "NumVertices", "NumTangents", "NumSplines", "NumGlobalVertexKeys", "NumGlobalTangentKeys",
    "SplineStep", "PatchStepS", "PatchStepT", "PatchColor", "PatchPickColor", "SplineColor",
    "SplinePickColor", "SplineInteriorColor", "VertexColor", "VertexPickColor", "TangentColor",
    "TangentPickColor", "DrawPointHeight", "DrawPointWidth", "TangentList", "Tangent",
    "AutoTangentFlag", "BrokenTangentFlag", "VertexList", "Vertex", "LeftTangent", "RightTangent",
    "DownTangent", "UpTangent", "SplineList", "Spline", "EdgeList", "Edge", "LeftSideSegment",
    "RightSideSegment", "EdgeTag", "PatchList", "Patch", "ParentPatchFlag", "ChildPatchFlag",
    "ParentPatch", "BgnVertex", "EndVertex", "BgnTangent", "EndTangent", "KeyList", "Key", "Point",
    "GridIndex", "ParametricFlag", "InteriorFlag", "UParameter"};

namespace {

// ---- Writing ----

class Writer {
 public:
  explicit Writer(FILE* f) : f_(f) {}
  // The indentation stays in force for the lines that follow until the next call. It serves human
  // readers; Reader splits lines at blanks and tabs and ignores the depth.
  void At(int tabs, int pairs) { tabs_ = tabs, pairs_ = pairs; }
  void Empty() { std::fputc('\n', f_); }
  void Int(const char* key, int32_t v) { Line(key, std::to_string(v)); }
  void Hex(const char* key, uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    Line(key, buf);
  }
  void Text(const char* key, const char* text) { Line(key, text); }
  void Float(const char* key, float a) { Line(key, F(a)); }
  void Floats(const char* key, float a, float b) { Line(key, F(a) + "  " + F(b)); }
  void Floats(const char* key, float a, float b, float c) {
    Line(key, F(a) + "  " + F(b) + "  " + F(c));
  }
  void Ints(const char* key, int32_t a, int32_t b) {
    Line(key, std::to_string(a) + "  " + std::to_string(b));
  }

 private:
  // "%f" of the C locale: fixed point, six decimals, a full stop.
  static std::string F(float v) {
    // The longest float needs a sign, 39 digits, the point and six decimals, 47 characters in all,
    // so the conversion fits. Values are rounded to six decimals: 1.5 becomes 1.500000 and
    // 0.0000004 becomes 0.000000.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
  }
  void Line(const char* key, const std::string& value) {
    for (int i = 0; i < tabs_; ++i) std::fputc('\t', f_);
    for (int i = 0; i < pairs_; ++i) std::fputs("  ", f_);
    std::fputs(key, f_);
    std::fputs("    ", f_);
    std::fputs(value.c_str(), f_);
    std::fputc('\n', f_);
  }
  FILE* f_;
  int tabs_ = 0, pairs_ = 0;
};

// List indices start at 1, so -1 cannot be taken for an element; the reader's At turns it back
// into null.
int32_t Idx(const MeshElement* e) { return e != nullptr ? e->index : -1; }

template <class T>
T* First(const MeshElementList& list) {
  return static_cast<T*>(list.Head);
}
template <class T>
T* Next(T* e) {
  return static_cast<T*>(e->next);
}

void WriteKeys(Writer& w, const MeshKey* keys, bool threeD) {
  w.At(1, 1);
  // The count line is written even for an empty list, because the reader looks for KeyList after
  // each tangent and vertex and would otherwise run on into a later element's keys.
  w.Int("KeyList", MeshKeyCount(keys));
  int32_t n = 0;
  // Keys are numbered from 0, and the reader passes that number to MeshKeyInsert as the position.
  // Their handles are not written.
  for (const MeshKey* k = keys; k != nullptr; k = k->next, ++n) {
    w.At(1, 2);
    w.Int("Key", n);
    w.At(1, 3);
    if (threeD)
      w.Floats("Point", k->Point[0], k->Point[1], k->Point[2]);
    else
      w.Floats("Point", k->Point[0], k->Point[1]);
  }
}

void WriteSegment(Writer& w, const char* key, const MeshSideSegment& s) {
  w.At(1, 1);
  w.Floats(key, s.min, s.max);
  w.At(1, 2);
  w.Int("Patch", Idx(s.Patch));
  w.Int("Edge", Idx(s.Edge));
  w.Int("EdgeTag", int32_t(s.EdgeTag));
}

}  // namespace

void MeshSaveMesh(MeshMesh* mesh, FILE* stream) {
  char date[64];
  const std::time_t now = std::time(nullptr);
  // The text from ctime_r ends in a newline of its own, so a blank line follows CreationDate; the
  // substitute keeps that layout. The buffer must hold at least 26 characters.
  if (ctime_r(&now, date) == nullptr) std::strcpy(date, "\n");
  Writer w(stream);
  w.Empty();
  w.At(0, 0);
  w.Text("Module", "Morf");
  w.Text("Program", "zelko");
  w.Text("Version", "4.0.2");
  w.Text("CreationDate", date);
  w.Empty();
  w.Empty();
  w.Int("Mesh", mesh->index);
  w.At(0, 1);
  // MeshReader::Read asks for these five counts in exactly this order. Swapping two here would
  // make its search for the first run past the second.
  w.Int("NumPatches", mesh->patches.Count);
  w.Int("NumEdges", mesh->edges.Count);
  w.Int("NumSplines", mesh->splines.Count);
  w.Int("NumVertices", mesh->vertices.Count);
  w.Int("NumTangents", mesh->tangents.Count);
  w.Int("NumGlobalVertexKeys", mesh->NumGlobalVertexKeys);
  w.Int("NumGlobalTangentKeys", mesh->NumGlobalTangentKeys);
  w.Int("SplineStep", mesh->SplineStep);
  w.Int("PatchStepS", mesh->PatchStepS);
  w.Int("PatchStepT", mesh->PatchStepT);
  w.Hex("PatchColor", mesh->PatchColor);
  w.Hex("PatchPickColor", mesh->PatchPickColor);
  w.Hex("SplineColor", mesh->SplineColor);
  w.Hex("SplinePickColor", mesh->SplinePickColor);
  w.Hex("SplineInteriorColor", mesh->SplineInteriorColor);
  w.Hex("VertexColor", mesh->VertexColor);
  w.Hex("VertexPickColor", mesh->VertexPickColor);
  w.Hex("TangentColor", mesh->TangentColor);
  w.Hex("TangentPickColor", mesh->TangentPickColor);
  w.Float("DrawPointHeight", mesh->DrawPointHeight);
  w.Float("DrawPointWidth", mesh->DrawPointWidth);

  w.Empty(), w.Empty(), w.Empty();
  w.At(0, 0);
  w.Int("TangentList", mesh->tangents.Count);
  for (auto* t = First<MeshTangent>(mesh->tangents); t != nullptr; t = Next(t)) {
    w.At(1, 0);
    w.Int("Tangent", t->index);
    w.At(1, 1);
    w.Floats("Point", t->Point[0], t->Point[1]);
    w.Int("AutoTangentFlag", int32_t(t->AutoTangentFlag));
    w.Int("BrokenTangentFlag", int32_t(t->BrokenTangentFlag));
    WriteKeys(w, t->KeyList, false);
  }

  w.Empty(), w.Empty(), w.Empty();
  w.At(0, 0);
  w.Int("VertexList", mesh->vertices.Count);
  for (auto* v = First<MeshVertex>(mesh->vertices); v != nullptr; v = Next(v)) {
    w.At(1, 0);
    w.Int("Vertex", v->index);
    w.At(1, 1);
    w.Floats("Point", v->Point[0], v->Point[1], v->Point[2]);
    w.Int("ParametricFlag", int32_t(v->ParametricFlag));
    // One of the two lines is written, and the flag just before it tells the reader which one to
    // look for.
    if (v->ParametricFlag)
      w.Float("UParameter", v->UParameter);
    else
      w.Ints("GridIndex", v->GridIndex[0], v->GridIndex[1]);
    w.Int("LeftTangent", Idx(v->LeftTangent));
    w.Int("RightTangent", Idx(v->RightTangent));
    w.Int("DownTangent", Idx(v->DownTangent));
    w.Int("UpTangent", Idx(v->UpTangent));
    WriteKeys(w, v->KeyList, true);
  }

  w.Empty(), w.Empty(), w.Empty();
  w.At(0, 0);
  w.Int("SplineList", mesh->splines.Count);
  for (auto* s = First<MeshSpline>(mesh->splines); s != nullptr; s = Next(s)) {
    w.At(1, 0);
    w.Int("Spline", s->index);
    w.At(1, 1);
    w.Int("BgnVertex", Idx(s->BgnVertex));
    w.Int("EndVertex", Idx(s->EndVertex));
    w.Int("BgnTangent", Idx(s->BgnTangent));
    w.Int("EndTangent", Idx(s->EndTangent));
    w.Int("InteriorFlag", int32_t(s->InteriorFlag));
    WriteSegment(w, "LeftSideSegment", s->LeftSideSegment);
    WriteSegment(w, "RightSideSegment", s->RightSideSegment);
  }

  w.Empty(), w.Empty(), w.Empty();
  w.At(0, 0);
  w.Int("EdgeList", mesh->edges.Count);
  for (auto* e = First<MeshEdge>(mesh->edges); e != nullptr; e = Next(e)) {
    w.At(1, 0);
    w.Int("Edge", e->index);
    w.At(1, 1);
    w.Int("BgnVertex", Idx(e->BgnVertex));
    w.Int("EndVertex", Idx(e->EndVertex));
    w.Int("SplineList", MeshEdgeLinkCount(e));
    w.At(1, 2);
    // The links go out in list order, and the reader appends them in turn, so the order of an
    // edge's splines survives.
    for (const MeshESpline* l = e->SplineList; l != nullptr; l = l->next)
      w.Int("Spline", Idx(l->spline));
  }

  w.Empty(), w.Empty(), w.Empty();
  w.At(0, 0);
  w.Int("PatchList", mesh->patches.Count);
  for (auto* p = First<MeshPatch>(mesh->patches); p != nullptr; p = Next(p)) {
    w.At(1, 0);
    w.Int("Patch", p->index);
    w.At(1, 1);
    for (const MeshVertex* v : p->vertex) w.Int("Vertex", Idx(v));
    for (const auto& st : p->st) w.Floats("Point", st[0], st[1]);
    w.Int("ParentPatchFlag", int32_t(p->ParentPatchFlag));
    w.Int("ChildPatchFlag", int32_t(p->ChildPatchFlag));
    // The reader looks for this line when ChildPatchFlag is not 0, and accepts as parent a patch
    // that stands earlier in the list.
    if (p->ParentPatch != nullptr) w.Int("ParentPatch", p->ParentPatch->index);
  }
}

// ---- Reading ----

namespace {

class Reader {
 public:
  explicit Reader(FILE* f) : f_(f) {}

  // Reads lines until one whose first word is the keyword; false at the end of the stream.
  // Its value words are kept for the conversions below.
  bool Find(const char* key) {
    // The words point into buf_, so they hold until the next Find and have to be converted before
    // it.
    words_.clear();
    // Lines that do not match are used up and cannot be searched again. A keyword missing from the
    // file therefore costs everything up to its next occurrence, or the whole rest of the stream.
    while (std::fgets(buf_, sizeof buf_, f_) != nullptr) {
      char* save = nullptr;
      char* word = strtok_r(buf_, " \t", &save);
      // The newline is not a separator, so it stays on the last word: a blank line gives the word
      // "\n", which matches no keyword, and the number conversions stop at a trailing newline.
      if (word == nullptr || std::strcmp(word, key) != 0) continue;
      while ((word = strtok_r(nullptr, " \t", &save)) != nullptr) words_.push_back(word);
      return true;
    }
    return false;
  }

  bool Int(const char* key, int32_t& v) {
    // On failure v keeps what it held, so callers preset it to the value a missing line should
    // mean.
    if (!Find(key) || words_.empty()) return false;
    v = ToInt(words_[0]);
    return true;
  }
  bool Ints(const char* key, int32_t& a, int32_t& b) {
    if (!Find(key)) return false;
    // With a single value on the line, a is already changed when false is returned.
    if (words_.size() > 0) a = ToInt(words_[0]);
    if (words_.size() > 1) b = ToInt(words_[1]);
    return words_.size() >= 2;
  }
  bool Hex(const char* key, uint32_t& v) {
    if (!Find(key) || words_.empty()) return false;
    v = uint32_t(std::strtoul(words_[0], nullptr, 16));
    return true;
  }
  bool Floats(const char* key, float* out, size_t n) {
    if (!Find(key)) return false;
    for (size_t i = 0; i < n && i < words_.size(); ++i) out[i] = ToFloat(words_[i]);
    return words_.size() >= n;
  }

 private:
  static int32_t ToInt(const char* s) {
    // Where long has 64 bits, 3000000000 is cut to INT32_MAX instead of wrapping to a negative
    // number. Text that is no number gives 0.
    long v = std::strtol(s, nullptr, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return int32_t(v);
  }
  // The C form of a float whatever the program's locale; no number gives 0.
  static float ToFloat(const char* s) {
    // std::from_chars takes a minus sign but no leading plus, so the plus is skipped by hand.
    if (*s == '+') ++s;
    double v = 0;
    const char* end = s + std::strlen(s);
    if (std::from_chars(s, end, v).ec != std::errc{}) v = 0;
    return float(v);
  }

  FILE* f_;
  char buf_[512];
  std::vector<char*> words_;
};

// Counts from the file pass this test before they size a table or bound a loop.
bool CountOk(int32_t n) { return n >= 0 && n <= MeshFileMaxCount; }

// The messages of one kind of list.
struct KindText {
  const char* list;
  const char* index;
  const char* created;
};
constexpr KindText kTangentText{"List of tangents does not match number of tangents given.",
                                "Tangent Index read and index created do not match.",
                                "Number of tangents created does not correspond to stored number"};
constexpr KindText kVertexText{"List of vertices does not match number of vertices given.",
                               "Vertex Index read and index created do not match.",
                               "Number of vertices created does not correspond to stored number"};
constexpr KindText kSplineText{"List of splines does not match number of splines given.",
                               "Spline Index read and index created do not match.",
                               "Number of splines created does not correspond to stored number"};
constexpr KindText kEdgeText{"List of edges does not match number of edges given.",
                             "Edge Index read and index created do not match.",
                             "Number of edges created does not correspond to stored number"};
constexpr KindText kPatchText{"List of patches does not match number of patches given.",
                              "Patch Index read and index created do not match.",
                              "Number of patches created does not correspond to stored number"};
constexpr const char* kNoTangent = "Can not find tangent read.";
constexpr const char* kNoVertex = "Can not find vertex read.";
constexpr const char* kNoSpline = "Can not find spline read.";
constexpr const char* kNoPatch = "Can not find patch read.";
constexpr const char* kNoEdge = "Can not find edge read.";
constexpr const char* kBadKeys = "Number of keys out of range.";
constexpr const char* kBadSteps = "Mesh steps out of range.";

class MeshReader {
 public:
  MeshReader(FILE* f, MeshMesh* mesh) : in_(f), mesh_(mesh) {}

  bool Read() {
    int32_t n[5] = {0, 0, 0, 0, 0};  // patches, edges, splines, vertices, tangents
    const char* countKeys[5] = {"NumPatches", "NumEdges", "NumSplines", "NumVertices",
                                "NumTangents"};
    const KindText* kinds[5] = {&kPatchText, &kEdgeText, &kSplineText, &kVertexText,
                                &kTangentText};
    // The keywords stand in the order the writer emits them, and kinds runs parallel to them so
    // that a bad count reports its own list. A count that is not found stays 0; the search has
    // then used up the stream, and the first list fails.
    for (int i = 0; i < 5; ++i) {
      in_.Int(countKeys[i], n[i]);
      if (!CountOk(n[i])) return Fail(kinds[i]->list);
    }
    numPatches_ = n[0], numEdges_ = n[1], numSplines_ = n[2], numVertices_ = n[3],
    numTangents_ = n[4];
    in_.Int("NumGlobalVertexKeys", globalVertexKeys_);
    in_.Int("NumGlobalTangentKeys", globalTangentKeys_);
    if (!CountOk(globalVertexKeys_) || !CountOk(globalTangentKeys_)) return Fail(kBadKeys);
    if (!Settings()) return false;
    if (!Tangents() || !Vertices() || !Splines() || !Edges() || !Patches()) return false;
    // Grids and curve differences are not in the file, so the elements are marked for recomputing
    // once the lists are complete and linked.
    MeshTouchAll(mesh_);
    // The counts are stored last, so the file's values stand whatever creating the elements and
    // inserting their keys did to them.
    mesh_->NumGlobalVertexKeys = globalVertexKeys_;
    mesh_->NumGlobalTangentKeys = globalTangentKeys_;
    return true;
  }

 private:
  bool Fail(const char* message) {
    if (message != nullptr) MeshDiagnostic(message);
    return false;
  }

  bool Settings() {
    int32_t step = 0;
    if (in_.Int("SplineStep", step)) {
      if (step < 1 || step > MeshFileMaxCount) return Fail(kBadSteps);
      MeshSetSplineDrawing(mesh_, step);
    }
    int32_t s = 0, t = 0;
    if (in_.Int("PatchStepS", s) && in_.Int("PatchStepT", t)) {
      // Strips need at least two rows and two columns. The product is formed in 64 bits, because
      // 65536 * 65536 would overflow 32 and could slip under the limit.
      if (s < 2 || t < 2 || int64_t(s) * t > MeshFileMaxCount) return Fail(kBadSteps);
      if (MeshSetPatchDecimation(mesh_, s, t) != 0) return false;
    }
    struct Pair {
      const char* a;
      const char* b;
      int32_t kind;
    };
    auto colours = [&](const Pair& p) {
      uint32_t c = 0, pick = 0;
      // The pair is applied when both colours were found. The calls below follow the writer's
      // order, which puts SplineInteriorColor between the spline and the vertex colours.
      if (in_.Hex(p.a, c) && in_.Hex(p.b, pick)) MeshSetColor(mesh_, p.kind, c, pick);
    };
    colours({"PatchColor", "PatchPickColor", MESH_PATCH});
    colours({"SplineColor", "SplinePickColor", MESH_SPLINE});
    uint32_t interior = 0;
    if (in_.Hex("SplineInteriorColor", interior))
      MeshSetSpecialColor(mesh_, MESH_SPLINE, interior);
    colours({"VertexColor", "VertexPickColor", MESH_VERTEX});
    colours({"TangentColor", "TangentPickColor", MESH_TANGENT});
    float h = 0, w = 0;
    if (in_.Floats("DrawPointHeight", &h, 1) && in_.Floats("DrawPointWidth", &w, 1))
      MeshSetPointDimension(mesh_, w, h);
    return true;
  }

  // The list keyword and its count, checked against the header's.
  bool ListStart(const char* key, int32_t expected, const KindText& text, MeshElementList& list,
                 int32_t& n) {
    if (!in_.Int(key, n)) return false;
    // The count in front of the list must repeat the header's. The list must also still be empty,
    // since IndexOk compares file indices with its running count.
    if (n != expected || !CountOk(n)) return Fail(text.list);
    return list.Count == 0 || Fail(text.list);
  }

  bool IndexOk(MeshElement* e, int32_t read, const MeshElementList& list, const KindText& text) {
    // File indices must run 1, 2, 3 and so on without gaps. The test also catches a duplicate: if
    // the third vertex names the grid position of the first, the find-or-make call returns the
    // existing vertex, Count stays 2, and the 3 read does not match.
    if (e == nullptr || read != list.Count || e->index != read) return Fail(text.index);
    return true;
  }

  bool Keys(MeshKey** list, size_t values) {
    int32_t k = 0;
    if (!in_.Int("KeyList", k)) return true;
    if (!CountOk(k)) return Fail(kBadKeys);
    for (int32_t i = 0; i < k; ++i) {
      int32_t position = 0;
      float value[3] = {0, 0, 0};
      // The unread components stay 0, so a tangent's key, with two values, gets z = 0. An
      // incomplete key is passed over without failing the read.
      if (!in_.Int("Key", position) || !in_.Floats("Point", value, values)) continue;
      if (!MeshKeyInsert(list, value, position)) return false;
    }
    return true;
  }

  template <class T>
  static T* At(const std::vector<T*>& table, int32_t index) {
    // Position 0 of a table holds index 1. Index 0, negative indices and those beyond what has
    // been read so far all give null, so a table can be asked while it is still being filled.
    return index >= 1 && size_t(index) <= table.size() ? table[size_t(index) - 1] : nullptr;
  }

  bool Tangents() {
    int32_t n = 0;
    if (!ListStart("TangentList", numTangents_, kTangentText, mesh_->tangents, n)) return false;
    tangents_.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      int32_t index = 0;
      if (!in_.Int("Tangent", index)) return false;
      // Tangents are made before anything they belong to. Vertices fills in their vertex and
      // opposite, Splines their far vertex and direction.
      MeshTangent* t = MeshMakeTangent(mesh_);
      if (!IndexOk(t, index, mesh_->tangents, kTangentText)) return false;
      tangents_.push_back(t);
      float p[2] = {0, 0};
      if (in_.Floats("Point", p, 2)) t->Point[0] = p[0], t->Point[1] = p[1], t->Point[2] = 0;
      int32_t flag = 0;
      if (in_.Int("AutoTangentFlag", flag)) t->AutoTangentFlag = unsigned(flag) & 1u;
      if (in_.Int("BrokenTangentFlag", flag)) t->BrokenTangentFlag = unsigned(flag) & 1u;
      if (!Keys(&t->KeyList, 2)) return false;
    }
    return mesh_->tangents.Count == n || Fail(kTangentText.created);
  }

  bool Vertices() {
    int32_t n = 0;
    if (!ListStart("VertexList", numVertices_, kVertexText, mesh_->vertices, n)) return false;
    vertices_.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      int32_t index = 0;
      float p[3] = {0, 0, 0};
      if (!in_.Int("Vertex", index) || !in_.Floats("Point", p, 3)) return false;
      MeshVertex* v = nullptr;
      int32_t parametric = 0;
      if (in_.Int("ParametricFlag", parametric)) {
        if (parametric == 0) {
          int32_t gi = 0, gj = 0;
          if (in_.Ints("GridIndex", gi, gj)) v = MeshFindOrMakeGridVertex(mesh_, gi, gj);
        } else {
          float u = 0;
          // The splines come later in the file, so a parametric vertex is made from its parameter
          // alone, with no spline.
          if (in_.Floats("UParameter", &u, 1)) v = MeshFindOrMakeSplineVertex(mesh_, nullptr, u);
        }
      }
      if (!IndexOk(v, index, mesh_->vertices, kVertexText)) return false;
      vertices_.push_back(v);
      // The vertex is placed with the flag clear, as a plain point at the coordinates read,
      // because no spline exists yet for it to lie on. The file's flag is set directly afterwards.
      v->ParametricFlag = 0;
      MeshPlaceVertex(v, p);
      v->ParametricFlag = unsigned(parametric) & 1u;
      const char* slots[4] = {"LeftTangent", "RightTangent", "DownTangent", "UpTangent"};
      for (uint32_t slot = 0; slot < 4; ++slot) {
        int32_t ti = 0;
        // -1 marks an empty slot and is passed over quietly. Another number without a tangent is
        // reported and the slot left empty; the read goes on, and fails later if a spline names
        // that tangent.
        if (!in_.Int(slots[slot], ti) || ti < 0) continue;
        MeshTangent* t = At(tangents_, ti);
        if (t == nullptr) {
          MeshDiagnostic(kNoTangent);
          continue;
        }
        // The order of the names above must match the slot numbers, 0 to 3 for left, right, down
        // and up.
        MeshVertexTangentSlot(v, slot) = t;
        t->Vertex = v;
      }
      // Opposites are not stored in the file. They follow from the slots: left and right, or down
      // and up, become each other's opposite when both are present.
      if (v->LeftTangent != nullptr && v->RightTangent != nullptr)
        v->LeftTangent->opposite = v->RightTangent, v->RightTangent->opposite = v->LeftTangent;
      if (v->DownTangent != nullptr && v->UpTangent != nullptr)
        v->DownTangent->opposite = v->UpTangent, v->UpTangent->opposite = v->DownTangent;
      if (!Keys(&v->KeyList, 3)) return false;
    }
    return mesh_->vertices.Count == n || Fail(kVertexText.created);
  }

  bool Splines() {
    int32_t n = 0;
    if (!ListStart("SplineList", numSplines_, kSplineText, mesh_->splines, n)) return false;
    // Each spline has two entries, left at 2 * i and right at 2 * i + 1, so the spline with index
    // 3 (i = 2) uses 4 and 5. They hold file numbers until the patches and edges exist.
    segmentPatch_.assign(2 * size_t(n), -1);
    segmentEdge_.assign(2 * size_t(n), -1);
    splines_.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      int32_t index = 0, bi = 0, ei = 0, bti = 0, eti = 0;
      if (!in_.Int("Spline", index) || !in_.Int("BgnVertex", bi) || !in_.Int("EndVertex", ei))
        return false;
      MeshVertex* bgn = At(vertices_, bi);
      MeshVertex* end = At(vertices_, ei);
      if (bgn == nullptr || end == nullptr) return Fail(kNoVertex);
      if (!in_.Int("BgnTangent", bti) || !in_.Int("EndTangent", eti)) return false;
      MeshTangent* tb = At(tangents_, bti);
      MeshTangent* te = At(tangents_, eti);
      // Unlike a vertex's tangent slots, both ends of a spline must have their tangent, as the
      // links below write through tb and te.
      if (tb == nullptr || te == nullptr) return Fail(kNoTangent);
      MeshSpline* s = MeshFindOrMakeSpline(mesh_, bgn, end);
      if (!IndexOk(s, index, mesh_->splines, kSplineText)) return false;
      splines_.push_back(s);
      int32_t flag = 0;
      if (!in_.Int("InteriorFlag", flag)) return false;
      s->InteriorFlag = unsigned(flag) & 1u;
      const char* sides[2] = {"LeftSideSegment", "RightSideSegment"};
      for (int side = 0; side < 2; ++side) {
        float range[2] = {0, 0};
        int32_t pi = 0, edi = 0, tag = 0;
        if (!in_.Floats(sides[side], range, 2) || !in_.Int("Patch", pi) ||
            !in_.Int("Edge", edi) || !in_.Int("EdgeTag", tag))
          return false;
        MeshSideSegment& seg = MeshSplineSegment(s, side);
        seg.min = range[0], seg.max = range[1];
        // The tag is cut to two bits, so values from 0 to 3 survive.
        seg.EdgeTag = unsigned(tag) & 3u;
        segmentPatch_[2 * size_t(i) + size_t(side)] = pi;
        segmentEdge_[2 * size_t(i) + size_t(side)] = edi;
      }
      s->BgnTangent = tb, s->EndTangent = te;
      s->BgnVertex = bgn, s->EndVertex = end;
      // Each handle records the vertex at the other end of its spline; MeshFarTangent follows this
      // link when a vertex moves.
      tb->opp_vtx = end, te->opp_vtx = bgn;
      // The direction is not stored but found from the tangent slots. A spline leaving by the
      // right handle and arriving at the left one gets stag 1, one going from up to down gets 0.
      // With other slots, the vertices' spline entries, dtag and stag are left as creation set
      // them.
      if (bgn->RightTangent == tb && end->LeftTangent == te) {
        bgn->spline[PR] = s, end->spline[PL] = s;
        tb->dtag = PR, te->dtag = PL;
        s->stag = 1;
      } else if (bgn->UpTangent == tb && end->DownTangent == te) {
        bgn->spline[PU] = s, end->spline[PD] = s;
        tb->dtag = PU, te->dtag = PD;
        s->stag = 0;
      }
      s->Fnew = 0;
    }
    return mesh_->splines.Count == n || Fail(kSplineText.created);
  }

  bool Edges() {
    int32_t n = 0;
    if (!ListStart("EdgeList", numEdges_, kEdgeText, mesh_->edges, n)) return false;
    edges_.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      int32_t index = 0, bi = 0, ei = 0;
      if (!in_.Int("Edge", index) || !in_.Int("BgnVertex", bi) || !in_.Int("EndVertex", ei))
        return false;
      MeshVertex* bgn = At(vertices_, bi);
      MeshVertex* end = At(vertices_, ei);
      if (bgn == nullptr || end == nullptr) return Fail(kNoVertex);
      MeshEdge* e = MeshFindOrMakeEdge(mesh_, bgn, end);
      if (!IndexOk(e, index, mesh_->edges, kEdgeText)) return false;
      edges_.push_back(e);
      e->BgnVertex = bgn, e->EndVertex = end;
      int32_t k = 0;
      if (!in_.Int("SplineList", k)) return false;
      if (!CountOk(k)) return Fail(kEdgeText.list);
      // New links go behind those the edge already has, and tail then moves along, so the file's
      // order is kept without walking the list for each link.
      MeshESpline** tail = &e->SplineList;
      while (*tail != nullptr) tail = &(*tail)->next;
      for (int32_t j = 0; j < k; ++j) {
        int32_t si = 0;
        if (!in_.Int("Spline", si)) return false;
        MeshSpline* s = At(splines_, si);
        if (s == nullptr) return Fail(kNoSpline);
        MeshESpline* link = MeshMakeEdgeLink();
        if (link == nullptr) return false;
        link->spline = s;
        *tail = link;
        tail = &link->next;
      }
      e->Fnew = 0;
    }
    return mesh_->edges.Count == n || Fail(kEdgeText.created);
  }

  static void Range(MeshSpline* s, float MeshSpline::*field, float value) {
    // A corner may have no spline in the direction asked for, and then there is nothing to set.
    if (s != nullptr) s->*field = value;
  }

  bool Patches() {
    int32_t n = 0;
    if (!ListStart("PatchList", numPatches_, kPatchText, mesh_->patches, n)) return false;
    patches_.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      int32_t index = 0;
      if (!in_.Int("Patch", index)) return false;
      MeshPatch* p = MeshAllocPatch(mesh_);
      if (p == nullptr) return false;
      if (!IndexOk(p, index, mesh_->patches, kPatchText)) return false;
      patches_.push_back(p);
      for (MeshVertex*& corner : p->vertex) {
        int32_t vi = 0;
        if (!in_.Int("Vertex", vi)) return false;
        corner = At(vertices_, vi);
        if (corner == nullptr) return Fail(kNoVertex);
      }
      MeshVertex** w = p->vertex;
      // The corners run round the patch: 0 and 1 on the lower side, 2 and 3 on the upper, with 3
      // above 0. The edges are looked up from left to right and from bottom to top, hence 3 before
      // 2 for the upper one.
      p->edge[VL] = MeshFindEdge(mesh_, w[0], w[3]);
      p->edge[VR] = MeshFindEdge(mesh_, w[1], w[2]);
      p->edge[HD] = MeshFindEdge(mesh_, w[0], w[1]);
      p->edge[HU] = MeshFindEdge(mesh_, w[3], w[2]);
      for (auto& st : p->st) {
        float q[2] = {0, 0};
        if (!in_.Floats("Point", q, 2)) return false;
        st[0] = q[0], st[1] = q[1], st[2] = 0;
      }
      int32_t parent = 0, child = 0;
      if (!in_.Int("ParentPatchFlag", parent) || !in_.Int("ChildPatchFlag", child)) return false;
      p->ParentPatchFlag = unsigned(parent) & 1u;
      p->ChildPatchFlag = unsigned(child) & 1u;
      // The grid and drawing of a patch, and its parent's grid, walk its four sides: corners
      // that no edge joins (in the file's direction) make no patch. A subdivided root patch is
      // drawn from its children and its sides' vertex chains, and may have lost a side's edge
      // to its children's and a neighbour's sub-edges: that side stays empty.
      if (!p->ParentPatchFlag || p->ChildPatchFlag)
        for (MeshEdge* e : p->edge)
          if (e == nullptr) return Fail(kNoEdge);
      if (child != 0) {
        int32_t pi = 0;
        if (!in_.Int("ParentPatch", pi)) return false;
        // Patches read so far are in the table, this one included, so a parent must come before
        // its children, and the test below refuses a patch that names itself.
        p->ParentPatch = At(patches_, pi);
        if (p->ParentPatch == nullptr || p->ParentPatch == p) return Fail(kNoPatch);
      }
      // The map is not in the file; it is derived from the four st corners just read, so it has to
      // come after them.
      MeshInverseMapSetup(p->st[0], p->st[1], p->st[2], p->st[3], p->InverseMap);
      // A spline leaving a corner to the right or upwards takes its gmin there, and one arriving
      // takes its gmax: s for horizontal splines, t for vertical. With corner 0 at (0, 0) and
      // corner 1 at (0.5, 0), a spline joining them gets the range 0 to 0.5. A later patch at the
      // same corner overwrites the value.
      Range(w[0]->spline[PR], &MeshSpline::gmin, p->st[0][0]);
      Range(w[0]->spline[PU], &MeshSpline::gmin, p->st[0][1]);
      Range(w[1]->spline[PL], &MeshSpline::gmax, p->st[1][0]);
      Range(w[1]->spline[PU], &MeshSpline::gmin, p->st[1][1]);
      Range(w[2]->spline[PL], &MeshSpline::gmax, p->st[2][0]);
      Range(w[2]->spline[PD], &MeshSpline::gmax, p->st[2][1]);
      Range(w[3]->spline[PR], &MeshSpline::gmin, p->st[3][0]);
      Range(w[3]->spline[PD], &MeshSpline::gmax, p->st[3][1]);
    }
    if (mesh_->patches.Count != n) return Fail(kPatchText.created);
    for (size_t i = 0; i < splines_.size(); ++i)
      for (int side = 0; side < 2; ++side) {
        MeshSideSegment& seg = MeshSplineSegment(splines_[i], side);
        const int32_t pi = segmentPatch_[2 * i + size_t(side)];
        // This waits until the patch and edge tables are full. A number that neither table knows
        // becomes null, just as -1 does.
        seg.Patch = pi != -1 ? At(patches_, pi) : nullptr;
        seg.Edge = At(edges_, segmentEdge_[2 * i + size_t(side)]);
        // A split takes a patch's sides from the spline sides facing it, by their edges: one
        // facing a parent, whose sides may be empty, must name an edge.
        if (seg.Patch != nullptr && seg.Patch->ParentPatchFlag && seg.Edge == nullptr)
          return Fail(kNoEdge);
      }
    // SideRanges compares the Patch and Edge of the spline sides, so it has to run after the loop
    // above has filled them.
    SideRanges();
    return true;
  }

  // The file holds no ranges: the splines at patch corners took theirs from the corners' st
  // above. A spline end inside a child patch's side (a side split after the patch split) takes
  // its place along the parent's side from the spline's part of that side.
  void SideRanges() {
    std::unordered_set<const MeshVertex*> corners;
    // Corners are collected over the patches of the whole mesh, since an end inside one patch's
    // side may be the corner of its neighbour and then already has its value.
    for (MeshPatch* p : patches_)
      for (MeshVertex* w : p->vertex) corners.insert(w);
    for (MeshPatch* p : patches_) {
      if (!p->ChildPatchFlag) continue;
      for (int32_t side : {VL, VR, HD, HU}) {
        MeshEdge* edge = p->edge[side];
        if (edge == nullptr) continue;
        float a = 0, b = 1;
        // a and b become the part of the parent's side that this side covers. For the upper half,
        // 0.5 to 1, a segment whose min is 0.5 starts at 0.5 + 0.5 * 0.5 = 0.75.
        MeshPatchSideRange(p, side, &a, &b);
        for (MeshESpline* l = edge->SplineList; l != nullptr; l = l->next) {
          MeshSpline* s = l->spline;
          if (s == nullptr) continue;
          for (int32_t facing = 0; facing < 2; ++facing) {
            const MeshSideSegment& seg = MeshSplineSegment(s, facing);
            // A spline can border a patch on either side, and min and max belong to one facing.
            // The facing that names both this patch and this edge is used, and the search stops
            // there.
            if (seg.Patch != p || seg.Edge != edge) continue;
            if (!corners.count(s->BgnVertex)) s->gmin = a + seg.min * (b - a);
            if (!corners.count(s->EndVertex)) s->gmax = a + seg.max * (b - a);
            break;
          }
        }
      }
    }
  }

  Reader in_;
  MeshMesh* mesh_;
  int32_t numPatches_ = 0, numEdges_ = 0, numSplines_ = 0, numVertices_ = 0, numTangents_ = 0;
  int32_t globalVertexKeys_ = 0, globalTangentKeys_ = 0;
  // In each of these tables the element with index k stands at position k - 1. The tables do not
  // own the elements: the mesh does, and it frees them when a read fails.
  std::vector<MeshTangent*> tangents_;
  std::vector<MeshVertex*> vertices_;
  std::vector<MeshSpline*> splines_;
  std::vector<MeshEdge*> edges_;
  std::vector<MeshPatch*> patches_;
  std::vector<int32_t> segmentPatch_, segmentEdge_;
};

}  // namespace

MeshMesh* MeshRetrieveMesh(FILE* stream) {
  // Two readers share the stream one after the other. Neither reads ahead of the line it is on, so
  // the second continues directly after the Mesh line. The number there is required but not used
  // further.
  Reader probe(stream);
  int32_t number = 0;
  if (!probe.Int("Mesh", number)) return nullptr;
  // The mesh is made only once a Mesh line has been found, so a stream without one leaves nothing
  // behind to delete.
  MeshMesh* mesh = MeshCreateMesh();
  if (mesh == nullptr) return nullptr;
  MeshReader reader(stream, mesh);
  // After success the stream stands behind the last line read, so another call searches for the
  // next Mesh line from there.
  if (reader.Read()) return mesh;
  MeshDeleteMesh(&mesh);
  return nullptr;
}
