// The channel tree: records, links, copies, names, display state and callbacks.
#include "channels/channel.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "channels/channel_internal.h"

using chinternal::ForEachLeaf;
using chinternal::ForEachNode;

namespace {

// Null becomes an empty string. The copy comes from malloc because names are released with free.
char* CopyName(const char* name) {
  if (!name) name = "";
  size_t n = std::strlen(name);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, name, n + 1);
  return copy;
}

// Releases the node alone; its links are not followed, so the caller must already have dealt with
// children, brothers and father.
void FreeNode(ChannelStruct* node) {
  std::free(node->name);
  std::free(node->keys);
  delete node;
}

// Frees every descendant of the node, deepest first, without recursion.
void FreeDescendants(ChannelStruct* node) {
  std::vector<ChannelStruct*> stack;
  for (ChannelStruct* c = node->child; c; c = c->brother) stack.push_back(c);
  // The whole subtree is listed before anything is freed, because the walk reads the child and
  // brother links of the nodes. Once the list is complete no link is read again, so a node may go
  // before its own children.
  std::vector<ChannelStruct*> order;
  while (!stack.empty()) {
    ChannelStruct* n = stack.back();
    stack.pop_back();
    order.push_back(n);
    for (ChannelStruct* c = n->child; c; c = c->brother) stack.push_back(c);
  }
  for (ChannelStruct* n : order) FreeNode(n);
  node->child = nullptr;
}

void CopyContents(ChannelStruct* source, ChannelStruct* destination, bool withCallbacks) {
  // Clearing must come first, since it zeroes the min and max copied below. It also empties every
  // descendant of the destination, so the source has to lie outside the destination's subtree.
  // Name, serial, links, selection, hidden state and the private callback are not copied.
  ChClear(destination);
  destination->collapsed = source->collapsed;
  destination->value = source->value;
  destination->defaultValue = source->defaultValue;
  destination->min = source->min;
  destination->max = source->max;
  destination->flags = source->flags;
  destination->interpType = source->interpType;
  destination->extrapType = source->extrapType;
  for (int i = 0; i < 3; ++i) {
    destination->drawColour[i] = source->drawColour[i];
    destination->selectedColour[i] = source->selectedColour[i];
  }
  destination->valueClipping = source->valueClipping;
  destination->valueMin = source->valueMin;
  destination->valueMax = source->valueMax;
  destination->frameClipping = source->frameClipping;
  destination->frameMin = source->frameMin;
  destination->frameMax = source->frameMax;
  destination->easeInOut = source->easeInOut;
  ChCopyKeys(source, destination, 0);
  // Sets every change bit, as the keys and all the settings may differ from before.
  destination->changed = ~0;
  destination->dirty = 1;
  if (withCallbacks) {
    destination->updateCallback = source->updateCallback;
    destination->clientData = source->clientData;
  }
}

// Pairs children by position, not by name, and stops at the shorter list. With three source
// children and two destination children the third is ignored; surplus destination children stay
// but have lost their keys, because clearing their father emptied them.
void CopyInnars(ChannelStruct* source, ChannelStruct* destination, bool withCallbacks) {
  if (!source || !destination) return;
  CopyContents(source, destination, withCallbacks);
  ChannelStruct* s = source->child;
  ChannelStruct* d = destination->child;
  for (; s && d; s = s->brother, d = d->brother) CopyInnars(s, d, withCallbacks);
}

ChannelStruct* CopyTree(ChannelStruct* source) {
  ChannelStruct* copy = ChAllocate(source->name);
  if (!copy) return nullptr;
  CopyContents(source, copy, true);
  for (ChannelStruct* c = source->child; c; c = c->brother) {
    ChannelStruct* childCopy = CopyTree(c);
    // A failed allocation ends this list of children, and the tree built so far is still returned.
    if (!childCopy) break;
    // ChSetFather appends, so the copies keep the order of the originals.
    ChSetFather(childCopy, copy);
  }
  return copy;
}

// The full name of channel relative to root, unbounded.
std::string FullName(ChannelStruct* channel, ChannelStruct* root) {
  // Names are gathered from the channel upwards and then joined backwards. For root/a/b, passing
  // root gives "a/b"; passing null gives "root/a/b", since the climb then ends only at the top.
  std::vector<const char*> parts;
  parts.push_back(channel->name);
  for (ChannelStruct* up = channel->father; up && up != root; up = up->father) {
    parts.push_back(up->name);
  }
  std::string name;
  for (size_t i = parts.size(); i-- > 0;) {
    name += parts[i] ? parts[i] : "";
    // Index 0 is the channel itself, the last name written, so no slash follows it.
    if (i) name += '/';
  }
  return name;
}

