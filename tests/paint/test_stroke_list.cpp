// Stroke records and lists (creation, copies, names, points, order), selection and point
// editing, the geometry undo, merging and splitting, the mask and cut-out parameter sets, the
// tests over a list and allocation failures at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "keep.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/stroke_args.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_params.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_undo.h"
#include "paint/zoom.h"
#include "stroke_list_fixture.h"

using namespace stroke_list_test;
using paint_test::Keep;

namespace {

using StrokeList = StrokeListTest;

// A list of n strokes named "a", "b", "c".
PaintStroke* abc(int n) {
  PaintStroke* list = nullptr;
  const char* names[] = {"a", "b", "c"};
  for (int i = 0; i < n; ++i) appendNew(&list, names[i]);
  return list;
}

// Counts from 0 and returns null when the list is shorter than i.
PaintStroke* nth(PaintStroke* list, int i) {
  while (i-- > 0 && list) list = list->next;
  return list;
}

// Push moves a stroke one place towards the head, pop one place towards the end, and both wrap
// round. In "a b c", pushing b gives "b a c", while pushing a, already first, sends it to the end
// as "b c a".
TEST_F(StrokeList, PushAndPopReorderListsOfOneToThree) {
  struct Case {
    int count;
    bool push;
    int index;
    const char* after;
  };
  const Case cases[] = {
      {1, true, 0, "a"},     {1, false, 0, "a"},    {2, true, 0, "b a"},   {2, true, 1, "b a"},
      {2, false, 0, "b a"},  {2, false, 1, "b a"},  {3, true, 0, "b c a"}, {3, true, 1, "b a c"},
      {3, true, 2, "a c b"}, {3, false, 0, "b a c"}, {3, false, 1, "a c b"}, {3, false, 2, "c a b"},
  };
  for (const Case& c : cases) {
    PaintStroke* list = abc(c.count);
    PaintStroke* s = nth(list, c.index);
    (c.push ? p_pushStroke : p_popStroke)(&list, s);
    EXPECT_EQ(order(list), c.after) << (c.push ? "push " : "pop ") << c.index << " of " << c.count;
    p_disposeAllStrokes(&list, 0);
  }
  // A stroke of another list moves nothing.
  PaintStroke* list = abc(2);
  // This stroke is also named "a", like one in the first list, so a search by name instead of by
  // pointer would move something.
  PaintStroke* other = abc(1);
  p_pushStroke(&list, other);
  p_popStroke(&list, other);
  EXPECT_EQ(order(list), "a b");
  p_disposeAllStrokes(&list, 0);
  p_disposeAllStrokes(&other, 0);
}

TEST_F(StrokeList, CopiesOwnTheirChannelsAndForeignStrokesAreRefused) {
  PaintStroke* list = abc(2);
  PaintStroke* other = abc(1);
  // The record owns this string, so the old one is freed before a new one is put in.
  p_free(&list->colour_correct_name);
  list->colour_correct_name = p_strdup("warm");
  p_addShape(list, 5);

  // The three refusals are a stroke from another list, no stroke at all, and an empty list. None
  // of them may change the order of the list.
  EXPECT_EQ(p_copyOneStroke(&list, other), nullptr);
  EXPECT_EQ(p_copyOneStroke(&other, nullptr), nullptr);
  PaintStroke* none = nullptr;
  EXPECT_EQ(p_copyOneStroke(&none, list), nullptr);
  EXPECT_EQ(order(list), "a b");

  PaintStroke* copy = p_copyOneStroke(&list, list);
  ASSERT_NE(copy, nullptr);
  // The copy goes to the end and takes a generated name, which its root channel gets as well.
  EXPECT_EQ(order(list), "a b stroke0");
  EXPECT_STREQ(ChGetName(copy->chRoot), "stroke0");
  EXPECT_EQ(p_strokeInList(list, copy), 1);
  EXPECT_EQ(p_strokeInList(list, other), 0);
  EXPECT_STREQ(copy->colour_correct_name, "warm");
  EXPECT_EQ(copy->shapeCount, 1);
  ASSERT_NE(copy->shapes, nullptr);
  EXPECT_NE(copy->shapes, list->shapes);
  EXPECT_EQ(points(copy), points(list));
  EXPECT_NE(copy->data_points, list->data_points);
  EXPECT_NE(copy->chColour1R, list->chColour1R);
  // The text starts with the root's name, which differs between the two, so the comparison begins
  // at the first bracket.
  EXPECT_EQ(tree(copy).substr(tree(copy).find('[')), tree(list).substr(tree(list).find('[')));
  // Edits the copy and then reads the original, which must still hold its defaults of 100 and 0.
  ChSetValue(copy->chColour1R, 12);
  ChSetValue(copy->chTX, 7);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(list->chColour1R), 100);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(list->chTX), 0);
  // Flags and box come along; the saved state and the serial do not.
  PaintStroke* b = list->next;
  b->selected = b->hide = 1;
  b->bbox[2] = 42;
  // Gives b a saved state, so that the null checks below show it was left behind and not merely
  // absent.
  p_saveStrokeState(b);
  PaintStroke* copyB = p_duplicateStroke(&list, b, "b2", 0);
  ASSERT_NE(copyB, nullptr);
  EXPECT_EQ(copyB->selected + copyB->hide, 2);
  EXPECT_EQ(copyB->bbox[2], 42);
  EXPECT_EQ(copyB->savedFlag, 0);
  EXPECT_EQ(copyB->saved.channels, nullptr);
  EXPECT_EQ(copyB->saved.data_points, nullptr);
  EXPECT_NE(copyB->serial, b->serial);
  // b has no shapes, so its copy keeps a null array instead of an empty block.
  EXPECT_EQ(copyB->shapes, nullptr);
  // Deleting a stroke of another list changes nothing.
  p_deleteStroke(&list, other);
  // A refused deletion must not put anything into the undo either.
  EXPECT_EQ(p_getUndoStrokes(), nullptr);
  p_disposeAllStrokes(&list, 0);
  p_disposeAllStrokes(&other, 0);
}

