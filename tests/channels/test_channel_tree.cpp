/*
 * Checks the channel tree functions, mostly on one small fixed hierarchy that a test builds at its
 * start and frees at its end. Nodes are linked under a father and then read back as a list of
 * names in pre-order, so a wrong link shows up as a wrong list. From there the tests go on to
 * cutting, path lookup, display flags, callbacks, copying and printing. The two callbacks report
 * through one shared log, which has to be emptied before the calls under test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "channels/channel.h"

namespace {

// Keyer
//   Gain
//   Colour
//     Red
//     Green
//   Blur
struct Tree {
  // Members are initialised in the order of their declaration, so a father must stand above its
  // children. The order of the Add calls also fixes the order of the brothers.
  ChannelStruct* root = ChAllocate("Keyer");
  ChannelStruct* gain = Add("Gain", root);
  ChannelStruct* colour = Add("Colour", root);
  ChannelStruct* red = Add("Red", colour);
  ChannelStruct* green = Add("Green", colour);
  ChannelStruct* blur = Add("Blur", root);
  // Makes the new node the last child of father. Being static, it also grows trees other than this
  // one.
  static ChannelStruct* Add(const char* name, ChannelStruct* father) {
    ChannelStruct* c = ChAllocate(name);
    ChSetFather(c, father);
    return c;
  }
  // Frees the nodes still linked under the root. A test that detaches nodes has to relink them or
  // dispose of them itself.
  ~Tree() { ChDispose(&root); }
};

// Begins with root itself and follows ChGetNext until it returns null. The same root is passed on
// each step, which is what keeps the walk inside the subtree. When depths is given it receives one
// entry per name.
std::vector<std::string> Walk(ChannelStruct* root, std::vector<int>* depths = nullptr) {
  std::vector<std::string> names;
  int32_t depth = 0;
  // depth goes in by address and is carried from call to call, starting at 0 for the root of the
  // walk. ChGetNext adjusts it on the way down and up, for example 2 at Green and then 1 at Blur.
  for (ChannelStruct* c = root; c; c = ChGetNext(root, c, &depth)) {
    names.push_back(c->name);
    if (depths) depths->push_back(depth);
  }
  return names;
}

TEST(ChannelTree, AllocateGivesTheDocumentedDefaults) {
  ChannelStruct* c = ChAllocate("Gain");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->name, "Gain");
  EXPECT_EQ(c->lastModifiedKey, -1);
  EXPECT_EQ(c->interpType, ChInterpHermite);
  EXPECT_EQ(c->extrapType, ChExtrapConstant);
  EXPECT_EQ(c->easeInOut, 1);
  EXPECT_EQ(c->drawColour[0], 50);
  EXPECT_EQ(c->selectedColour[2], 255);
  EXPECT_EQ(c->valueMin, -10000.0f);
  EXPECT_EQ(c->frameMax, 10000.0f);
  EXPECT_EQ(c->keys, nullptr);
  // Takes the address of the pointer so that it can set the caller's variable to null.
  ChDispose(&c);
  EXPECT_EQ(c, nullptr);
}

TEST(ChannelTree, PreOrderWalksStayInTheSubtree) {
  Tree t;
  std::vector<int> depths;
  EXPECT_EQ(Walk(t.root, &depths),
            (std::vector<std::string>{"Keyer", "Gain", "Colour", "Red", "Green", "Blur"}));
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 1, 2, 2, 1}));
  EXPECT_EQ(Walk(t.colour), (std::vector<std::string>{"Colour", "Red", "Green"}))
      << "a walk from a node with siblings visits only its subtree";
  EXPECT_EQ(Walk(t.gain), (std::vector<std::string>{"Gain"}));
  // Leaves are counted below the node. The root has Gain, Red, Green and Blur, which makes 4,
  // while a leaf does not count itself and gives 0.
  EXPECT_EQ(ChGetLeafNumber(t.root), 4);
  EXPECT_EQ(ChGetLeafNumber(t.colour), 2);
  EXPECT_EQ(ChGetLeafNumber(t.gain), 0);
  ChKey(t.red, 1, 0);
  ChKey(t.red, 2, 0);
  ChKey(t.blur, 1, 0);
  // The size of a group is the sum over its subtree, here two keys on Red and one on Blur.
  EXPECT_EQ(ChGetSize(t.root), 3);
  EXPECT_EQ(ChIsGroup(t.colour), 1);
  EXPECT_EQ(ChIsGroup(t.red), 0);
  EXPECT_EQ(ChIsGroup(nullptr), 0);
}

TEST(ChannelTree, CuttingAndRelinking) {
  Tree t;
  ChCutChildFromParent(t.colour);
  EXPECT_EQ(Walk(t.root), (std::vector<std::string>{"Keyer", "Gain", "Blur"}));
  EXPECT_EQ(t.colour->brother, t.blur) << "the cut child's brother is left for the caller";
  EXPECT_EQ(t.colour->father, nullptr);
  // The cut leaves this link pointing at Blur. It is cleared first so that Colour, about to be
  // appended behind Blur, does not lead back to it.
  t.colour->brother = nullptr;
  ChSetFather(t.colour, t.root);
  EXPECT_EQ(Walk(t.root), (std::vector<std::string>{"Keyer", "Gain", "Blur", "Colour", "Red", "Green"}));

  // Separates Colour from its children and the children from each other, while Colour itself stays
  // under Keyer. Red and Green then hang on no tree, so the destructor would not reach them and
  // they are disposed of by hand.
  ChCutLink(t.colour);
  EXPECT_EQ(t.colour->child, nullptr);
  EXPECT_EQ(t.red->father, nullptr);
  EXPECT_EQ(t.red->brother, nullptr);
  ChDispose(&t.red);
  ChDispose(&t.green);

  ChannelStruct* blur = t.blur;
  ChDispose(&blur);
  EXPECT_EQ(Walk(t.root), (std::vector<std::string>{"Keyer", "Gain", "Colour"}))
      << "disposing a child unlinks it";
}

TEST(ChannelTree, NamesAndFullNames) {
  Tree t;
  // A second Red directly under the root. It is added last, so it comes after Colour/Red in
  // pre-order, and a search by name and a search by path give different nodes.
  ChannelStruct* twin = Tree::Add("Red", t.root);
  // The full name leaves out the root it is asked relative to, unless the channel is that root. A
  // null root gives the path from the top of the tree.
  struct Case {
    ChannelStruct* channel;
    ChannelStruct* root;
    const char* full;
  } cases[] = {
      {t.red, t.root, "Colour/Red"},
      {t.red, nullptr, "Keyer/Colour/Red"},
      {t.red, t.colour, "Red"},
      {t.gain, t.root, "Gain"},
      {t.root, t.root, "Keyer"},
      {nullptr, t.root, ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that the row with a null channel shows the buffer being emptied, not
    // just left alone.
    char buffer[ChFullNameSize] = "junk";
    ChGetFullName(c.channel, c.root, buffer);
    EXPECT_STREQ(buffer, c.full);
    if (c.channel && c.root) {
      EXPECT_EQ(ChGetFromFullName(c.root, c.full), c.channel) << c.full;
    }
  }
  EXPECT_EQ(ChGetByName(t.root, "Red"), t.red) << "the first in pre-order";
  EXPECT_EQ(ChGetFromFullName(t.root, "Red"), twin);
  EXPECT_EQ(ChGetFromFullName(t.root, ""), nullptr);
  EXPECT_EQ(ChGetFromFullName(t.root, "Colour/Blue"), nullptr);
  EXPECT_EQ(ChGetByName(t.root, "red"), nullptr);

  ChSetName(t.gain, "Level");
  EXPECT_STREQ(ChGetName(t.gain), "Level");

  // A deep path of long names is cut at 255 characters, and found again by its whole name.
  std::string longName(200, 'n');
  // The whole path has 4 + 5 * 201 = 1009 characters, far more than the buffer takes.
  ChannelStruct* deep = t.blur;
  std::string path = "Blur";
  for (int i = 0; i < 5; ++i) {
    deep = Tree::Add(longName.c_str(), deep);
    path += "/" + longName;
  }
  char buffer[ChFullNameSize];
  ChGetFullName(deep, t.root, buffer);
  EXPECT_EQ(std::strlen(buffer), 255u);
  EXPECT_EQ(std::string(buffer), path.substr(0, 255));
  EXPECT_EQ(ChGetFromFullName(t.root, path.c_str()), deep);
  // The 255 characters hold "Blur/", one name of 200, a slash and 49 more letters. No child is
  // called by those 49 letters, so the cut path finds nothing.
  EXPECT_EQ(ChGetFromFullName(t.root, buffer), nullptr);
}

TEST(ChannelTree, DisplayState) {
  Tree t;
  t.red->selected = 1;
  // Red was selected and Green was not, so a toggle over the subtree swaps them.
  ChToggleSelected(t.colour);
  EXPECT_EQ(t.colour->selected, 1);
  EXPECT_EQ(t.red->selected, 0) << "each node inverts its own flag";
  EXPECT_EQ(t.green->selected, 1);

  ChSetCollapsed(t.red, 1);
  EXPECT_EQ(t.red->collapsed, 0) << "a leaf does not collapse";
  EXPECT_EQ(ChGetCollapsed(t.red), 0);
  ChSetCollapsed(t.colour, 1);
  // ChIsCollapsed looks at the fathers, so folding Colour affects Red and Green. ChIsHidden below
  // also counts the node itself.
  EXPECT_EQ(ChIsCollapsed(t.colour), 0) << "its own flag does not count";
  EXPECT_EQ(ChIsCollapsed(t.red), 1);
  ChSetCollapsedRec(t.root, 0);
  EXPECT_EQ(ChIsCollapsed(t.red), 0);

  ChSetHidden(t.colour, 1);
  EXPECT_EQ(ChIsHidden(t.colour), 1) << "its own flag counts";
  EXPECT_EQ(ChIsHidden(t.green), 1);
  // ChGetHidden reads the node's own flag and ignores the fathers.
  EXPECT_EQ(ChGetHidden(t.green), 0);

  // The second argument holds the bits to set and the third the bits to clear, both applied to the
  // subtree. Red goes from 0x6 to 0x3 by gaining 0x1 and losing 0x4, while Gain, outside Colour,
  // keeps 0x6.
  ChSetFlags(t.root, 0x6, 0);
  ChSetFlags(t.colour, 0x1, 0x4);
  EXPECT_EQ(t.gain->flags, 0x6);
  EXPECT_EQ(t.red->flags, 0x3);

  ChSetColour(t.red, 1, 2, 3);
  int16_t r, g, b;
  ChGetColour(t.red, &r, &g, &b);
  // Folds the three components into one number, so swapped components would show.
  EXPECT_EQ(r * 100 + g * 10 + b, 123);
}

// Log filled by both callbacks below, in the order in which they are called.
std::vector<std::string> Calls;
void Update(ChannelStruct* c, float frame) {
  Calls.push_back(std::string("update ") + c->name + " " + std::to_string(int(frame)));
}
// Logs the reason as its number, which is why ChReasonKeyRemoved appears as 5 in the expected
// text. The frame is ignored.
void Private(ChannelStruct* c, int32_t reason, int32_t key, float) {
  Calls.push_back(std::string("private ") + c->name + " " + std::to_string(reason) + " " +
                  std::to_string(key));
}

TEST(ChannelTree, CallbacksRunInPreOrder) {
  Tree t;
  // Colour gets its callback before Gain, so the expected order can only come from the tree and
  // not from the order of registration.
  ChSetUpdateCallback(t.colour, Update, nullptr);
  ChSetUpdateCallback(t.gain, Update, nullptr);
  ChKey(t.red, 0, 0);
  // With a single key the curve has the same value at any frame, so frame 3 gives 7.
  t.red->keys[0].value = 7;
  ChSetPrivateCallback(t.root, Private, nullptr);
  ChSetPrivateCallback(t.green, Private, nullptr);
  Calls.clear();
  ChCallUpdateCallback(t.root, 3);
  ChCallPrivateCallback(t.root, ChReasonKeyRemoved, 2, 3);
  EXPECT_EQ(Calls, (std::vector<std::string>{"update Gain 3", "update Colour 3", "private Keyer 5 2",
                                             "private Green 5 2"}));
  EXPECT_EQ(t.red->value, 7.0f) << "a leaf without callback takes its interpolated value";
}

TEST(ChannelTree, CopiesAndClears) {
  Tree t;
  ChSetUpdateCallback(t.red, Update, &t);
  ChSetPrivateCallback(t.red, Private, &t);
  t.red->value = 4;
  t.red->selected = 1;
  ChSetInterpType(t.red, ChInterpLinear);
  ChKey(t.red, 10, 0);
  ChKey(t.red, 20, 0);

  ChannelStruct* copy = ChCopy(t.root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Walk(copy), Walk(t.root));
  // Looked up again by path, because t.red still refers to the original tree.
  ChannelStruct* red = ChGetFromFullName(copy, "Colour/Red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->size, 2);
  // The copy owns its own key array, so each tree can be changed and disposed of separately.
  EXPECT_NE(red->keys, t.red->keys);
  EXPECT_EQ(red->interpType, ChInterpLinear);
  EXPECT_EQ(red->updateCallback, Update);
  EXPECT_EQ(red->privateCallback, nullptr) << "the private callback is not copied";
  EXPECT_EQ(red->selected, 0);
  EXPECT_EQ(red->changed, ~0);
  // The trees count as equal although Red differs in its selection and its private callback.
  EXPECT_EQ(ChCompareChannels(copy, t.root), 1);

  // Trees of different shapes: the pairs that exist are copied.
  ChannelStruct* small = ChAllocate("Other");
  ChannelStruct* first = Tree::Add("First", small);
  // Nodes are paired by position: Colour with Other and Red with First. Green has no partner, and
  // the target keeps its own child.
  ChCopyInnarsNoCB(t.colour, small);
  EXPECT_EQ(small->child, first);
  // This time First is paired with Gain, the first child of Keyer.
  ChCopyInnarsNoCB(t.root, small);
  EXPECT_EQ(first->size, 0) << "Gain has no keys";
  ChCopyInnarsNoCB(t.red, first);
  EXPECT_EQ(first->size, 2);
  EXPECT_EQ(first->updateCallback, nullptr);
  ChDispose(&small);

  // Removes the keys but keeps the nodes, so red stays usable until the copy is disposed of.
  ChClear(copy);
  EXPECT_EQ(ChGetSize(copy), 0);
  EXPECT_EQ(red->lastModifiedKey, -1);
  ChSetDefaultValue(red, 1.5f);
  // Called on the top of the copy and checked on Red, so it has to reach down the tree. The value
  // returns to the default set just before, and the interpolation from linear to Hermite.
  ChReset(copy);
  EXPECT_EQ(red->value, 1.5f);
  EXPECT_EQ(red->interpType, ChInterpHermite);
  ChDispose(&copy);
}

TEST(ChannelTree, NullChannelsAreNeutral) {
  ChannelStruct* none = nullptr;
  char buffer[ChFullNameSize] = "x";
  ChGetFullName(none, nullptr, buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(ChCopy(none), nullptr);
  EXPECT_EQ(ChGetNext(none, none, nullptr), nullptr);
  EXPECT_EQ(ChGetInterpType(none), ChInterpHermite);
  EXPECT_EQ(ChGetInterpolatedValue(none, 1), 0.0f);
  EXPECT_EQ(ChGetLastModifiedKey(none), -1);
  // Both forms of nothing are accepted: the address of a null channel and a null address. These
  // last calls have no result to compare, so getting past them is the check.
  ChDispose(&none);
  ChDispose(nullptr);
  ChSetName(none, "x");
  ChReset(none);
}

TEST(ChannelTree, DumpPrintsEveryNode) {
  Tree t;
  t.gain->value = 0.5f;
  testing::internal::CaptureStdout();
  ChDump(t.colour);
  std::string out = testing::internal::GetCapturedStdout();
  // The full name starts at Keyer even though the dump starts at Colour. Min and Max show 0 while
  // a new channel's valueMin is -10000, so these lines do not print that field.
  EXPECT_EQ(out,
            "\nName: Colour\nFull name: Keyer/Colour\n Father: Keyer\n Value: 0\n Min: 0\n Max: 0\n Size: 0\n"
            "\nName: Red\nFull name: Keyer/Colour/Red\n Father: Colour\n Value: 0\n Min: 0\n Max: 0\n Size: 0\n"
            "\nName: Green\nFull name: Keyer/Colour/Green\n Father: Colour\n Value: 0\n Min: 0\n Max: 0\n Size: 0\n");
  testing::internal::CaptureStdout();
  ChDump(t.root);
  out = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // output begins with the text.
  EXPECT_EQ(out.rfind("\nName: Keyer\nFull name: Keyer\n Value: 0\n", 0), 0u)
      << "the root has no father line";
}

}  // namespace