// Prints a node before its children. The null root makes the full name start at the topmost
// ancestor, cut to the buffer's size if it is longer.
void DumpNode(ChannelStruct* channel) {
  char full[ChFullNameSize];
  ChGetFullName(channel, nullptr, full);
  std::printf("\n");
  std::printf("Name: %s\n", channel->name);
  std::printf("Full name: %s\n", full);
  if (channel->father) std::printf(" Father: %s\n", channel->father->name);
  std::printf(" Value: %g\n", static_cast<double>(channel->value));
  std::printf(" Min: %g\n", static_cast<double>(channel->min));
  std::printf(" Max: %g\n", static_cast<double>(channel->max));
  std::printf(" Size: %d\n", channel->size);
  for (ChannelStruct* c = channel->child; c; c = c->brother) DumpNode(c);
}

}  // namespace

ChannelStruct* ChAllocate(const char* name) {
  // A node made where a freed one was has the old address but never the old serial.
  static std::atomic<uint64_t> lastSerial{0};
  ChannelStruct* channel = new (std::nothrow) ChannelStruct;
  if (!channel) return nullptr;
  channel->name = CopyName(name);
  if (!channel->name) {
    delete channel;
    return nullptr;
  }
  // fetch_add returns the previous count, so the first node gets 1 and no node gets 0. Relaxed
  // order is enough because the number only has to be unique, not to order other memory accesses.
  channel->serial = lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  return channel;
}

void ChDispose(ChannelStruct** channel) {
  if (!channel || !*channel) return;
  ChannelStruct* node = *channel;
  FreeDescendants(node);
  // The father's list must drop the node before it is freed, or it would keep a dangling link.
  ChCutChildFromParent(node);
  FreeNode(node);
  *channel = nullptr;
}

// Adds the channel at the end of the father's list, so children keep the order they were added in;
// the pairing in CopyInnars depends on that order. The previous father's list is not touched here,
// which is the work of ChCutChildFromParent. A null father just clears the upward link.
void ChSetFather(ChannelStruct* channel, ChannelStruct* father) {
  if (!channel) return;
  channel->father = father;
  if (!father) return;
  if (!father->child) {
    father->child = channel;
    return;
  }
  ChannelStruct* last = father->child;
  while (last->brother) last = last->brother;
  last->brother = channel;
}

void ChCutChildFromParent(ChannelStruct* channel) {
  if (!channel) return;
  ChannelStruct* father = channel->father;
  if (father) {
    // A first child is held by the father, any other by the brother before it, so the two cases
    // repair different links.
    if (father->child == channel) {
      father->child = channel->brother;
    } else {
      for (ChannelStruct* c = father->child; c; c = c->brother) {
        if (c->brother == channel) {
          c->brother = channel->brother;
          break;
        }
      }
    }
  }
  channel->father = nullptr;
}

// Turns each child into a root without brothers. Nothing is freed, so the caller needs its own
// pointers to the children, which can no longer be reached from here.
void ChCutLink(ChannelStruct* channel) {
  if (!channel) return;
  ChannelStruct* c = channel->child;
  while (c) {
    // The next child is read before the link to it is cleared.
    ChannelStruct* next = c->brother;
    c->father = nullptr;
    c->brother = nullptr;
    c = next;
  }
  channel->child = nullptr;
}

ChannelStruct* ChGetFather(ChannelStruct* channel) { return channel ? channel->father : nullptr; }
ChannelStruct* ChGetBrother(ChannelStruct* channel) { return channel ? channel->brother : nullptr; }
ChannelStruct* ChGetChild(ChannelStruct* channel) { return channel ? channel->child : nullptr; }

