// A text provider of a test's own for the text strokes: every character of the text gets the
// same glyph (its paths, and its mesh stream when fill meshes are asked for), every call is
// counted, and a hook may look at the drawing state while an outline is made.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "paint/text_stroke.h"
#include "text/gfont/gfpath.h"
#include "text/gfont/textindirect.h"

namespace text_test {

using Path = std::vector<std::pair<float, float>>;

struct FakeText {
  static inline int gets = 0, frees = 0;
  static inline std::vector<int32_t> fills;
  static inline std::vector<float> screenSizes;
  static inline std::vector<std::string> fonts;
  static inline bool fail = false;
  static inline std::vector<Path> glyph;
  static inline std::vector<unsigned char> mesh;
  static inline int32_t meshRecords = 0;
  static inline std::function<void()> onGet;

  static void reset() {
    gets = frees = 0;
    fills.clear(), screenSizes.clear(), fonts.clear();
    fail = false;
    glyph = {{{0, 0}, {10, 0}, {10, 20}, {0, 20}}};
    mesh.clear();
    meshRecords = 0;
    onGet = nullptr;
  }
  static TextSegments* get(const char* text, int32_t, int32_t, int32_t, int32_t fill) {
    ++gets;
    fills.push_back(fill);
    if (onGet) onGet();
    if (fail) return nullptr;
    auto* t = static_cast<TextSegments*>(std::calloc(1, sizeof(TextSegments)));
    const size_t n = std::strlen(text);
    t->entries = static_cast<TextSegment**>(std::calloc(n, sizeof(TextSegment*)));
    t->fill = fill;
    t->bbox[0] = t->bbox[1] = 1e9f, t->bbox[2] = t->bbox[3] = -1e9f;
    for (size_t c = 0; c < n; ++c) {
      auto* e = static_cast<TextSegment*>(std::calloc(1, sizeof(TextSegment)));
      t->entries[t->count++] = e;
      GfPath* last = nullptr;
      for (const Path& p : glyph) {
        GfVertex* first = nullptr;
        GfVertex* prev = nullptr;
        for (auto [x, y] : p) {
          GfVertex* v = AllocVertex(x, y);
          (prev ? prev->next : first) = v;
          prev = v;
          t->bbox[0] = std::min(t->bbox[0], x), t->bbox[1] = std::min(t->bbox[1], y);
          t->bbox[2] = std::max(t->bbox[2], x), t->bbox[3] = std::max(t->bbox[3], y);
        }
        last = AllocPath(last, first);
        if (!e->paths) e->paths = last;
      }
      if (fill && !mesh.empty()) {
        e->mesh = static_cast<unsigned char*>(std::malloc(mesh.size()));
        std::memcpy(e->mesh, mesh.data(), mesh.size());
        e->meshRecords = meshRecords;
      }
    }
    return t;
  }
  static void free(TextSegments* t) {
    ++frees;
    TextIndirectFreeSegments(t);
  }
  static float screen(float size) {
    screenSizes.push_back(size);
    return 0;
  }
  static void load(const char* name) { fonts.push_back(name); }
};

// The fake in place of the text module for a scope.
struct FakeTextScope {
  PaintTextProvider saved = paintTextProvider;
  FakeTextScope() {
    FakeText::reset();
    paintTextProvider = {FakeText::get, FakeText::free, FakeText::screen, FakeText::load};
  }
  ~FakeTextScope() {
    paintTextProvider = saved;
    FakeText::reset();
  }
  FakeTextScope(const FakeTextScope&) = delete;
  FakeTextScope& operator=(const FakeTextScope&) = delete;
};

}  // namespace text_test
