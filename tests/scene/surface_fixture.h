// What the surface tests share: a database, the surface state set up for a 720 x 486 frame with
// full-resolution grids of the test's own, and surfaces made by type.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "channels/vector.h"
#include "scene/coDatabase.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"

class SurfaceTest : public testing::Test {
 protected:
  static constexpr int32_t W = 720, H = 486;

  void SetUp() override {
    CoDatabaseInit();
    vertices.assign(size_t(W) * H * 3, 0.0f);
    normals.assign(vertices.size(), 0.0f);
    CoSurfaceInitialize(W, H, Grid(vertices), Grid(normals));
    db = CoDatabaseAllocate();
    ASSERT_NE(db, nullptr);
  }
  void TearDown() override {
    CoDatabaseDispose(&db);
    CoSurfaceInitialize(W, H, nullptr, nullptr);
  }

  static float (*Grid(std::vector<float>& v))[3] {
    return reinterpret_cast<float(*)[3]>(v.data());
  }

  CoSurface* Make(int32_t type, const char* name = "image1") {
    node = CoSurfaceAllocate(db, name);
    EXPECT_NE(node, nullptr);
    CoSurface* s = CoSurfaceGet(node);
    CoSurfaceSetType(s, type);
    return s;
  }

  static bool AnyDirty(const CoSurface* s) {
    return s->quickVerticesDirty || s->quickNormalsDirty || s->verticesDirty || s->normalsDirty;
  }
  static bool AllDirty(const CoSurface* s) {
    return s->quickVerticesDirty && s->quickNormalsDirty && s->verticesDirty && s->normalsDirty;
  }
  static void Clean(CoSurface* s) {
    s->quickVerticesDirty = s->quickNormalsDirty = s->verticesDirty = s->normalsDirty = 0;
  }

  // The text a function writes into a temporary file.
  template <class F>
  static std::string Written(F write) {
    FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    write(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
    std::fclose(f);
    return text;
  }
  // A temporary file holding the text, positioned at its start; the caller closes it.
  static FILE* Holding(const std::string& text) {
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
  }

  std::vector<float> vertices, normals;
  CoDatabase* db = nullptr;
  CoNode* node = nullptr;
};