// Steps through a subtree in preorder, a node before its children, without a stack. The caller
// starts at the root with depth 0 and passes the same counter each time. For root(a(b), c) the
// steps are a at depth 1, b at 2, c at 1, then null. The counter is not brought back to 0 at the
// end.
ChannelStruct* ChGetNext(ChannelStruct* root, ChannelStruct* current, int32_t* depth) {
  int32_t scratch = 0;
  if (!depth) depth = &scratch;
  if (!current) return nullptr;
  if (current->child) {
    ++*depth;
    return current->child;
  }
  // Tested before the brother link, so a walk from a node inside a larger tree never strays to
  // that node's own brothers.
  if (current == root) return nullptr;
  if (current->brother) return current->brother;
  for (ChannelStruct* up = current->father; up && up != root; up = up->father) {
    // Each level climbed lowers the depth by one: from b the climb reaches a, and a's brother c is
    // returned at depth 1.
    --*depth;
    if (up->brother) return up->brother;
  }
  return nullptr;
}

int32_t ChIsGroup(const ChannelStruct* channel) { return channel && channel->child ? 1 : 0; }

// Adds up the sizes of the leaves only; keys held by a group node itself are not counted.
int32_t ChGetSize(ChannelStruct* channel) {
  int32_t total = 0;
  ForEachLeaf(channel, [&](ChannelStruct* leaf) { total += leaf->size; });
  return total;
}

int32_t ChGetLeafNumber(ChannelStruct* channel) {
  // A channel without children counts as 0 leaves, not as 1.
  if (!ChIsGroup(channel)) return 0;
  int32_t leaves = 0;
  ForEachLeaf(channel, [&](ChannelStruct*) { ++leaves; });
  return leaves;
}

// The copy is a separate tree with no father, owned by the caller and released with ChDispose.
// Update callbacks and their client data come along.
ChannelStruct* ChCopy(ChannelStruct* channel) { return channel ? CopyTree(channel) : nullptr; }

void ChCopyInnars(ChannelStruct* source, ChannelStruct* destination) {
  CopyInnars(source, destination, true);
}

// The destination nodes keep their own update callbacks and client data.
void ChCopyInnarsNoCB(ChannelStruct* source, ChannelStruct* destination) {
  CopyInnars(source, destination, false);
}

// The fields of CopyContents, traded instead of copied.
void ChExchangeContents(ChannelStruct* first, ChannelStruct* second) {
  // Works on the two nodes only, not on their children. Names, serials, links, selection and
  // callbacks stay where they are. The key arrays change owner by pointer, so nothing is allocated
  // and the exchange cannot fail halfway.
  if (!first || !second || first == second) return;
  std::swap(first->collapsed, second->collapsed);
  std::swap(first->value, second->value);
  std::swap(first->defaultValue, second->defaultValue);
  std::swap(first->min, second->min);
  std::swap(first->max, second->max);
  std::swap(first->flags, second->flags);
  std::swap(first->interpType, second->interpType);
  std::swap(first->extrapType, second->extrapType);
  std::swap(first->drawColour, second->drawColour);
  std::swap(first->selectedColour, second->selectedColour);
  std::swap(first->valueClipping, second->valueClipping);
  std::swap(first->valueMin, second->valueMin);
  std::swap(first->valueMax, second->valueMax);
  std::swap(first->frameClipping, second->frameClipping);
  std::swap(first->frameMin, second->frameMin);
  std::swap(first->frameMax, second->frameMax);
  std::swap(first->easeInOut, second->easeInOut);
  // The array and its size have to move together, or a node would read past its keys.
  std::swap(first->keys, second->keys);
  std::swap(first->size, second->size);
  for (ChannelStruct* node : {first, second}) {
    // The old index referred to the array that now belongs to the other node.
    node->lastModifiedKey = -1;
    node->changed = ~0;
    node->dirty = 1;
  }
}

// Acts on the whole subtree. Value, default, colours, flags and interpolation are kept; an index
// of -1 means that no key was modified last.
void ChClear(ChannelStruct* channel) {
  ForEachNode(channel, [](ChannelStruct* node) {
    chinternal::FreeKeys(node);
    node->dirty = 1;
    node->min = 0;
    node->max = 0;
    node->lastModifiedKey = -1;
  });
}

void ChReset(ChannelStruct* channel) {
  if (!channel) return;
  ChClear(channel);
  ChResetToDefault(channel);
  ChSetInterpType(channel, ChInterpHermite);
  ChSetExtrapType(channel, ChExtrapConstant);
}

void ChSetName(ChannelStruct* channel, const char* name) {
  if (!channel) return;
  // The copy is made before the old name is freed, so the new name may point into the old one, and
  // a failed allocation leaves the channel with its old name.
  char* copy = CopyName(name);
  if (!copy) return;
  std::free(channel->name);
  channel->name = copy;
}

