// A small scene for the node, database and selection tests: a database and nodes made by
// name, with the graph read back as names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/coDatabase.h"
#include "scene/coNode.h"
#include "scene/coSelection.h"

class SceneTest : public testing::Test {
 protected:
  void SetUp() override {
    CoDatabaseInit();
    db = CoDatabaseAllocate();
    ASSERT_NE(db, nullptr);
    root = CoDatabaseGetRoot(db);
  }
  void TearDown() override { CoDatabaseDispose(&db); }

  CoNode* Make(const char* name, int32_t with3D = 0) {
    return CoNodeAllocate(db, name, CO_NODE_AXIS, with3D);
  }
  // The names of a node's children, or of its parents.
  static std::string Children(const CoNode* node) {
    std::string s;
    for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i)
      s += std::string(s.empty() ? "" : " ") + CoNodeGetName(CoNodeGetChild(node, i));
    return s;
  }
  static std::string Parents(const CoNode* node) {
    std::string s;
    for (int32_t i = 0; i < CoNodeGetNumParents(node); ++i)
      s += std::string(s.empty() ? "" : " ") + CoNodeGetName(CoNodeGetParent(node, i));
    return s;
  }
  // Names of the nodes carrying any of the bits, in database order.
  std::string Flagged(int32_t mask) const {
    std::string s;
    for (int32_t i = 0; i < CoDatabaseGetSize(db); ++i) {
      const CoNode* n = CoDatabaseGetNode(db, i);
      if (CoNodeCompareFlag(n, mask)) s += std::string(s.empty() ? "" : " ") + CoNodeGetName(n);
    }
    return s;
  }
  // The names of the database's nodes in database order.
  std::string Nodes() const {
    std::string s;
    for (int32_t i = 0; i < CoDatabaseGetSize(db); ++i)
      s += std::string(s.empty() ? "" : " ") + CoNodeGetName(CoDatabaseGetNode(db, i));
    return s;
  }

  CoDatabase* db = nullptr;
  CoNode* root = nullptr;
};
