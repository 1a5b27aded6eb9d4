// Action's 3D text: the bevel profile's sampling, building the lettering as an extrusion or a
// bevel, the nodes it makes or replaces, and the "atext" file.
#include "action/text3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "action/action.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "render/gePHedron.h"
#include "scene/coPHedraList.h"
#include "tests/action/nodes_fixture.h"
#include "tests/action/text3d_fixture.h"
#include "tests/text/gfont/font_library_fixture.h"
#include "text/gfont/gfont.h"

namespace {

// A key of the bevel curve. The frame is a share of the depth, from 0 at one face to 100 at the
// other: at depth 100 the key at frame 50 is sampled at 50, and at depth 0 both ends are sampled
// at 0. The value is the offset of the outline there.
struct Key {
  float frame, value;
};

// The text, its numbers, the font name and the bevel curve are globals of the module, so a test
// sets all that its result depends on before it builds, writes or reads.
class ActionText3D : public ActionNodesFixture {
 protected:
  void SetUp() override {
    ActionNodesFixture::SetUp();
    ASSERT_NE(ActionTextBevelChannel(), nullptr) << "the module's start-up makes the bevel curve";
    // A failed assertion above leaves this null. TearDown still runs then, and resetting a null
    // pointer does nothing.
    values = std::make_unique<ActionTextValuesScope>();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the scope ends while what the base fixture set up
    // still stands.
    values.reset();
    if (font) {
      // The current font is cleared before the font is freed, so that the global never points at
      // freed memory. Tests that did not get a font skip this.
      GFontSetCur(nullptr);
      GFontFree(font);
    }
    ActionNodesFixture::TearDown();
  }

  static ChannelStruct* Curve() { return ActionTextBevelChannel(); }

  // The bevel curve through the keys, linear between them.
  static void SetCurve(const std::vector<Key>& keys, int32_t interp = ChInterpLinear) {
    ChannelStruct* c = Curve();
    // The old keys go first; otherwise a loop over several curves would mix the keys of one case
    // into the next.
    ChClear(c);
    ChSetInterpType(c, interp);
    for (const Key& k : keys) {
      // The channel's value is set first because ChKey records that value at the frame it is
      // given.
      ChSetValue(c, k.value);
      ChKey(c, k.frame, 1);
    }
  }

  // The current font for the text to be set in; false (the test skips) without the fonts.
  bool UseFont() {
    // The static installs the files once per process and keeps their paths for later tests. The
    // font itself is looked up anew for each test, since TearDown frees it.
    static const LibraryFont files = InstallLibraryFont("NimbusRoman-Regular", "NimbusRoman-Regular");
    if (files.font.empty()) return false;
    font = GFontFind(files.font.c_str(), files.metrics.c_str());
    if (!font) return false;
    GFontSetCur(font);
    return true;
  }

  static void SetText(const char* text, int32_t size, int32_t depth) {
    std::snprintf(ActionTextString, sizeof ActionTextString, "%s", text);
    ActionTextSizeNumeric.Value = size;
    ActionTextDepthNumeric.Value = depth;
  }

  static void Bounds(gePHedron* const* solids, int32_t count, float lo[3], float hi[3]) {
    // The box starts inside out, so the first vertex replaces both limits. Without any vertex it
    // stays that way, with lo above hi.
    for (int a = 0; a < 3; ++a) lo[a] = 1e30f, hi[a] = -1e30f;
    for (int32_t i = 0; i < count; ++i)
      for (int32_t v = 0; v < solids[i]->numVertices; ++v)
        for (int a = 0; a < 3; ++a) {
          const MathVector& p = solids[i]->vertices[v];
          const float value = a == 0 ? p.x : a == 1 ? p.y : p.z;
          lo[a] = std::min(lo[a], value);
          hi[a] = std::max(hi[a], value);
        }
  }
  // The caller owns what ActionTextBuild returns: each solid is disposed of by its own function,
  // then the array of pointers is freed.
  static void Dispose(gePHedron** solids, int32_t count) {
    for (int32_t i = 0; i < count; ++i) gePHedronDispose(solids[i]);
    std::free(solids);
  }