// The string still belongs to the channel and is gone after ChSetName or ChDispose.
char* ChGetName(ChannelStruct* channel) { return channel ? channel->name : nullptr; }

// The root is compared too. Among equal names the first in preorder wins, so a node is found
// before its descendants.
ChannelStruct* ChGetByName(ChannelStruct* root, const char* name) {
  if (!root || !name) return nullptr;
  int32_t depth = 0;
  for (ChannelStruct* node = root; node; node = ChGetNext(root, node, &depth)) {
    if (node->name && std::strcmp(node->name, name) == 0) return node;
  }
  return nullptr;
}

// The buffer must hold ChFullNameSize bytes. A longer name is cut to leave room for the
// terminator, and a null channel gives an empty string.
void ChGetFullName(ChannelStruct* channel, ChannelStruct* root, char* buffer) {
  if (!buffer) return;
  buffer[0] = '\0';
  if (!channel) return;
  std::string name = FullName(channel, root);
  size_t n = name.size() < ChFullNameSize - 1 ? name.size() : ChFullNameSize - 1;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
}

// Accepts the root's bare name, or a path below the root that does not begin with the root's name.
// The first match in preorder is returned.
ChannelStruct* ChGetFromFullName(ChannelStruct* root, const char* fullName) {
  if (!root || !fullName || !fullName[0]) return nullptr;
  if (root->name && std::strcmp(root->name, fullName) == 0) return root;
  // The path of each node is built as the walk goes: prefix[d] is the length of the path of
  // the last node seen at depth d, so names are compared whole, however long or deep.
  std::string path;
  std::vector<size_t> prefix(1, 0);
  int32_t depth = 0;
  for (ChannelStruct* node = ChGetNext(root, root, &depth); node;
       node = ChGetNext(root, node, &depth)) {
    size_t d = static_cast<size_t>(depth);
    // Guards the prefix[d - 1] lookup below, whose index would wrap around at depth 0.
    if (d == 0) break;
    // Cuts the path back to the father's and then adds this node's name. For root(a(b), c): a
    // gives "a" and stores length 1 for depth 1; b keeps that one character and becomes "a/b"; c
    // restarts from empty and becomes "c".
    path.resize(d == 1 ? 0 : prefix[d - 1]);
    if (d > 1) path += '/';
    path += node->name ? node->name : "";
    if (prefix.size() <= d) prefix.resize(d + 1);
    prefix[d] = path.size();
    if (path == fullName) return node;
  }
  return nullptr;
}

void ChSetSelected(ChannelStruct* channel, int32_t on) {
  ForEachNode(channel, [&](ChannelStruct* node) { node->selected = on; });
}

// Each node flips by itself, so a mixed selection is inverted, not made uniform.
void ChToggleSelected(ChannelStruct* channel) {
  ForEachNode(channel, [](ChannelStruct* node) { node->selected = !node->selected; });
}

int32_t ChGetSelected(ChannelStruct* channel) { return channel ? channel->selected : 0; }

// Only groups take the state; for a channel without children the call does nothing.
void ChSetCollapsed(ChannelStruct* channel, int32_t on) {
  if (ChIsGroup(channel)) channel->collapsed = on;
}

void ChSetCollapsedRec(ChannelStruct* channel, int32_t on) {
  ForEachNode(channel, [&](ChannelStruct* node) { ChSetCollapsed(node, on); });
}

void ChToggleCollapsed(ChannelStruct* channel) {
  if (ChIsGroup(channel)) channel->collapsed = !channel->collapsed;
}

int32_t ChGetCollapsed(ChannelStruct* channel) {
  return ChIsGroup(channel) ? channel->collapsed : 0;
}

// Looks at the ancestors only: a collapsed group answers 0 for itself while everything below it
// answers 1.
int32_t ChIsCollapsed(ChannelStruct* channel) {
  if (!channel) return 0;
  for (ChannelStruct* up = channel->father; up; up = up->father) {
    if (up->collapsed) return 1;
  }
  return 0;
}

void ChSetHidden(ChannelStruct* channel, int32_t on) {
  if (channel) channel->hidden = on;
}

void ChToggleHidden(ChannelStruct* channel) {
  if (channel) channel->hidden = !channel->hidden;
}

