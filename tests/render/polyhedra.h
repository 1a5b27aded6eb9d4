// Small polyhedra and in-memory files for the polyhedron tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/gePHedron.h"

namespace polyhedra {

// Unit cube at the origin: 8 corners (bit 0 x, bit 1 y, bit 2 z), six outward quads.
inline const std::vector<MathVector>& CubeCorners() {
  static const std::vector<MathVector> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                                  {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  return corners;
}
inline const std::vector<std::vector<int32_t>>& CubeFaces() {
  static const std::vector<std::vector<int32_t>> faces = {
      {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  return faces;
}

// A finished polyhedron of the given vertices and index polygons.
inline gePHedron* Build(const std::vector<MathVector>& vertices,
                        const std::vector<std::vector<int32_t>>& polygons) {
  gePHedron* ph = gePHedronBeginNew();
  gePHedronAddVertices(ph, int32_t(vertices.size()), vertices.data());
  for (const auto& p : polygons) gePHedronIndexAddPolygon(ph, int32_t(p.size()), p.data(), nullptr, nullptr, -1, -1);
  gePHedronEndNew(ph);
  return ph;
}

inline gePHedron* Cube() { return Build(CubeCorners(), CubeFaces()); }

inline std::vector<int32_t> VertexIndices(const gePolygon* p) {
  return std::vector<int32_t>(p->vertexIdx, p->vertexIdx + p->nvert);
}
inline std::vector<int32_t> NormalIndices(const gePolygon* p) {
  return std::vector<int32_t>(p->normalIdx, p->normalIdx + p->nvert);
}

// A read stream over a copy of the text; closes on destruction.
class TextFile {
 public:
  explicit TextFile(std::string text) : text_(std::move(text)) {
    // An empty text gets a stream of its own buffer with nothing in it: given no buffer and
    // no size, the C library writes its terminator past the empty block it allocates.
    file_ = text_.empty() ? fmemopen(nullptr, 1, "w+") : fmemopen(text_.data(), text_.size(), "r");
  }
  ~TextFile() { fclose(file_); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  FILE* get() const { return file_; }

 private:
  std::string text_;
  FILE* file_;
};

// What a writer function puts into a stream.
template <typename Write>
std::string Written(Write write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  write(f);
  fclose(f);
  std::string text(buffer, size);
  free(buffer);
  return text;
}

// The polyhedra a model reader makes of a stream or a text, with what it printed.
struct ModelImport {
  using Reader = gePHedron** (*)(FILE*, int32_t*);
  std::vector<gePHedron*> list;
  std::string messages;
  bool null = true;
  int32_t count = -1;

  ModelImport(Reader read, FILE* file) {
    testing::internal::CaptureStderr();
    gePHedron** result = read(file, &count);
    messages = testing::internal::GetCapturedStderr();
    null = result == nullptr;
    for (int32_t i = 0; result && i < count; ++i) list.push_back(result[i]);
    free(result);
  }
  ModelImport(Reader read, const std::string& text) : ModelImport(read, TextFile(text).get()) {}
  ~ModelImport() {
    for (gePHedron* ph : list) gePHedronDispose(ph);
  }
  ModelImport(const ModelImport&) = delete;
  ModelImport& operator=(const ModelImport&) = delete;
  gePHedron* operator[](size_t i) const { return list.at(i); }
};

inline void DisposeList(gePHedron** list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) gePHedronDispose(list[i]);
  free(list);
}

}  // namespace polyhedra