TEST_F(StrokeList, GeneratedNamesFollowTheMenuCounters) {
  struct Step {
    int32_t menu;
    const char* name;
  };
  // The counters are globals that outlast a test, so both are reset before names are expected to
  // start at 1.
  paintGeometryMenu = 1;
  p_resetStrokeNameCount();
  paintGeometryMenu = 2;
  p_resetStrokeNameCount();
  // Menu 0 does not count and gives "stroke0" each time. Menus 1 and 2 count separately from 1, so
  // going to menu 2 and back does not disturb the "stroke3" that comes next in menu 1.
  const Step steps[] = {{0, "stroke0"}, {0, "stroke0"}, {1, "stroke1"}, {1, "stroke2"},
                        {2, "stroke1"}, {1, "stroke3"}, {0, "stroke0"}, {2, "stroke2"}};
  PaintStroke* list = nullptr;
  for (const Step& s : steps) {
    paintGeometryMenu = s.menu;
    PaintStroke* made = p_addStroke(&list, 0, 0, 2, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->name, s.name) << "menu " << s.menu;
  }
  paintGeometryMenu = 0;
  EXPECT_EQ(p_getStrokeNameCount(), 0);
  paintGeometryMenu = 1;
  // The count is the next number to be given out: three names were made in menu 1, so it is 4.
  EXPECT_EQ(p_getStrokeNameCount(), 4);
  // Renames the whole list from 1, root channels included, and moves the counter of the current
  // menu on. Eight strokes leave it at 9, so later names do not collide.
  p_setStrokeNames(list);
  EXPECT_EQ(order(list), "stroke1 stroke2 stroke3 stroke4 stroke5 stroke6 stroke7 stroke8");
  EXPECT_STREQ(ChGetName(nth(list, 7)->chRoot), "stroke8");
  EXPECT_EQ(p_getStrokeNameCount(), 9);
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, NewStrokesTakeTheSettingsAndTheirOwnOverrides) {
  Keep<NumericRecord> keepSize(BrushSizeNumeric);
  Keep<NumericRecord> keepZoom(PaintZoomNumeric);
  Keep<NumericRecord> keepTx(paintGeometryTransformTXNumeric);
  PaintZoomNumeric.Value = 2;
  BrushSizeNumeric.Value = 20;
  // Set to a value that a new stroke must not take over: its translation is expected to be 0
  // below.
  paintGeometryTransformTXNumeric.FloatValue = 33;
  PaintStroke* list = nullptr;
  PaintStroke* s = p_addStroke(&list, 4, 1, 3, 0x0000FF, 0x00FF00, 0xFF0000, "paste", "cc");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(BrushSizeNumeric.Value, 20);
  EXPECT_FLOAT_EQ(p_getBrushSize(s), 20);  // through screen units and back
  EXPECT_EQ(s->type, 4);
  EXPECT_EQ(s->draw_type1, 1);
  EXPECT_EQ(s->start_frame, 1);
  EXPECT_EQ(s->end_frame, 10000);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(s->chTX), 0);
  EXPECT_EQ(p_getColour1(s), 0x0000FFu);
  EXPECT_EQ(p_getGradientColour1(s), 0x00FF00u);
  EXPECT_EQ(p_getGradientColour2(s), 0xFF0000u);
  EXPECT_STREQ(s->paste_name, "paste");
  EXPECT_STREQ(s->colour_correct_name, paintCorrectPasteName);  // whatever name was given
  EXPECT_EQ(s->pointCount, 3);
  const float* entries = static_cast<float*>(s->auto_continuity_tangent_data_points);
  // Three points with two entries each, all starting at 1.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(entries[i], 1.0f);
  {
    // The first allocation fails, so no stroke comes back. The brush size setting and the list
    // must then be as they were before the call.
    FaultAllocator failing(1);
    EXPECT_EQ(p_addStroke(&list, 0, 0, 2, 0, 0, 0, nullptr, nullptr), nullptr);
  }
  EXPECT_EQ(BrushSizeNumeric.Value, 20);
  EXPECT_EQ(p_countStrokes(list, 1), 1);
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, SelectionByVisibleNumberAndTheFlagOperations) {
  PaintStroke* list = abc(3);
  PaintStroke *a = list, *b = a->next, *c = b->next;
  a->hide = 1;
  a->selected = 1;
  b->selected = 1;
  // Numbers start at 1 and skip hidden strokes, so with a hidden number 2 is c. Selecting it
  // clears the flags of the others, the hidden a included.
  EXPECT_EQ(p_selectStroke(list, 2), c);
  EXPECT_EQ(a->selected + b->selected + c->selected, 1);
  EXPECT_EQ(p_getStrokeNumber(list, c, 0), 2);
  // A last argument of 1 counts hidden strokes too, which makes c the third. With 0 a hidden
  // stroke still gets a number: a yields 1.
  EXPECT_EQ(p_getStrokeNumber(list, c, 1), 3);
  EXPECT_EQ(p_getStrokeNumber(list, a, 0), 1);
  EXPECT_EQ(p_countStrokes(list, 0), 2);
  // Only two strokes are visible, so 3 finds nothing, yet the old selection is cleared all the
  // same.
  EXPECT_EQ(p_selectStroke(list, 3), nullptr);
  EXPECT_EQ(p_anySelectedStroke(list), 0);
  EXPECT_EQ(p_selectStroke(list, 0), nullptr);

  a->selected = 1;  // a hidden stroke keeps its flag
  p_selectAllUnhiddenStrokes(list);
  EXPECT_EQ(a->selected + b->selected + c->selected, 3);
  a->selected = 0;
  // Run twice, with the hidden stroke's flag at 1 and then at 0, to show that the call neither
  // clears nor sets it.
  p_selectAllUnhiddenStrokes(list);
  EXPECT_EQ(a->selected, 0);
  p_unhideStrokes(list);
  c->selected = 0;
  // Hiding also deselects, and unhiding does not select again, so b ends with both flags at 0.
  p_hideSelectedStrokes(list);
  EXPECT_EQ(b->hide, 1);
  EXPECT_EQ(b->selected, 0);
  p_unhideStrokes(list);
  EXPECT_EQ(b->hide + b->selected, 0);
  // Nothing is selected at this point, so all three strokes count as unselected and get hidden.
  p_hideUnselectedStrokes(list);
  EXPECT_EQ(a->hide + b->hide + c->hide, 3);
  p_unhideStrokes(list);

  c->type = 6;
  p_selectCurrentStroke(list, b);
  // c has the type asked for but is not selected, since the call before selected b alone. A type
  // of -1 matches any type.
  EXPECT_EQ(p_getFirstSelectedStroke(list, 6, 0), nullptr);
  c->selected = 1;
  EXPECT_EQ(p_getFirstSelectedStroke(list, 6, 0), c);
  EXPECT_EQ(p_getFirstSelectedStroke(list, -1, 1), b);
  p_selectLastStroke(list);
  EXPECT_EQ(b->selected, 0);
  EXPECT_EQ(c->selected, 1);
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, PathLengthsAndPlaybackSamples) {
  PaintStroke* list = nullptr;
  appendNew(&list, "a", 5, {0, 0, 3, 4, 3, 10});  // lengths 5 and 6
  appendNew(&list, "none", 5, {});
  appendNew(&list, "b", 5, {100, 100, 100, 102});  // the jump to it is not counted
  struct Case {
    int32_t stop;
    float limit;
    float length;
    int32_t samples;
  };
  // With stop set, the walk ends at the first point where the length reaches the limit. Limit 5
  // ends after one segment, while 5.5 needs the second and returns 11. The first segment counts
  // even for limit 0, and past 11 the walk goes on into the next stroke.
  const Case cases[] = {{0, 0, 13, 5}, {1, 0, 5, 2}, {1, 5, 5, 2}, {1, 5.5f, 11, 3},
                        {1, 11, 11, 3}, {1, 12, 13, 5}, {1, 100, 13, 5}};
  for (const Case& c : cases) {
    int32_t samples = -1;
    EXPECT_FLOAT_EQ(p_getStrokePathLength(list, c.stop, c.limit, &samples), c.length)
        << c.stop << " " << c.limit;
    EXPECT_EQ(samples, c.samples) << c.stop << " " << c.limit;
  }
  // A null list returns 0 and leaves the sample count unwritten, so a caller has to give it a
  // starting value.
  int32_t untouched = -7;
  EXPECT_EQ(p_getStrokePathLength(nullptr, 0, 0, &untouched), 0);
  EXPECT_EQ(untouched, -7);
  EXPECT_EQ(p_getUserMaxSamples(list, 1, 0), 2);
  EXPECT_EQ(p_getUserMaxSamples(list, 1, 1), 5);
  // With the flag at 1 the fraction applies to the length: half of 13 is 6.5, which is reached at
  // 11 after 3 samples.
  EXPECT_EQ(p_getUserMaxSamples(list, 1, 0.5f), 3);
  EXPECT_EQ(p_getUserMaxSamples(list, 0, 0.5f), 2);  // 5 points x 0.5, truncated
  EXPECT_EQ(p_countStrokePoints(list), 5);
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, RecordedStrokesGrowAlsoWhenDuplicated) {
  PaintStroke* list = nullptr;
  PaintStroke* rec = p_createStroke(5, 2, 0, 0, 0, 0, "rec", nullptr, nullptr, nullptr, 4, 1);
  ASSERT_NE(rec, nullptr);
  p_appendStroke(&list, rec);
  // The stored values follow from the index, so any point can be checked later without keeping a
  // list.
  for (int i = 0; i < 70; ++i) p_addStrokeShortPoint(rec, int16_t(i), int16_t(-i), 50, 7);
  EXPECT_EQ(rec->pointCount, 70);
  EXPECT_EQ(rec->left_tangent_data_points, nullptr);
  // The copy's arrays hold exactly its 70 points, tangents included.
  PaintStroke* copy = p_duplicateStroke(&list, rec, "copy", 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->left_tangent_data_points, nullptr);
  // The copied arrays are full at 70 points, so the very first of these additions has to enlarge
  // them and carry over the old contents.
  for (int i = 70; i < 170; ++i) p_addStrokeShortPoint(copy, int16_t(i), int16_t(-i), 50, 7);
  EXPECT_EQ(copy->pointCount, 170);
  // Points are numbered from 1 here, so point n holds n - 1 and 1 - n. The four numbers are the
  // ends of the copied part and of the added part.
  for (int32_t n : {1, 70, 71, 170}) {
    int16_t a = 0, b = 0, c = 0, d = 0;
    p_getStrokeShortPoint(copy, n, &a, &b, &c, &d);
    EXPECT_EQ(a, n - 1);
    EXPECT_EQ(b, 1 - n);
    EXPECT_EQ(c, 50);
    EXPECT_EQ(d, 7);
  }
  int16_t kept = 99;
  // 0 and 171 lie just outside the range: nothing is written. Outputs that are not wanted may be
  // null.
  p_getStrokeShortPoint(copy, 0, &kept, nullptr, nullptr, nullptr);
  p_getStrokeShortPoint(copy, 171, &kept, nullptr, nullptr, nullptr);
  EXPECT_EQ(kept, 99);
  // A copy of the grown copy reads all four of its arrays whole.
  PaintStroke* again = p_duplicateStroke(&list, copy, nullptr, 0);
  ASSERT_NE(again, nullptr);
  // A recorded point is four 16-bit values, or 8 bytes.
  EXPECT_EQ(std::memcmp(again->data_points, copy->data_points, 170 * 8), 0);
  {
    // The same failing allocator meets two cases. rec still has room and needs no memory, so its
    // point is stored. again is exactly full, so growing fails and the point is dropped with the
    // count unchanged.
    FaultAllocator failing(1);
    p_addStrokeShortPoint(rec, 1, 1, 1, 1);
    p_addStrokeShortPoint(again, 1, 1, 1, 1);  // full: needs to grow
  }
  EXPECT_EQ(rec->pointCount, 71);  // room left in its block
  EXPECT_EQ(again->pointCount, 170);
  // Float strokes take no 16-bit points.
  PaintStroke* flat = appendNew(&list, "flat");
  p_addStrokeShortPoint(flat, 1, 2, 3, 4);
  // The record still has the two points it was made with.
  EXPECT_EQ(flat->pointCount, 2);
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, DeletingAndCopyingPoints) {
  PaintStroke* s = makeStroke("s", 5, {0, 0, 1, 1, 2, 2});
  // Points are indexed from 0 in these calls, so with three points both 3 and -1 are out of range
  // and ignored.
  p_deleteStrokePoint(s, 3);
  p_deleteStrokePoint(s, -1);
  EXPECT_EQ(points(s), (std::vector<float>{0, 0, 1, 1, 2, 2}));
  p_deleteStrokePoint(s, 2);
  EXPECT_EQ(points(s), (std::vector<float>{0, 0, 1, 1}));
  // The duplicate goes right after its source, also when that is the last point.
  p_copyStrokePoint(s, 1);
  EXPECT_EQ(points(s), (std::vector<float>{0, 0, 1, 1, 1, 1}));
  p_copyStrokePoint(s, 0);
  EXPECT_EQ(points(s), (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
  {
    FaultAllocator failing(3);  // the third of the four new arrays
    p_copyStrokePoint(s, 0);
    // Two new arrays had been made before the third failed; they must have been freed, and the old
    // arrays must still be in use with their points unchanged.
    EXPECT_TRUE(FaultAllocator::live.empty());
  }
  EXPECT_EQ(points(s), (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(p_reallocStrokeData(s, 0), 0);
  // Index 0 is valid until the last point has gone, as the rest move down each time.
  for (int i = 0; i < 4; ++i) p_deleteStrokePoint(s, 0);
  EXPECT_EQ(s->pointCount, 0);
  // Disposal sets the caller's pointer to null, which is what makes the second call harmless. A
  // null address is accepted as well.
  p_disposeStroke(&s);
  EXPECT_EQ(s, nullptr);
  p_disposeStroke(&s);
  p_disposeStroke(nullptr);
}

// --- undo ---

TEST_F(StrokeList, UndoOfADeletionAlternates) {
  PaintStroke* list = abc(3);
  PaintStroke* b = list->next;
  p_deleteStroke(&list, b);
  EXPECT_EQ(order(list), "a c");
  // The undo holds the removed record itself and not a copy, so pointers to b stay valid until the
  // undo is cleared or replaced.
  EXPECT_EQ(p_getUndoStrokes(), b);
  // A restored stroke comes back at the end and not in its old place, hence "a c b". Each further
  // undo takes it out or puts it back.
  const char* after[] = {"a c b", "a c", "a c b", "a c"};
  for (const char* expected : after) {
    p_undoStroke(&list);
    EXPECT_EQ(order(list), expected);
  }
  // The selected strokes go together, in their order.
  p_undoStroke(&list);
  // The list is "a c b" now, so a and b are selected with c between them.
  list->selected = 1;
  list->next->next->selected = 1;
  p_deleteSelectedStroke(&list);
  EXPECT_EQ(order(list), "c");
  EXPECT_EQ(order(p_getUndoStrokes()), "a b");
  // The old head was removed, so the new one must not point back to it.
  EXPECT_EQ(list->previous, nullptr);
  p_deleteSelectedStroke(&list);  // nothing selected: the undo stays
  EXPECT_EQ(order(p_getUndoStrokes()), "a b");
  // Strokes lose their selection on the way into the undo, so they come back unselected.
  EXPECT_EQ(p_getUndoStrokes()->selected, 0);
  p_undoStroke(&list);
  EXPECT_EQ(order(list), "c a b");
  p_undoStroke(&list);
  EXPECT_EQ(order(list), "c");
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, UndoOfAnAdditionTakesTheLastStrokeOutAndBack) {
  PaintStroke* list = nullptr;
  p_undoStroke(&list);  // nothing to do
  EXPECT_EQ(list, nullptr);
  list = abc(2);
  // Nothing was deleted, so undo treats the last stroke as the latest addition and moves it to the
  // undo.
  p_undoStroke(&list);
  EXPECT_EQ(order(list), "a");
  p_undoStroke(&list);
  EXPECT_EQ(order(list), "a b");
  p_undoStroke(&list);  // b is the mark now: it goes with what follows it
  EXPECT_EQ(order(list), "a");
  // Handing the whole list over empties it and undo brings it all back.
  p_disposeAllStrokes(&list, 1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(order(p_getUndoStrokes()), "a");
  p_undoStroke(&list);
  EXPECT_EQ(order(list), "a");
  p_undoStroke(&list);
  EXPECT_EQ(list, nullptr);
  p_undoStroke(&list);
  EXPECT_EQ(order(list), "a");
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, UndoOfSavedStatesSwapsThemBackAndForth) {
  PaintStroke* list = abc(2);
  // Only strokes with a saved state take part. Undo exchanges the live state with the saved one,
  // so medium goes from 5 to 0 and the next undo brings 5 back, and the channel values move with
  // it.
  p_saveStrokeState(list);
  list->medium = 5;
  ChSetValue(list->chColour1R, 10);
  list->next->medium = 3;  // not saved: left alone
  p_undoStroke(&list);
  EXPECT_EQ(list->medium, 0);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(list->chColour1R), 100);
  p_undoStroke(&list);
  EXPECT_EQ(list->medium, 5);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(list->chColour1R), 10);
  EXPECT_EQ(list->next->medium, 3);
  // While a saved state exists, undo swaps states and does not take the last stroke out of the
  // list.
  EXPECT_EQ(order(list), "a b");
  p_disposeAllStrokes(&list, 0);
}

// Hands the last block of a stroke record's size that was freed to the next allocation of that
// size, as a heap may: a new stroke then lies where a freed one was.
struct Recycler {
  // Holds one block at a time; it is empty again once the block has been handed out.
  static inline void* kept = nullptr;
  static void* callocHook(size_t c, size_t n) {
    // Compares the total size, so requests of other sizes go to the normal heap. The block is
    // cleared first, because callers of calloc rely on zeroed memory.
    if (c * n == sizeof(PaintStroke) && kept) {
      void* b = kept;
      kept = nullptr;
      std::memset(b, 0, sizeof(PaintStroke));
      return b;
    }
    return std::calloc(c, n);
  }
  static void freeHook(void* b) {
    // Keeps back only blocks listed in strokes, and only while none is held. Anything else is
    // really freed.
    if (!kept && std::find(strokes.begin(), strokes.end(), b) != strokes.end()) {
      kept = b;
      return;
    }
    std::free(b);
  }
  static inline std::vector<void*> strokes;
};

TEST_F(StrokeList, AMarkWhoseStrokeWasFreedNeverMatchesAStrokeAtItsAddress) {
  const PaintSystemAllocator plain = p_systemAllocator;
  // A failed ASSERT leaves the test early, before the plain allocator is put back by hand; this
  // guard covers that way out.
  Keep<PaintSystemAllocator> keepAllocator(p_systemAllocator);
  PaintStroke* list = abc(3);
  PaintStroke* b = list->next;
  p_deleteStroke(&list, b);
  p_undoStroke(&list);  // b is back at the end and is the mark
  EXPECT_EQ(order(list), "a c b");
  Recycler::strokes = {b};
  p_systemAllocator.calloc = Recycler::callocHook;
  p_systemAllocator.free = Recycler::freeHook;
  // b leaves the list without the undo (as freeing a whole list does) and a new stroke takes
  // its place in memory.
  p_unlinkStroke(&list, b);
  p_disposeStroke(&b);
  PaintStroke* n = appendNew(&list, "n");
  // Without the same address the rest would prove nothing, so the test stops here if the block was
  // not reused.
  ASSERT_EQ(static_cast<void*>(n), Recycler::strokes[0]);
  appendNew(&list, "after");
  p_systemAllocator = plain;
  // Undo takes out only the last addition: the new stroke is not the old mark.
  p_undoStroke(&list);
  EXPECT_EQ(order(list), "a c n");
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, PasteNamesAreFoundInTheListAndInTheUndo) {
  PaintStroke* list = abc(2);
  // Made with p_strdup because the record owns the name and frees it.
  list->paste_name = p_strdup("cut1");
  EXPECT_EQ(p_strokePasteNameInList(list, "cut1"), 1);
  EXPECT_EQ(p_strokePasteNameInList(list, nullptr), 0);
  p_deleteStroke(&list, list);
  // The stroke is now only in the undo, from where it can still return, so its paste name has to
  // count as in use. After the undo is cleared the name is free again.
  EXPECT_EQ(p_strokePasteNameInList(list, "cut1"), 1);
  EXPECT_EQ(p_strokePasteNameInList(list, "cut2"), 0);
  p_setPastePrefixName(list, "geo");
  EXPECT_STREQ(list->paste_prefix_name, "geo");
  p_setPastePrefixName(list, nullptr);
  EXPECT_EQ(list->paste_prefix_name, nullptr);
  p_clearUndoBuffer();
  EXPECT_EQ(p_strokePasteNameInList(list, "cut1"), 0);
  p_disposeAllStrokes(&list, 0);
}

// --- boxes, merging, passes and tests over a list ---

TEST(StrokeBoxes, BoxesOverlapOnSharedEdgesAndEnclosure) {
  // Boxes are given as left, top, right and bottom, and touching counts as overlap. In the cross
  // neither box has a corner inside the other, so testing corners alone would miss it. A gap of 1
  // is already a miss.
  struct Case {
    int32_t a[4], b[4];
    int32_t overlap;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, 1},     // a shared edge
      {{0, 0, 10, 10}, {10, 10, 20, 20}, 1},    // a shared corner
      {{0, 0, 100, 100}, {10, 10, 20, 20}, 1},  // a encloses b
      {{10, 10, 20, 20}, {0, 0, 100, 100}, 1},  // b encloses a
      {{0, 5, 30, 8}, {10, 0, 20, 20}, 1},      // a cross
      {{0, 0, 10, 10}, {11, 0, 20, 10}, 0},
      {{0, 0, 10, 10}, {0, 11, 10, 20}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(p_boxInBox(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]),
              c.overlap)
        << c.a[0] << "," << c.a[1] << " " << c.b[0] << "," << c.b[1];
}

TEST_F(StrokeList, StrokesInABoxByTheirTransformedBounds) {
  PaintStroke* list = nullptr;
  PaintStroke* rect = appendNew(&list, "r", 0, {100, 100, 120, 110});
  EXPECT_EQ(p_strokeInBox(list, 0, 0, 50, 50, 0), 0);
  // The rectangle begins at 100 and the box ends at 95.9; with the margin it reaches 100.9 and
  // touches. The box before it ended at 50 and stays well short.
  EXPECT_EQ(p_strokeInBox(list, 0, 0, 95.9f, 95.9f, 0), 1);  // the box has a margin of 5
  // Moves the rectangle to x 0 to 20 through its channel, leaving the points alone. A box from 26
  // reaches back only to 21 and misses, so the bounds do follow the transform.
  ChSetValue(rect->chTX, -100);
  EXPECT_EQ(p_strokeInBox(list, 0, 90, 10, 100, 0), 1);
  EXPECT_EQ(p_strokeInBox(list, 26, 90, 30, 100, 0), 0);
  // A stroke of type 3 counts as in the box wherever the box is, although its point lies at 5000.
  // With a last argument of 1 only selected strokes are looked at, so it first has to be selected.
  PaintStroke* fill = appendNew(&list, "f", 3, {5000, 5000});
  EXPECT_EQ(p_strokeInBox(list, -900, -900, -800, -800, 0), 1);
  EXPECT_EQ(p_strokeInBox(list, -900, -900, -800, -800, 1), 0);
  fill->selected = 1;
  EXPECT_EQ(p_strokeInBox(list, -900, -900, -800, -800, 1), 1);
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, MergeThenSplitGivesBothListsBack) {
  PaintStroke* geometry = abc(3);
  PaintStroke* paste = nullptr;
  // Type 6 is what tells these strokes from the geometry when the list is split again.
  appendNew(&paste, "p1", 6, {0, 0});
  appendNew(&paste, "p2", 6, {0, 0});
  PaintStroke* merged = nullptr;
  p_mergeStrokes(&merged, geometry, paste);
  EXPECT_EQ(order(merged), "a b c p1 p2");
  PaintStroke *g = nullptr, *p = nullptr;
  p_splitStrokes(merged, &g, &p);
  EXPECT_EQ(order(g), "a b c");
  EXPECT_EQ(order(p), "p1 p2");
  // Merging links the records themselves, so splitting gives back the same heads and the merged
  // pointer owns nothing of its own. Only the two parts are freed at the end.
  EXPECT_EQ(g, geometry);
  EXPECT_EQ(p, paste);
  PaintStroke* one = nullptr;
  // With one side empty the result is the other list itself.
  p_mergeStrokes(&one, nullptr, p);
  EXPECT_EQ(one, p);
  p_mergeStrokes(&one, nullptr, nullptr);
  EXPECT_EQ(one, nullptr);
  PaintStroke *g2 = nullptr, *p2 = nullptr;
  p_splitStrokes(nullptr, &g2, &p2);
  EXPECT_EQ(g2, nullptr);
  EXPECT_EQ(p2, nullptr);
  p_disposeAllStrokes(&g, 0);
  p_disposeAllStrokes(&p, 0);
}

TEST_F(StrokeList, MaskAndCutOutPassesPutEveryTreeBack) {
  PaintStroke* list = abc(2);
  PaintStroke* b = list->next;
  list->medium = 3;
  list->filter_on = 1;
  list->aux_draw_type = 3;
  list->draw_type1 = 2;
  b->aux_draw_type = 5;
  b->gradient_type = 1;
  p_setStrokeChannelColour(&list->chColour1R, &list->chColour1G, &list->chColour1B, 0x102030);
  ChSetValue(b->chMaskA, 40);
  ChKey(list->chColour2G, 4, 1);
  const std::string trees[] = {tree(list), tree(b)};
  // Remembers where the slots point. A pass exchanges these pointers, and afterwards equal values
  // would not be enough: the very same nodes must be back.
  ChannelStruct* const slots[] = {list->chColour1R, list->chColour2G, list->chColour3B,
                                  list->chBrushColor};

  // The pass changes the record, not the tree: drawing fields get new values and the colour slots
  // point at other nodes, while the tree's text stays the same. The matching unset call must
  // follow to restore both.
  p_setPaintBothParameters(list, 0, 0, 5);
  EXPECT_EQ(list->medium, 0);
  EXPECT_EQ(list->aux_draw_type, 4);
  EXPECT_EQ(b->aux_draw_type, 0);  // a gradient stroke draws no extra
  EXPECT_EQ(list->paste_blend_type, 5);
  EXPECT_NE(list->chColour1R, slots[0]);
  EXPECT_EQ(p_getColour1(list), p_getMaskColour(list));
  // 40 percent is 102, or 0x66, in each byte.
  EXPECT_EQ(p_getColour1(b), 0x666666u);  // 40 % grey
  EXPECT_EQ(tree(list), trees[0]);         // the tree itself is not touched
  p_unsetPaintBothParameters(list);
  EXPECT_EQ(list->medium, 3);
  EXPECT_EQ(list->filter_on, 1);
  EXPECT_EQ(list->aux_draw_type, 3);
  EXPECT_EQ(b->aux_draw_type, 5);
  EXPECT_EQ(list->chColour1R, slots[0]);
  EXPECT_EQ(p_getColour1(list), 0x102030u);

  // The unset call needs the same flag as the set call. With 1 the draw type becomes 0 and the
  // brush colour slot is exchanged as well; with 0 both keep what they had.
  for (int32_t flag : {1, 0}) {
    p_setCutParameters(list, 0, 0, 0, 0, 100, 0xFFFFFF, flag);
    EXPECT_EQ(list->medium, 0);
    EXPECT_EQ(list->draw_type1, flag ? 0 : 2);
    EXPECT_EQ(p_getColour1(list), 0xFFFFFFu);
    EXPECT_EQ(p_getColour2(list), 0xFFFFFFu);
    EXPECT_EQ(p_getColour3(b), 0xFFFFFFu);
    EXPECT_EQ(list->chBrushColor != slots[3], flag == 1);
    p_unsetCutParameters(list, flag);
    EXPECT_EQ(list->medium, 3);
    EXPECT_EQ(list->draw_type1, 2);
    EXPECT_EQ(list->aux_draw_type, 3);
  }
  EXPECT_EQ(tree(list), trees[0]);
  EXPECT_EQ(tree(b), trees[1]);
  const ChannelStruct* const after[] = {list->chColour1R, list->chColour2G, list->chColour3B,
                                        list->chBrushColor};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], slots[i]);
  // No channel may stay parked once the passes are over.
  for (ChannelStruct* parked : list->parkedChannels) EXPECT_EQ(parked, nullptr);
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, TestsOverAList) {
  PaintStroke* list = abc(2);
  PaintStroke* b = list->next;
  EXPECT_EQ(p_anyTransparentStroke(nullptr), 0);
  struct Opacity {
    float value;
    int32_t transparent;
  };
  // The limit lies at 99.5, which still counts as opaque, while 99.4 is transparent. Only b is
  // changed, so one such stroke is enough.
  for (const Opacity& o : {Opacity{100, 0}, Opacity{99.5f, 0}, Opacity{99.4f, 1}, Opacity{0, 1}}) {
    ChSetValue(b->chBrushColor, o.value);
    EXPECT_EQ(p_anyTransparentStroke(list), o.transparent) << o.value;
  }
  EXPECT_EQ(p_anyOutlineFuzzyStroke(list), 0);
  b->draw_type1 = 3;
  EXPECT_EQ(p_anyOutlineFuzzyStroke(list), 1);
  // Type 3 cancels the effect of draw type 3, so the same stroke no longer counts.
  b->type = 3;
  EXPECT_EQ(p_anyOutlineFuzzyStroke(list), 0);
  EXPECT_EQ(p_anyGradientOrPasteStroke(list), 0);
  b->gradient_type = 2;
  EXPECT_EQ(p_anyGradientOrPasteStroke(list), 1);
  b->gradient_type = 0;
  b->type = 6;
  EXPECT_EQ(p_anyGradientOrPasteStroke(list), 1);
  EXPECT_EQ(p_anyNonWhiteStroke(list), 0);
  p_setSelectedStrokeColour(list, 0x00FF00, 1);  // nothing selected
  EXPECT_EQ(p_anyNonWhiteStroke(list), 0);
  // Plants a key so that its removal can be seen: setting the colour must drop it, or the key
  // would still decide the value at its frame.
  ChKey(b->chColour1G, 3, 1);
  b->selected = 1;
  p_setSelectedStrokeColour(list, 0x00FF00, 1);
  EXPECT_EQ(p_anyNonWhiteStroke(list), 1);
  EXPECT_EQ(p_getColour1(b), 0x00FF00u);
  EXPECT_EQ(ChGetKeyFromIndex(b->chColour1G, 0), nullptr);  // its keys went
  // The first stroke is not selected and keeps its white.
  EXPECT_EQ(p_getColour1(list), 0xFFFFFFu);
  struct Background {
    PaintStroke *geometry, *paste;
    int32_t all, menu, shown;
  };
  // Nothing is shown unless all is set. Then menu 1 needs a paste list and menu 2 a geometry list,
  // whatever the other one is; menu 0 shows nothing.
  const Background cases[] = {{list, list, 0, 1, 0},       {list, list, 1, 1, 1},
                              {list, nullptr, 1, 1, 0},    {list, nullptr, 1, 2, 1},
                              {nullptr, list, 1, 2, 0},    {list, list, 1, 0, 0}};
  for (const Background& c : cases)
    EXPECT_EQ(p_anyBackgroundStroke(c.geometry, c.paste, c.all, c.menu), c.shown);
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeList, ScalingMovesFloatAndSixteenBitPoints) {
  PaintStroke* flat = makeStroke("f", 5, {10, 20, -4, 6});
  // A point is moved by the centre, scaled and then offset: x 10 gives (10 - 1) x 2 + 100 = 118,
  // and y 20 gives (20 - 2) x 0.5 + 200 = 209.
  p_scaleOneStroke(flat, 2, 0.5f, 1, 2, 100, 200);
  EXPECT_EQ(points(flat), (std::vector<float>{118, 209, 90, 202}));
  PaintStroke* rec = p_createStroke(5, 2, 0, 0, 0, 0, "rec", nullptr, nullptr, nullptr, 4, 1);
  ASSERT_NE(rec, nullptr);
  // The last sample overflows on purpose: (20000 - 10) x 2 + 4 is 39984, which must stop at 32767
  // instead of wrapping to a negative number. Its y stops at -32768.
  const int16_t samples[][4] = {{100, 200, 50, 90}, {-300, 7, 40, 10}, {20000, -20000, 1, 2}};
  for (const auto& p : samples) p_addStrokeShortPoint(rec, p[0], p[1], p[2], p[3]);
  p_scaleOneStroke(rec, 2, 2, 10, 0, 4, -4);
  for (int i = 0; i < 3; ++i) {
    int16_t x, y, pressure, direction;
    p_getStrokeShortPoint(rec, i + 1, &x, &y, &pressure, &direction);
    const long ex = std::lround((samples[i][0] - 10.0) * 2 + 4);
    const long ey = std::lround((samples[i][1] - 0.0) * 2 - 4);
    EXPECT_EQ(x, std::clamp(ex, -32768L, 32767L)) << i;
    EXPECT_EQ(y, std::clamp(ey, -32768L, 32767L)) << i;
    // The other two values of a sample are not coordinates and must come through unscaled.
    EXPECT_EQ(pressure, samples[i][2]);
    EXPECT_EQ(direction, samples[i][3]);
  }
  p_disposeStroke(&flat);
  p_disposeStroke(&rec);
}

// --- allocation failures ---

// Runs `make` with the k-th allocation failing for k = 1, 2, ... until it runs whole; after
// each failing run `check` sees the result, which the caller frees; nothing made may stay.
template <typename Make, typename Check>
int32_t everyFailure(Make make, Check check) {
  // The result is the first k that is never reached, one more than the number of allocations in a
  // whole run. The callers compare it with a minimum to be sure the failures really were tried.
  int32_t k = 1;
  for (;; ++k) {
    bool whole;
    {
      FaultAllocator failing(k);
      PaintStroke* made = make();
      // Read before check runs, so that it describes make alone.
      whole = FaultAllocator::ranWhole();
      check(made, whole);
      EXPECT_TRUE(FaultAllocator::live.empty()) << "allocation " << k << " leaves "
                                                << FaultAllocator::live.size() << " blocks";
    }
    // The cap ends the loop if no run ever completes.
    if (whole || k > 200) break;
  }
  return k;
}

TEST_F(StrokeList, EveryAllocationOfCreationCopiesAndCopyAllMayFail) {
  PaintStroke* source = makeStroke("src", 5, {1, 2, 3, 4, 5, 6});
  source->paste_name = p_strdup("paste");
  source->paste_prefix_name = p_strdup("prefix");
  p_addShape(source, 1);
  p_addShape(source, 9);
  PaintStroke* list = abc(2);
  p_appendStroke(&list, source);

  const int32_t create = everyFailure(
      [] {
        return p_createStroke(5, 0, 4, 0, 0, 0, "n", "p", "c", "x", 2, 0);
      },
      [](PaintStroke* made, bool whole) {
        // Creation is all or nothing: any failure gives null, which disposal accepts.
        EXPECT_EQ(made != nullptr, whole);
        p_disposeStroke(&made);
      });
  EXPECT_GE(create, 8);  // record, four names, four arrays, correction name

  const int32_t duplicate = everyFailure(
      [&] { return p_duplicateStroke(&list, source, nullptr, 1); },
      [&](PaintStroke* made, bool whole) {
        // The test runs one way only: a whole run must give a copy, but a run with a failure may
        // also give one. If it does, the copy has to be complete in points and shapes.
        if (whole) {
          EXPECT_NE(made, nullptr);
        }
        if (made) {
          EXPECT_EQ(p_checkShapeNum(made), 1);
          EXPECT_EQ(points(made), points(source));
          // The copy was appended to the list, so it is unlinked before it is freed; the next
          // round then starts from the same three strokes.
          p_unlinkStroke(&list, made);
          p_disposeStroke(&made);
        }
        EXPECT_EQ(order(list), "a b src");
      });
  EXPECT_GE(duplicate, 10);

  const int32_t copyAll = everyFailure(
      [&] { return p_copyAllStrokes(list); },
      [&](PaintStroke* copies, bool whole) {
        const std::string got = order(copies);
        const std::string all = "stroke0 stroke0 stroke0";
        if (whole) {
          EXPECT_EQ(got, all);
        } else {
          // After a failure the result may be shorter, but what is there must be the first strokes
          // of the full result. Every name is "stroke0", as menu 0 does not count.
          EXPECT_EQ(all.compare(0, got.size(), got), 0) << got;
        }
        for (PaintStroke* c = copies; c; c = c->next) EXPECT_EQ(p_checkShapeNum(c), 1);
        p_disposeAllStrokes(&copies, 0);
      });
  // Three strokes with at least nine allocations each.
  EXPECT_GE(copyAll, 3 * 9);
  EXPECT_EQ(order(list), "a b src");
  p_disposeAllStrokes(&list, 0);
}

}  // namespace