int32_t ChGetHidden(ChannelStruct* channel) { return channel ? channel->hidden : 0; }

// Unlike ChIsCollapsed, the climb starts at the channel itself, so its own flag counts as well as
// those of its ancestors. ChGetHidden reports just the channel's own flag.
int32_t ChIsHidden(ChannelStruct* channel) {
  for (ChannelStruct* up = channel; up; up = up->father) {
    if (up->hidden) return 1;
  }
  return 0;
}

void ChSetColour(ChannelStruct* channel, int red, int green, int blue) {
  if (!channel) return;
  // Components are narrowed to 16 bits without a range check.
  channel->drawColour[0] = static_cast<int16_t>(red);
  channel->drawColour[1] = static_cast<int16_t>(green);
  channel->drawColour[2] = static_cast<int16_t>(blue);
}

void ChGetColour(ChannelStruct* channel, int16_t* red, int16_t* green, int16_t* blue) {
  if (!channel) return;
  // Null may be passed for a component that is not wanted.
  if (red) *red = channel->drawColour[0];
  if (green) *green = channel->drawColour[1];
  if (blue) *blue = channel->drawColour[2];
}

void ChSetSelectedColour(ChannelStruct* channel, int red, int green, int blue) {
  if (!channel) return;
  channel->selectedColour[0] = static_cast<int16_t>(red);
  channel->selectedColour[1] = static_cast<int16_t>(green);
  channel->selectedColour[2] = static_cast<int16_t>(blue);
}

void ChGetSelectedColour(ChannelStruct* channel, int16_t* red, int16_t* green, int16_t* blue) {
  if (!channel) return;
  if (red) *red = channel->selectedColour[0];
  if (green) *green = channel->selectedColour[1];
  if (blue) *blue = channel->selectedColour[2];
}

void ChSetFlags(ChannelStruct* channel, int32_t setBits, int32_t clearBits) {
  ForEachNode(channel, [&](ChannelStruct* node) {
    // Clearing comes after setting, so a bit in both masks ends up clear: flags 1 with set 6 and
    // clear 4 give 7, then 3.
    node->flags = (node->flags | setBits) & ~clearBits;
  });
}

void ChSetUpdateCallback(ChannelStruct* channel, ChUpdateCallback callback, void* data) {
  if (!channel) return;
  channel->updateCallback = callback;
  channel->clientData = data;
}

// Every node of the subtree shares the one data pointer, which is stored and not copied.
void ChSetUpdateCallbackRec(ChannelStruct* channel, ChUpdateCallback callback, void* data) {
  ForEachNode(channel, [&](ChannelStruct* node) { ChSetUpdateCallback(node, callback, data); });
}

void ChSetClientData(ChannelStruct* channel, void* data) {
  if (channel) channel->clientData = data;
}

void* ChGetClientData(ChannelStruct* channel) { return channel ? channel->clientData : nullptr; }

void ChCallUpdateCallback(ChannelStruct* channel, float frame) {
  ForEachNode(channel, [&](ChannelStruct* node) {
    // A callback takes the place of the standard update, so it must call ChUpdateMotion itself if
    // it still wants the motion applied. A group without a callback does nothing of its own.
    if (node->updateCallback) {
      node->updateCallback(node, frame);
    } else if (!node->child) {
      ChUpdateMotion(node, frame);
    }
  });
}

// Kept apart from the update callback: it has its own data pointer, and copying or exchanging
// channels does not carry it over.
void ChSetPrivateCallback(ChannelStruct* channel, ChPrivateCallback callback, void* data) {
  if (!channel) return;
  channel->privateCallback = callback;
  channel->privateData = data;
}

void ChSetPrivateData(ChannelStruct* channel, void* data) {
  if (channel) channel->privateData = data;
}

void* ChGetPrivateData(ChannelStruct* channel) { return channel ? channel->privateData : nullptr; }

// Reason, key index and frame reach every callback in the subtree unchanged, so the index may not
// refer to a key of the node that receives it.
void ChCallPrivateCallback(ChannelStruct* channel, int32_t reason, int32_t keyIndex, float frame) {
  ForEachNode(channel, [&](ChannelStruct* node) {
    if (node->privateCallback) node->privateCallback(node, reason, keyIndex, frame);
  });
}

void ChDump(ChannelStruct* channel) {
  if (channel) DumpNode(channel);
}
