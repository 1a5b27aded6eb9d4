// Scene nodes of the Action module's scene for the node tests: nodes of any type with layer
// slots that remember what was set (for the types whose kinds draw layers), selection by path
// and counting by type.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include "action/layerDisplay.h"
#include "action/nodes.h"
#include "scene/coSelection.h"
#include "tests/action/action_fixture.h"

class ActionNodesFixture : public ActionFixture {
 protected:
  // The layer slots of layered test nodes, by node.
  struct Slots {
    int32_t count;
    int32_t layers[2];
    void* images[2];  // what the node was handed last
  };
  static inline std::map<const CoNode*, Slots> slots;

  static int32_t GetLayers(CoNode* node, int32_t layers[2], int32_t*) {
    const Slots& s = slots[node];
    layers[0] = s.layers[0], layers[1] = s.layers[1];
    return s.count;
  }
  static void SetLayers(CoNode* node, int32_t first, int32_t count, const int32_t* layers) {
    Slots& s = slots[node];
    for (int32_t i = first; i < first + count && i < 2; ++i) s.layers[i] = layers[i];
  }

  static void SetImages(CoNode* node, int32_t first, int32_t count, void** images, const int32_t*) {
    Slots& s = slots[node];
    for (int32_t i = first; i < first + count && i < 2; ++i) s.images[i] = images[i];
  }

  void SetUp() override {
    ActionFixture::SetUp();
    ActionRegisterNodeKinds();
  }
  void TearDown() override {
    ActionFixture::TearDown();
    slots.clear();
  }

  // A bare node of the type under the root; with slots > 0 it reports that many layer slots.
  static CoNode* Node(int32_t type, const char* name, int32_t count = 0, int32_t a = -1, int32_t b = -1) {
    CoNode* node = CoNodeAllocate(Scene(), name, type, 1);
    if (count > 0) {
      slots[node] = {count, {a, b}, {nullptr, nullptr}};
      node->node3D->getLayers = GetLayers;
      node->node3D->setLayers = SetLayers;
      node->node3D->setImages = SetImages;
    }
    return node;
  }

  // Makes the node current through its path along first parents.
  static void Select(CoNode* node) { CoSelectionAddPath(Scene(), CoSelectionMakePath(node), 0); }

  static int32_t Count(int32_t type) { return CoDatabaseCountNodes(Scene(), type); }

  // The nodes of the type in database order.
  static std::vector<CoNode*> OfType(int32_t type) {
    std::vector<CoNode*> nodes;
    for (int32_t i = 0; i < CoDatabaseGetSize(Scene()); ++i)
      if (CoNodeGetType(CoDatabaseGetNode(Scene(), i)) == type) nodes.push_back(CoDatabaseGetNode(Scene(), i));
    return nodes;
  }

  // The number a generated name ends in, -1 when it does not start with the prefix.
  static int Numbered(const CoNode* node, const std::string& prefix) {
    const std::string name = CoNodeGetName(node) ? CoNodeGetName(node) : "";
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return -1;
    return std::atoi(name.c_str() + prefix.size());
  }
};
