// Picking the scene: selected nodes first, hidden nodes skipped, the path from the root to the
// hit, and what a pick does to the selection with and without the keep flag; and collecting
// the layers of the visible nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/coDraw.h"
#include "scene/coIntList.h"
#include "tests/scene/draw_fixture.h"

namespace {

class PickTest : public drawfix::DrawTest {
 protected:
  // root ─┬─ a (hits) ── ac (hits)
  //       ├─ g (moved 4 along X) ── b (hits)
  //       └─ c
  void SetUp() override {
    DrawTest::SetUp();
    a_ = add("a");
    ac_ = add("ac", a_);
    g_ = add("g", nullptr, 0, CO_NODE_GROUP);
    b_ = add("b", g_);
    c_ = add("c");
    drawfix::Translation(drawfix::doubleOf(g_)->matrix, 4, 0, 0);
    for (CoNode* n : {a_, ac_, b_}) drawfix::doubleOf(n)->hit = 1;
  }
  // The selection's paths as node names joined by "/", and the current node.
  std::string selection() const {
    std::string out;
    for (int32_t i = 0; i < CoSelectionGetNum(db_); ++i) {
      const CoSelectionPath* p = CoSelectionGetPath(db_, i);
      if (!out.empty()) out += " ";
      for (int32_t k = 0; k < CoSelectionGetPathSize(p); ++k)
        out += (k ? "/" : "") + std::string(CoNodeGetName(CoSelectionGetNodeFromPath(p, k)));
    }
    const CoNode* current = CoSelectionGetCurrentNode(db_);
    return out + " current " + (current ? CoNodeGetName(current) : "none");
  }
  std::vector<std::string> picked() const {
    std::vector<std::string> out;
    for (const auto& v : visits_) out.push_back(v.node);
    return out;
  }
  CoNode *a_, *ac_, *g_, *b_, *c_;
};

TEST_F(PickTest, SelectedNodesWinOverEarlierOnesAndThePathLeadsFromTheRoot) {
  EXPECT_EQ(CoDrawPickAll(db_, 1, 0, 0, 1), a_);
  EXPECT_EQ(picked(), (std::vector<std::string>{"a"})) << "a hit's children are not tried";
  EXPECT_EQ(visits_[0].a, 1) << "the pick argument goes to the node";
  EXPECT_EQ(selection(), "a current a");
  EXPECT_TRUE(CoNodeCompareFlag(a_, SELECTED | CURRENT) == (SELECTED | CURRENT));

  CoSelectionAddNodePaths(b_, 0);
  visits_.clear();
  EXPECT_EQ(CoDrawPickAll(db_, 1, 0, 0, 1), b_);
  EXPECT_EQ(picked(), (std::vector<std::string>{"b"})) << "only selected nodes are tried first";
  EXPECT_NEAR(visits_[0].matrix[3][0], 4, 1e-6) << "b is picked under g's matrix";
  EXPECT_EQ(selection(), "g/b current b");

  // A selection whose nodes miss falls back to the others.
  CoSelectionAddNodePaths(c_, 0);
  visits_.clear();
  EXPECT_EQ(CoDrawPickAll(db_, 0, 0, 0, 1), a_);
  EXPECT_EQ(picked(), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(selection(), "c current c") << "without a path the selection stays";
}

TEST_F(PickTest, HiddenNodesAreSkippedButTheirChildrenAreNot) {
  CoNodeFlag(a_, HIDDEN);
  EXPECT_EQ(CoDrawPickAll(db_, 1, 0, 0, 1), ac_);
  EXPECT_EQ(picked(), (std::vector<std::string>{"ac"}));
  EXPECT_EQ(visits_[0].stack, (std::vector<std::string>{"scene", "a", "ac"}));
  EXPECT_EQ(selection(), "a/ac current ac");
  CoNodeFlag(ac_, HIDDEN);
  EXPECT_EQ(CoDrawPickAll(db_, 1, 0, 0, 1), b_);
  EXPECT_EQ(selection(), "g/b current b");
}

TEST_F(PickTest, KeepLeavesTheSelectionWhenItsCurrentNodeIsPicked) {
  CoSelectionAddNodePaths(a_, 0);
  CoSelectionAddNodePaths(b_, 1);  // a second path, b current
  ASSERT_EQ(selection(), "a g/b current b");
  drawfix::doubleOf(a_)->hit = 0;
  EXPECT_EQ(CoDrawPickAll(db_, 1, 1, 0, 1), b_);
  EXPECT_EQ(selection(), "a g/b current b");
  // Another selected node picked with keep goes to the selection as any pick does.
  drawfix::doubleOf(a_)->hit = 1;
  EXPECT_EQ(CoDrawPickAll(db_, 1, 1, 0, 1), a_);
  EXPECT_EQ(selection(), "a current a");
}

TEST_F(PickTest, AMissClearsTheSelectionUnlessKept) {
  for (CoNode* n : {a_, ac_, b_}) drawfix::doubleOf(n)->hit = 0;
  CoSelectionAddNodePaths(b_, 0);
  EXPECT_EQ(CoDrawPickAll(db_, 1, 1, 0, 1), nullptr);
  EXPECT_EQ(selection(), "g/b current b");
  EXPECT_EQ(CoDrawPickAll(db_, 0, 0, 0, 1), nullptr);
  EXPECT_EQ(selection(), "g/b current b");
  EXPECT_EQ(CoDrawPickAll(db_, 1, 0, 0, 1), nullptr);
  EXPECT_EQ(selection(), " current none");
}

TEST_F(PickTest, VisibleLayersAreCollectedOnceEach) {
  struct Layers {
    CoNode* node;
    int32_t first, second, count, visible;
  };
  // Two surfaces using (0, 1) and (1, 2); one not visible; one with a negative layer; a
  // hidden node whose child still counts.
  CoNode* hidden = add("hidden", nullptr, HIDDEN);
  CoNode* child = add("child", hidden);
  for (const Layers& l : {Layers{a_, 0, 1, 2, 1}, Layers{b_, 1, 2, 2, 1}, Layers{c_, 7, 8, 2, 0},
                          Layers{ac_, -1, 5, 2, 1}, Layers{hidden, 9, 9, 1, 1},
                          Layers{child, 3, -1, 1, 1}}) {
    drawfix::Double* d = drawfix::doubleOf(l.node);
    d->layers[0] = l.first;
    d->layers[1] = l.second;
    d->layerCount = l.count;
    d->layersVisible = l.visible;
  }
  CoIntList* list = CoIntListAllocate(5);
  for (int32_t v : {40, 41, 42, 43, 44, 45}) CoIntListAdd(list, v);
  CoDrawGetVisibleLayersAll(db_, list);
  std::vector<int32_t> got;
  for (int32_t i = 0; i < CoIntListGetSize(list); ++i) got.push_back(CoIntListGet(list, i));
  EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 5, 2, 3}));
  CoDrawGetVisibleLayersNode(b_, list);
  EXPECT_EQ(CoIntListGetSize(list), 2);
  CoDrawGetVisibleLayersAll(nullptr, list);
  EXPECT_EQ(CoIntListGetSize(list), 2) << "nothing for a null database";
  CoIntListDispose(&list);
}

}  // namespace