  // The atext file of the current values, and values read from text.
  static std::string Written() {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&bytes, &size);
    ActionTextWrite(file);
    // The pointer and the size from open_memstream are only sure to be up to date after a flush or
    // close, so the file is closed before they are used. The buffer then belongs to the caller and
    // is freed once copied.
    std::fclose(file);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
  }
  // The text is taken by value because fmemopen wants a writable pointer; the copy outlives the
  // file, which is closed before the return.
  static int32_t Read(std::string text) {
    FILE* file = fmemopen(text.data(), text.size(), "r");
    const int32_t result = ActionTextRead(file);
    std::fclose(file);
    return result;
  }

  GFont* font = nullptr;
  std::unique_ptr<ActionTextValuesScope> values;
};

// A sample on the straight line between its neighbours is dropped, so a straight curve leaves its
// two ends whatever its slope. "Two slopes" rises by 2 up to frame 25 and is flat from there,
// which keeps (0, 0), (25, 2) and (100, 2).
TEST_F(ActionText3D, TheProfileKeepsOnlyThePointsOffTheLineOfTheirNeighbours) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int32_t depth;
    int32_t kept;
  } cases[] = {
      {"the reset curve", {{0, 0}, {50, 0}, {100, 0}}, 100, 2},
      {"a straight ramp", {{0, 0}, {100, 4}}, 100, 2},
      {"a ramp on no depth", {{0, 0}, {100, 4}}, 0, 2},
      {"a peak in the middle", {{0, 0}, {50, 3}, {100, 0}}, 100, 3},
      {"two slopes", {{0, 0}, {25, 2}, {100, 2}}, 100, 3},
  };
  for (const Case& c : cases) {
    SetCurve(c.keys);
    ActionTextDepthNumeric.Value = c.depth;
    // Each point takes two floats, its depth and then its offset, hence twice the number of
    // samples.
    float points[2 * ActionTextBevelSamples];
    ASSERT_EQ(ActionTextBevelSample(Curve(), ActionTextBevelSamples, points), c.kept) << c.name;
    EXPECT_EQ(points[0], 0) << c.name;
    EXPECT_EQ(points[1], c.keys.front().value) << c.name;
    // The last pair starts at 2 * kept - 2: with 3 points kept, points[4] is its depth and
    // points[5] its offset.
    EXPECT_FLOAT_EQ(points[2 * c.kept - 2], float(c.depth)) << c.name << ": the last point is at the depth";
    EXPECT_FLOAT_EQ(points[2 * c.kept - 1], c.keys.back().value) << c.name;
  }
  SetCurve({{0, 0}, {50, 3}, {100, 0}});
  ActionTextDepthNumeric.Value = 100;
  float points[2 * ActionTextBevelSamples];
  ActionTextBevelSample(Curve(), ActionTextBevelSamples, points);
  EXPECT_FLOAT_EQ(points[2], 50);
  EXPECT_FLOAT_EQ(points[3], 3) << "the peak is kept where it is";
  // A single sample cannot span the curve from end to end, so no points are given.
  EXPECT_EQ(ActionTextBevelSample(Curve(), 1, points), 0);
}

TEST_F(ActionText3D, ResetCurveHasThreeFlatKeysWithLockedEnds) {
  // Starts from other keys and another interpolation, so that the checks below can only pass if
  // the reset replaces both.
  SetCurve({{0, 1}, {30, 2}});
  ActionTextReset();
  ChannelStruct* c = Curve();
  EXPECT_EQ(ChGetInterpType(c), ChInterpHermite);
  EXPECT_EQ(ChGetEaseInOut(c), 0);
  const float frames[] = {0, 50, 100};
  for (int i = 0; i < 3; ++i) {
    ChKeyStruct* key = ChGetKeyFromIndex(c, i);
    ASSERT_NE(key, nullptr) << i;
    EXPECT_EQ(ChKeyGetFrame(key), frames[i]);
    EXPECT_EQ(ChKeyGetValue(key), 0);
    // The two end keys can be neither moved in time nor deleted, which keeps the profile spanning
    // the whole depth; the middle key, at index 1, is free.
    EXPECT_EQ(ChKeyGetFrameLock(key), i != 1) << i;
    EXPECT_EQ(ChKeyGetDeleteLock(key), i != 1) << i;
  }
  // No fourth key: the key at frame 30 from before the reset is gone.
  EXPECT_EQ(ChGetKeyFromIndex(c, 3), nullptr);
}

TEST_F(ActionText3D, BuildExtrudesFlatProfilesAndBevelsTheOthers) {
  if (!UseFont()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  // Starts at -1, a count no build gives, so a build that left it unwritten would show.
  int32_t count = -1;

  // No depth: flat letters, one face each, whatever the curve.
  SetCurve({{0, 0}, {50, 3}, {100, 0}});
  SetText("OI", 100, 0);
  gePHedron** solids = ActionTextBuild(&count);
  ASSERT_NE(solids, nullptr);
  ASSERT_EQ(count, 2);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(solids[i]->smoothAngle, 0.712389f) << i;
    EXPECT_EQ(solids[i]->singleMaterial, 1) << i;
  }
  Dispose(solids, count);

  // The plain extrusion of "O" to compare with.
  SetText("O", 100, 100);
  ActionTextBevelResetCurve(Curve());
  solids = ActionTextBuild(&count);
  ASSERT_EQ(count, 3);
  float plainLo[3], plainHi[3];
  Bounds(solids, count, plainLo, plainHi);
  Dispose(solids, count);
  // The lettering is centred on z = 0, so a depth of 100 runs from -50 to 50.
  EXPECT_NEAR(plainLo[2], -50, 1e-4);
  EXPECT_NEAR(plainHi[2], 50, 1e-4);

  // A curve flat at 2 is extruded the same, with no offset.
  SetCurve({{0, 2}, {100, 2}});
  solids = ActionTextBuild(&count);
  ASSERT_EQ(count, 3);
  float lo[3], hi[3];
  Bounds(solids, count, lo, hi);
  Dispose(solids, count);
  for (int a = 0; a < 3; ++a) {
    // The offset of 2 is the same over the whole depth, so it is left out: the box equals that of
    // the curve flat at 0, in width and height as well as in depth.
    EXPECT_FLOAT_EQ(lo[a], plainLo[a]) << a;
    EXPECT_FLOAT_EQ(hi[a], plainHi[a]) << a;
  }

  // A peak bevels: the outline grows outward in the middle of the depth.
  SetCurve({{0, 0}, {50, 5}, {100, 0}});
  solids = ActionTextBuild(&count);
  ASSERT_NE(solids, nullptr);
  ASSERT_GT(count, 0);
  Bounds(solids, count, lo, hi);
  Dispose(solids, count);
  // Widths are compared instead of single edges, so lettering that was merely shifted sideways
  // would not pass.
  EXPECT_GT(hi[0] - lo[0], plainHi[0] - plainLo[0] + 1);
}

// A file's values are stored without the rows' ranges; building with them stays sound.
TEST_F(ActionText3D, ValuesOutsideTheRowsRangesBuildWithoutHarm) {
  if (!UseFont()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  struct Case {
    const char* name;
    int32_t size, kern, italic, depth;
  } cases[] = {
      {"size 3", 3, 0, 0, 10},      {"size 0", 0, 0, 0, 10},          {"negative size", -50, 0, 0, 10},
      {"slant 89", 50, 0, 89, 10},  {"negative depth", 50, 0, 0, -20}, {"huge kerning", 50, 100000, 0, 10},
      {"slant 90", 50, 0, 90, 10},  {"slant -90", 50, 0, -90, 10},     {"slant 270", 50, 0, 270, 10},
  };
  // Lettering of size 50 spans a few hundred units at most, a huge kerning a few thousand; a
  // slant near a right angle sheared points out to 1e16 and beyond.
  const float sane = 1e6f;
  SetCurve({{0, 0}, {50, 3}, {100, 0}});
  // A slant of 89 shears by the tangent, about 57, so a height of 50 moves by less than 3000 and
  // stays well inside the limit. The computed tangent of 90 is about 1.6e16, far outside it.
  for (const Case& c : cases) {
    SetText("OI", c.size, c.depth);
    // Kerning and slant are set for each case, zeros included, so that the extreme value of one
    // case does not carry over to the next.
    ActionTextKerningNumeric.Value = c.kern;
    ActionTextItalicNumeric.Value = c.italic;
    int32_t count = -1;
    gePHedron** solids = ActionTextBuild(&count);
    // Building nothing is an accepted answer to such values: the count may be 0 and the array
    // null, and the loops and the disposal allow for both.
    EXPECT_GE(count, 0) << c.name;
    for (int32_t i = 0; i < count; ++i)
      for (int32_t v = 0; v < solids[i]->numVertices; ++v) {
        const MathVector& p = solids[i]->vertices[v];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
        ASSERT_TRUE(std::abs(p.x) < sane && std::abs(p.y) < sane && std::abs(p.z) < sane)
            << c.name << ": point " << p.x << ", " << p.y << ", " << p.z;
      }
    if (solids) Dispose(solids, count);
  }
}

// A size beyond the row builds as the row's largest: a file's size of 121110 once made bevel
// caps of thousands of points that the polygon decomposition never finished.
TEST_F(ActionText3D, SizesBeyondTheRowBuildAsTheLargestItGives) {
  if (!UseFont()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  // The total of vertices stands for the shape here: two sizes that build the same lettering give
  // the same total. It is 0 when nothing is built.
  auto vertices = [](int32_t size) {
    SetText("Va", size, 40);
    int32_t count = 0, total = 0;
    gePHedron** solids = ActionTextBuild(&count);
    for (int32_t i = 0; i < count; ++i) total += solids[i]->numVertices;
    if (solids) Dispose(solids, count);
    return total;
  };
  SetCurve({{0, 0}, {20, 1.5f}, {100, -0.5f}});
  // The limit is read from the row itself, so the test follows a change of the range. The check
  // for more than 0 rules out two empty builds passing as equal.
  const int32_t largest = vertices(ActionTextSizeNumeric.Max);
  EXPECT_GT(largest, 0);
  EXPECT_EQ(vertices(121110), largest);
}

TEST_F(ActionText3D, CreateAddsAPolyhedraListUnderANewAxisEachTime) {
  if (!UseFont()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  SetText("O", 100, 10);
  // The counter holds the number of the next node: from 7, two creations give poly numbers 7 and 8
  // and leave it at 9.
  ActionPolyhedraCounter = 7;
  // The result is made valid first, so the check after the creation shows that creating the text
  // is what invalidated it.
  ActionResultValidate();
  ActionTextCreate();
  EXPECT_FALSE(ActionResultIsValid()) << "the result is out of date";
  ActionTextCreate();
  const std::vector<CoNode*> lists = OfType(CO_NODE_PHLIST);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(Numbered(lists[0], "poly"), 7);
  EXPECT_EQ(Numbered(lists[1], "poly"), 8);
  EXPECT_EQ(ActionPolyhedraCounter, 9);
  EXPECT_EQ(Count(CO_NODE_AXIS), 2);
  EXPECT_NE(CoNodeGetParent(lists[0], 0), CoNodeGetParent(lists[1], 0)) << "each under its own axis";
  for (CoNode* list : lists) {
    ASSERT_NE(CoNodeGetParent(list, 0), nullptr);
    EXPECT_EQ(CoNodeGetType(CoNodeGetParent(list, 0)), CO_NODE_AXIS);
    // Three solids, as for the plain extrusion of "O". No curve is set in this test, so the count
    // rests on the one the fixture starts with.
    EXPECT_EQ(CoPHListGet(list)->count, 3);
  }

  // Nothing to build makes no node and leaves the counter.
  SetText("   ", 100, 10);
  // Spaces have no outlines to build from, so the creation ends before an axis, a list or a number
  // is used.
  ActionTextCreate();
  EXPECT_EQ(OfType(CO_NODE_PHLIST).size(), 2u);
  EXPECT_EQ(ActionPolyhedraCounter, 9);
}

TEST_F(ActionText3D, ReplaceRebuildsTheSelectedPolyhedraListOnly) {
  if (!UseFont()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  SetText("O", 100, 10);
  // Replacing needs a list to work on and does not fall back to creating one.
  ActionTextReplace();
  EXPECT_TRUE(OfType(CO_NODE_PHLIST).empty()) << "no polyhedra list: nothing made";

  ActionTextCreate();
  ActionTextCreate();
  std::vector<CoNode*> lists = OfType(CO_NODE_PHLIST);
  ASSERT_EQ(lists.size(), 2u);
  ActionTextReplace();
  EXPECT_EQ(CoPHListGet(lists[0])->count, 3) << "two lists and none selected: none replaced";
  EXPECT_EQ(CoPHListGet(lists[1])->count, 3);

  Select(lists[1]);
  // Two flat letters build 2 solids where "O" with a depth built 3, so the counts tell which list
  // was rebuilt.
  SetText("OI", 100, 0);
  ActionTextReplace();
  EXPECT_EQ(CoPHListGet(lists[1])->count, 2);
  EXPECT_EQ(CoPHListGet(lists[0])->count, 3);
  EXPECT_EQ(OfType(CO_NODE_PHLIST).size(), 2u);
}

TEST_F(ActionText3D, TheTextFileReadsBackWhatWasWritten) {
  SetText("Big Title", 120, 40);
  ActionTextKerningNumeric.Value = -15;
  ActionTextItalicNumeric.Value = 12;
  std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "Helvetica-Bold");
  SetCurve({{0, 0}, {20, 1.5f}, {100, -0.5f}});
  const std::string text = Written();

  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    // The loop relies on the file ending with a line end: end + 1 is then the size of the text,
    // and the loop stops.
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // Checked before the lines are indexed, as a shorter file would be read past its end below.
  ASSERT_GT(lines.size(), 13u);
  const char* head[] = {"Module ActionText", "Program zelko", "Version 4.0.2"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i], head[i]);
  // rfind with position 0 only matches at the start, so this compares the word and leaves the date
  // open.
  EXPECT_EQ(lines[3].rfind("CreationDate ", 0), 0u);
  EXPECT_EQ(lines[4], "") << "the date's own line end";
  EXPECT_EQ(lines[6], "Size 120");
  EXPECT_EQ(lines[7], "Kern -15");
  EXPECT_EQ(lines[8], "Italic 12");
  EXPECT_EQ(lines[9], "Depth 40");
  EXPECT_EQ(lines[11], "Bevel");
  EXPECT_EQ(lines.back(), "End");

  // Every value is changed before the read, so that none can pass by still holding what was
  // written.
  SetText("other", 50, 0);
  ActionTextKerningNumeric.Value = ActionTextItalicNumeric.Value = 0;
  std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "Times-Roman");
  ActionTextBevelResetCurve(Curve());
  ASSERT_EQ(Read(text), 1);
  EXPECT_STREQ(ActionTextString, "Big Title");
  EXPECT_STREQ(ActionTextFontName, "Helvetica-Bold");
  EXPECT_EQ(ActionTextSizeNumeric.Value, 120);
  EXPECT_EQ(ActionTextKerningNumeric.Value, -15);
  EXPECT_EQ(ActionTextItalicNumeric.Value, 12);
  EXPECT_EQ(ActionTextDepthNumeric.Value, 40);
  const Key keys[] = {{0, 0}, {20, 1.5f}, {100, -0.5f}};
  for (int i = 0; i < 3; ++i) {
    ChKeyStruct* key = ChGetKeyFromIndex(Curve(), i);
    ASSERT_NE(key, nullptr) << i;
    EXPECT_EQ(ChKeyGetFrame(key), keys[i].frame) << i;
    // Exact comparison works because 1.5 and -0.5 have exact binary forms and come back from the
    // text without rounding.
    EXPECT_EQ(ChKeyGetValue(key), keys[i].value) << i;
  }
  // The date may differ between the two writes, so both are compared from after it. The offset is
  // the length of the first four lines plus 5 line ends: one for each of them and one for the
  // empty line after the date.
  EXPECT_EQ(Written().substr(lines[0].size() + lines[1].size() + lines[2].size() + lines[3].size() + 5),
            text.substr(lines[0].size() + lines[1].size() + lines[2].size() + lines[3].size() + 5))
      << "written again the same after the date";
}

// A double quote or backslash in the text or the font name is written escaped: each reads
// back whole and so does every value after it. A file written before holds no escapes and
// reads as it did.
TEST_F(ActionText3D, QuotesAndBackslashesInTheTextReadBack) {
  // Each quote takes two characters in the file, so this text is almost twice its buffer's length
  // when written. The reader has to measure the text after removing the escapes.
  const std::string longest(ActionTextStringSize - 1, '"');  // its buffer's length unescaped
  for (const std::string& text : {std::string("12\" Single"), std::string("a\"b"), std::string("\""),
                                  std::string("a\\b"), std::string("x\" End y"), longest}) {
    const char* value = text.c_str();
    SCOPED_TRACE(value);
    SetText(value, 120, 40);
    ActionTextKerningNumeric.Value = -15;
    ActionTextItalicNumeric.Value = 12;
    std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "%s", value);
    SetCurve({{0, 0}, {100, 2}});
    const std::string file = Written();
    SetText("other", 50, 0);
    ActionTextKerningNumeric.Value = ActionTextItalicNumeric.Value = 0;
    std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "Times-Roman");
    ActionTextBevelResetCurve(Curve());
    ASSERT_EQ(Read(file), 1);
    EXPECT_STREQ(ActionTextString, value);
    EXPECT_STREQ(ActionTextFontName, value);
    EXPECT_EQ(ActionTextSizeNumeric.Value, 120);
    EXPECT_EQ(ActionTextKerningNumeric.Value, -15);
    EXPECT_EQ(ActionTextItalicNumeric.Value, 12);
    EXPECT_EQ(ActionTextDepthNumeric.Value, 40);
    // The key at frame 100. The bevel follows the font name in the file, so a string ended at the
    // wrong quote would lose it.
    ChKeyStruct* key = ChGetKeyFromIndex(Curve(), 1);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ChKeyGetValue(key), 2) << "the bevel after the font is read too";
  }
  SetText("keep", 50, 0);
  // The doubled backslashes are C++ spelling; the file holds single ones. A backslash before a
  // letter is no escape and is kept as it stands.
  ASSERT_EQ(Read("Module ActionText\nText \"C:\\tmp\\x\"\nSize 80\nFont \"Times\\Bold\"\nDepth 6\nEnd\n"), 1);
  EXPECT_STREQ(ActionTextString, "C:\\tmp\\x");
  EXPECT_STREQ(ActionTextFontName, "Times\\Bold");
  EXPECT_EQ(ActionTextSizeNumeric.Value, 80);
  EXPECT_EQ(ActionTextDepthNumeric.Value, 6);
}

// The string is static because the case table below keeps only a char pointer to it, which has to
// stay valid for the whole test.
const std::string& LongText() {
  static const std::string text(ActionTextStringSize - 1, 'x');
  return text;
}

// ActionTextRead returns 1 only when it gets as far as End, but it stores each value as it goes.
// "No End" therefore gives 0 while the size is already 70 and the text "new".
TEST_F(ActionText3D, DamagedTextFilesKeepWhatWasReadBeforeTheDamage) {
  struct Case {
    const char* name;
    std::string file;
    int32_t result;
    int32_t size, depth;
    const char* text;
  } cases[] = {
      {"not a text file", "Module Text\nSize 80\nEnd\n", 0, 50, 0, "keep"},
      {"a size under the row's minimum", "Module ActionText\nSize 3\nEnd\n", 1, 3, 0, "keep"},
      {"no End", "Module ActionText\nSize 70\nText \"new\"\n", 0, 70, 0, "new"},
      {"a number missing at the end", "Module ActionText\nSize 90\nDepth", 0, 90, 0, "keep"},
      {"a text longer than its buffer",
       "Module ActionText\nDepth 5\nText \"" + std::string(ActionTextStringSize, 'x') + "\"\nEnd\n", 0, 50, 5,
       "keep"},
      {"the longest text",
       "Module ActionText\nText \"" + LongText() + "\"\nEnd\n", 1, 50, 0, LongText().c_str()},
      {"header words and unknown ones skipped",
       "Module ActionText Program zelko Version 4.0.2 Colour 7\nDepth 9\nEnd\n", 1, 50, 9, "keep"},
  };
  for (const Case& c : cases) {
    // Each case starts from the same values, so a "keep", 50 or 0 in the table means that the file
    // did not set that value. The text one character longer than the longest fails because its
    // terminating zero no longer fits, and the depth read before it stays.
    SetText("keep", 50, 0);
    EXPECT_EQ(Read(c.file), c.result) << c.name;
    EXPECT_EQ(ActionTextSizeNumeric.Value, c.size) << c.name;
    EXPECT_EQ(ActionTextDepthNumeric.Value, c.depth) << c.name;
    EXPECT_STREQ(ActionTextString, c.text) << c.name;
  }
}

}  // namespace
