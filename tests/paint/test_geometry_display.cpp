// The geometry redraw: the medium buffers prepared only when the medium changes from one
// stroke to the next, the medium swap and its way back, the stroke's brush in place of the
// live one, the menu loaded from a stroke, the filter names a stroke may load, filter setups
// that fill only part of Paint's group, and the tables of the show tint and the gradient
// opacity blend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/library_path.h"
#include "channels/channel.h"
#include "effects/filter.h"
#include "frames/memory.h"
#include "paint/brushset.h"
#include "paint/brush_library.h"
#include "paint/correct.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/lookup.h"
#include "paint/modes.h"
#include "paint/runs.h"
#include "paint/stroke_list.h"
#include "paint/stroke_params.h"
#include "paint/stroke_transform.h"
#include "platform/bytes/bigendian.h"
#include "tests/effects/filter_setup_texts.h"
#include "shell/graphics.h"
#include "tests/paint/geometry_fixture.h"
#include "tests/paint/stroke_settings_keep.h"
#include "tests/paint/stroke_list_fixture.h"

namespace {

using paint_test::Keep;

using geometry_test::GeometryScreen;
using geometry_test::LinkedList;
using geometry_test::Medium;
using geometry_test::give;
using frame_screen::Bytes;

// The menu refresh and the stroke medium swap load a stroke's settings into the live ones.
class GeometryDisplay : public GeometryScreen {
 protected:
  paint_test::KeptStrokeSettings kept_;
};

TEST_F(GeometryDisplay, MediumIsPreparedOnlyWhenItChangesFromOneStrokeToTheNext) {
  struct Case {
    const char* what;
    Medium first, second;
    int32_t mode;
    int64_t preparations;
  };
  Medium solid, clone{.medium = 1, .cloneX = 3, .cloneY = 4};
  Medium otherClone = clone;
  otherClone.cloneX = 5;
  Medium fainter = solid, redder = solid, gradient = solid, paste = solid;
  fainter.opacity = 60, redder.red = 40, gradient.gradient = 1, paste.type = 6;
  const Case cases[] = {
      {"two equal strokes", solid, solid, 2, 1},
      {"two equal strokes, accumulated", solid, solid, 3, 1},
      {"clones with one offset", clone, clone, 2, 1},
      {"a clone with another offset", clone, otherClone, 2, 2},
      {"another opacity", solid, fainter, 2, 2},
      {"another colour", solid, redder, 2, 2},
      {"a gradient always", gradient, gradient, 2, 2},
      {"a paste never", solid, paste, 2, 1},
      {"direct drawing prepares nothing", solid, fainter, 0, 0},
      {"outline preview prepares nothing", solid, fainter, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestStroke a, b;
    give(a.get(), c.first);
    give(b.get(), c.second);
    LinkedList list({a.get(), b.get()});
    const int64_t before = geometryMediumPreparations;
    p_updateScreenStroke(list.head(), c.mode, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(geometryMediumPreparations - before, c.preparations);
  }
}

TEST_F(GeometryDisplay, StrokesOfOneRedrawShowWhatEachDrawnAloneShows) {
  // Two filled boxes of one medium, then one of another, side by side, at final quality with
  // 3 x 3 samples. Drawn in one redraw, each box and the z plane after the last are as when the
  // boxes are drawn one redraw each.
  Keep<int32_t> ksamples{paintGeometryAntialiasNumeric.Value};
  paintGeometryAntialiasNumeric.Value = 3;
  Medium fainter;
  fainter.red = 40;
  const std::vector<std::pair<std::vector<float>, Medium>> boxes = {
      {{4, 6, 18, 22}, {}}, {{24, 6, 38, 22}, {}}, {{44, 6, 58, 22}, fainter}};
  std::vector<PaintStroke*> strokes;
  for (const auto& [xy, medium] : boxes) {
    strokes.push_back(stroke_list_test::makeStroke("box", 0, xy));
    give(strokes.back(), medium);
    p_findOneStrokeBBox(strokes.back());
  }
  const Bytes destination = t_;
  auto redraw = [&](std::vector<PaintStroke*> list, Bytes* z) {
    LinkedList linked(std::move(list));
    t_ = destination;
    p_updateScreenStroke(linked.head(), 2, 0, 0, nullptr, 0, 0);
    *z = readPlane(SRC_ZBUFFER);
    return bb_;
  };
  Bytes together, alone, zTogether, zAlone;
  together = redraw(strokes, &zTogether);
  for (size_t k = 0; k < strokes.size(); ++k) {
    SCOPED_TRACE(k);
    alone = redraw({strokes[k]}, &zAlone);
    const auto& xy = boxes[k].first;
    int differ = 0;
    for (int y = int(xy[1]) - 2; y <= int(xy[3]) + 2; ++y)
      for (int x = int(xy[0]) - 2; x <= int(xy[2]) + 2; ++x)
        differ += at(together, size_t(y) * W + size_t(x)) != at(alone, size_t(y) * W + size_t(x));
    EXPECT_EQ(differ, 0);
    EXPECT_NE(at(alone, size_t(14) * W + size_t(xy[0] + 7)) & 0xFFFFFF,
              at(destination, size_t(14) * W + size_t(xy[0] + 7)) & 0xFFFFFF);
  }
  EXPECT_EQ(zTogether, zAlone);  // the last box's medium, laid over the whole canvas
  for (PaintStroke* s : strokes) p_disposeAllStrokes(&s, 0);
}

TEST_F(GeometryDisplay, OverlappingStrokesOfOneRedrawShowWhatTheyShowDrawnOneAfterAnother) {
  // A box, a disc over its corner and a polygon over both, of one medium, at final quality with
  // 3 x 3 samples, on both accumulations. Drawn in one redraw, the canvas and the z plane after
  // the last stroke are as when each stroke is drawn over the last one's result by a redraw of
  // its own: no coverage of one stroke is left where the next accumulates.
  Keep<int32_t> ksamples{paintGeometryAntialiasNumeric.Value}, kacbuf{GraphicsAcbuf};
  paintGeometryAntialiasNumeric.Value = 3;
  const std::vector<std::pair<int32_t, std::vector<float>>> shapes = {
      {0, {4, 5, 30, 27}}, {1, {27, 24, 41, 26}}, {5, {10, 40, 56, 8, 50, 44, 20, 22}}};
  std::vector<PaintStroke*> strokes;
  for (const auto& [type, xy] : shapes) {
    strokes.push_back(stroke_list_test::makeStroke("shape", type, xy));
    give(strokes.back(), Medium{.type = uint8_t(type)});
    p_findOneStrokeBBox(strokes.back());
  }
  const Bytes destination = t_;
  auto redraw = [&](std::vector<PaintStroke*> list, const Bytes& canvas, Bytes* z) {
    LinkedList linked(std::move(list));
    t_ = canvas;
    p_updateScreenStroke(linked.head(), 2, 0, 0, nullptr, 0, 0);
    *z = readPlane(SRC_ZBUFFER);
    return bb_;
  };
  for (int32_t hardware : {0, 1}) {
    SCOPED_TRACE(hardware);
    GraphicsAcbuf = hardware;
    Bytes zTogether, zLast;
    const Bytes together = redraw(strokes, destination, &zTogether);
    Bytes last = destination;
    for (PaintStroke* s : strokes) last = redraw({s}, last, &zLast);
    EXPECT_NE(together, destination);
    EXPECT_EQ(together, last);
    EXPECT_EQ(zTogether, zLast);
  }
  for (PaintStroke* s : strokes) p_disposeAllStrokes(&s, 0);
}

TEST_F(GeometryDisplay, HiddenAndOutOfRangeStrokesAreNeitherDrawnNorPrepared) {
  TestStroke hidden, later, selectedOut;
  give(hidden.get(), {}), give(later.get(), {.opacity = 40}), give(selectedOut.get(), {.opacity = 20});
  hidden->hide = 1;
  later->start_frame = 5;
  LinkedList list({hidden.get(), later.get(), selectedOut.get()});
  const int64_t before = geometryMediumPreparations;
  p_updateScreenStroke(list.head(), 2, 1, 0, nullptr, 0, 0);  // selected only: none is selected
  p_updateScreenStroke(list.head(), 2, 0, 0, nullptr, 0, 0);  // only the third is active
  EXPECT_EQ(geometryMediumPreparations - before, 1);
}

// A shape whose transform's channels are finite but whose box on the screen is no number (a
// scale near the float's top) is redrawn without fault: its coverage box narrows nothing.
TEST_F(GeometryDisplay, AShapeWhoseScreenBoxIsNoNumberIsRedrawn) {
  struct Case {
    const char* name;
    float sx, sy, rz, cx, cy;
  } cases[] = {
      {"huge scale, rotated", 3e38f, 3e38f, 45, 0, 0},
      {"huge scale about a centre", 3e38f, 1, 0, 20, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintStroke* s = stroke_list_test::makeStroke("box", 0, {4, 6, 18, 22});
    give(s, Medium{});
    p_findOneStrokeBBox(s);
    ChSetValue(s->chSX, c.sx), ChSetValue(s->chSY, c.sy), ChSetValue(s->chRZ, c.rz);
    ChSetValue(s->chCX, c.cx), ChSetValue(s->chCY, c.cy);
    {
      LinkedList linked({s});
      p_updateScreenStroke(linked.head(), 2, 0, 0, nullptr, 0, 0);
    }
    p_disposeAllStrokes(&s, 0);
  }
}

TEST_F(GeometryDisplay, SwappingAStrokeInAndBackRestoresEveryLiveSetting) {
  TestStroke s;
  give(s.get(), {.medium = 1, .filterOn = 0, .opacity = 37, .colourSource = 5, .red = 20, .cloneX = 7, .cloneY = -3});
  std::snprintf(s->filter_name, sizeof s->filter_name, "%s", "blur");
  MaskMode = 2, PaintShow = 1, PaintMedium = 4, PaintFilter = 0, BrushColorNumeric.Value = 81, BrushColorSource = 2;
  CloneX = 11, CloneY = 12, PaintColor = 0x00123456;
  std::snprintf(PaintFilterName, sizeof PaintFilterName, "%s", "sharpen");
  StrokeMediumRecord r;
  p_swapStrokeMedium(1, s.get(), &r);
  EXPECT_EQ(PaintMedium, 1);
  EXPECT_EQ(MaskMode, 0);
  EXPECT_EQ(PaintShow, 0);
  EXPECT_EQ(BrushColorNumeric.Value, 37);
  EXPECT_EQ(BrushColorSource, 5);
  EXPECT_EQ(CloneX, 7);
  EXPECT_EQ(CloneY, -3);
  EXPECT_STREQ(PaintFilterName, "blur");
  EXPECT_EQ(PaintColor, p_getColour1(s.get()));
  p_swapStrokeMedium(0, s.get(), &r);
  EXPECT_EQ(MaskMode, 2);
  EXPECT_EQ(PaintShow, 1);
  EXPECT_EQ(PaintMedium, 4);
  EXPECT_EQ(PaintFilter, 0);
  EXPECT_EQ(BrushColorNumeric.Value, 81);
  EXPECT_EQ(BrushColorSource, 2);
  EXPECT_EQ(CloneX, 11);
  EXPECT_EQ(CloneY, 12);
  EXPECT_EQ(PaintColor, 0x00123456u);
  EXPECT_STREQ(PaintFilterName, "sharpen");
  // The record now names the stroke: the same stroke again needs no preparation.
  EXPECT_EQ(p_strokeMediumChanged(s.get(), &r), 0);
}

// A redraw that meets a stroke whose filter setup is not in the library reports it and leaves
// the live settings, the user's loaded filter included, as they were.
TEST_F(GeometryDisplay, ARedrawStoppedByAMissingStrokeFilterGivesBackEveryLiveSetting) {
  Keep<char[FilterPathSize]> kdir{FilterDirectory};
  Keep<struct FilterGroup> kgroup{FilterGroup}, kpaint{PaintFilterGroup};
  Keep<struct FilterGroup*> kptr{FilterGroupPtr};
  const std::string dir = ZELKO_TEST_TMP;
  std::snprintf(FilterDirectory, sizeof FilterDirectory, "%s", dir.c_str());
  FilterGroup.filter[0].gain = 42.5f;
  FILE* f = std::fopen((dir + "/Sharp.filter").c_str(), "w");
  ASSERT_NE(f, nullptr);
  FilterWriteText(f, "Sharp");
  std::fclose(f);
  TestStroke s;
  give(s.get(), {.medium = 1, .filterOn = 1, .opacity = 37, .colourSource = 5, .cloneX = 7, .cloneY = -3});
  std::snprintf(s->filter_name, sizeof s->filter_name, "%s", "Gone");  // no Gone.filter
  LinkedList list({s.get()});
  for (const int32_t mode : {0, 1, 2})
    for (const int32_t filterOn : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "mask mode " << mode << ", filter " << filterOn);
      char path[LibraryPathSize];
      LibraryMakePath(FilterDirectory, FilterExtension, "Sharp", path);
      ASSERT_EQ(LoadFilterInTo(path, &PaintFilterGroup, 0), 1);
      MaskMode = mode, PaintShow = 1, PaintMedium = 4, PaintFilter = filterOn, BrushColorNumeric.Value = 81;
      BrushColorSource = 2, CloneX = 11, CloneY = 12, PaintColor = 0x00123456;
      std::snprintf(PaintFilterName, sizeof PaintFilterName, "%s", "Sharp");
      int32_t error = 0;
      try {
        p_updateScreenStroke(list.head(), 2, 0, 0, nullptr, 0, 0);
      } catch (const ErrorUnwind& e) {
        error = e.number;
      }
      EXPECT_NE(error, 0) << "the missing setup is reported";
      EXPECT_EQ(MaskMode, mode);
      EXPECT_EQ(PaintShow, 1);
      EXPECT_EQ(PaintMedium, 4);
      EXPECT_EQ(PaintFilter, filterOn);
      EXPECT_STREQ(PaintFilterName, "Sharp");
      EXPECT_EQ(BrushColorNumeric.Value, 81);
      EXPECT_EQ(BrushColorSource, 2);
      EXPECT_EQ(CloneX, 11);
      EXPECT_EQ(CloneY, 12);
      EXPECT_EQ(PaintColor, 0x00123456u);
      EXPECT_EQ(PaintFilterGroup.filter[0].gain, 42.5f);
      EXPECT_STREQ(PaintFilterGroup.name, "Sharp");
    }
}

// Paint's one filter group is loaded by the stroke swap-in, by the swap-back of a redraw, by a
// filter chosen from the library and by the filter turned on. A setup that fills only part of
// the group (a text file cut short or stopped inside a block, an old binary file with fewer
// records) paints with its own filters alone, whichever five-filter setup was loaded just
// before it; a whole setup still loads as it did.
TEST_F(GeometryDisplay, AFilterSetupFillingPartOfTheGroupKeepsNothingOfTheSetupLoadedBefore) {
  Keep<char[FilterPathSize]> kdir{FilterDirectory};
  Keep<char[LibraryPathSize]> kfile{Library_File};
  Keep<struct FilterGroup> kgroup{FilterGroup}, kpaint{PaintFilterGroup};
  Keep<struct FilterGroup*> kptr{FilterGroupPtr};
  Keep<FilterStruct> kedit{FilterEdit};
  Keep<float> keffect{FilterEffect.FloatValue};
  Keep<int32_t> kmenu{PaintMenu}, kpending{PaintPreparePending}, kloaded{FilterLoadFlag}, knamed{FilterNamedByFile};
  Keep<uint8_t*> kfiltered{FilteredBuffer}, kg{FrameG};
  std::snprintf(FilterDirectory, sizeof FilterDirectory, "%s", ZELKO_TEST_TMP);
  auto write = [](const char* name, const std::string& bytes) {
    char path[LibraryPathSize];
    LibraryMakePath(FilterDirectory, FilterExtension, name, path);
    std::ofstream(path, std::ios::binary) << bytes;
  };
  const FilterSetupTexts t;
  const std::string whole = t.whole();
  // Invert, invert, then halve three times: grey 200 gives 25.
  write("full", whole);

  // Grey 200 through Paint's group, as the brush's filter pass runs it.
  const size_t n = size_t(FrameWidth) * FrameHeight * 3;
  std::vector<uint8_t> in(n, 200), out(n), filtered(n), g(n);
  FilteredBuffer = filtered.data(), FrameG = g.data();
  auto look = [&] {
    std::fill(out.begin(), out.end(), 0);
    FilterTile(in.data(), out.data(), &PaintFilterGroup);
    return std::to_string(out[0]) + "," + std::to_string(out[n / 2]) + "," + std::to_string(out[n - 1]);
  };
  TestStroke full, part;
  give(full.get(), {.filterOn = 1});
  give(part.get(), {.filterOn = 1});
  std::snprintf(full->filter_name, sizeof full->filter_name, "full");
  std::snprintf(part->filter_name, sizeof part->filter_name, "part");
  auto choose = [](const char* name) {
    std::snprintf(Library_File, sizeof Library_File, "%s", name);
    char chosen[PaintNameSize];
    std::snprintf(chosen, sizeof chosen, "%s", name);
    PaintFilterChosen(chosen);
  };
  // Each loads "full", then "part", and gives the picture of the group "part" left.
  struct Loader {
    const char* what;
    std::function<std::string()> load;
  };
  const Loader loaders[] = {
      {"a stroke swapped in after another, the live filter off",
       [&] {
         PaintFilter = 0;
         StrokeMediumRecord a{}, b{};
         p_swapStrokeMedium(1, full.get(), &a);
         p_swapStrokeMedium(0, full.get(), &a);
         p_swapStrokeMedium(1, part.get(), &b);
         const std::string seen = look();
         p_swapStrokeMedium(0, part.get(), &b);
         return seen;
       }},
      {"the live filter given back after a redraw",
       [&] {
         PaintFilter = 1;
         std::snprintf(PaintFilterName, sizeof PaintFilterName, "part");
         LinkedList list({full.get()});
         p_updateScreenStroke(list.head(), 2, 0, 0, nullptr, 0, 0);
         EXPECT_STREQ(PaintFilterName, "part");
         return look();
       }},
      {"chosen from the library",
       [&] {
         PaintFilter = 1;
         choose("full");
         choose("part");
         return look();
       }},
      {"turned on",
       [&] {
         PaintFilter = 1;
         choose("full");
         std::snprintf(PaintFilterName, sizeof PaintFilterName, "part");
         PaintFilterToggle();
         return look();
       }},
  };
  std::vector<FilterSetupTexts::Case> cases = t.partial();
  cases.push_back({"five blocks", whole, "25,25,25"});
  PaintMenu = 0;
  for (const FilterSetupTexts::Case& c : cases) {
    write("part", c.file);
    for (const Loader& l : loaders) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << l.what);
      EXPECT_EQ(l.load(), c.expected);
    }
  }
}

TEST_F(GeometryDisplay, AFilterNameThatLeavesTheLibraryLoadsNothing) {
  TestStroke s;
  give(s.get(), {.filterOn = 1});
  for (const char* name : {"../x", "/etc/passwd", "host:blur", ".hidden"}) {
    SCOPED_TRACE(name);
    std::snprintf(s->filter_name, sizeof s->filter_name, "%s", name);
    StrokeMediumRecord r;
    testing::internal::CaptureStderr();
    p_swapStrokeMedium(1, s.get(), &r);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(PaintFilter, 0) << "the stroke is drawn without the filter";
    EXPECT_NE(err.find(name), std::string::npos) << err;
    p_swapStrokeMedium(0, s.get(), &r);
  }
}

TEST_F(GeometryDisplay, StrokeBrushStandsInForTheLiveBrushAndGoesBack) {
  Keep<int32_t> krate{BrushRateNumeric.Value}, ksize{BrushSizeNumeric.Value}, kpress{BrushPressureNumeric.Value};
  Keep<int32_t> kss{BrushSizeSource};
  Keep<int16_t> kbrush{PaintBrush};
  struct Case {
    float rate;
    int32_t mode, want;
  };
  for (const Case& c : {Case{1, 0, 1}, Case{9, 0, 4}, Case{9, 2, 9}, Case{1, 2, 1}}) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " mode " << c.mode);
    TestStroke s;
    s->chBrushRate->value = c.rate;
    s->chBrushPressure->value = 33;
    s->brush_size_source = 4;
    BrushRateNumeric.Value = 50, BrushPressureNumeric.Value = 70, BrushSizeSource = 1;
    p_setBrushArg(s.get(), c.mode);
    EXPECT_EQ(BrushRateNumeric.Value, c.want);
    EXPECT_EQ(BrushPressureNumeric.Value, 33);
    EXPECT_EQ(BrushSizeSource, 4);
    p_unsetBrushArg();
    EXPECT_EQ(BrushRateNumeric.Value, 50);
    EXPECT_EQ(BrushPressureNumeric.Value, 70);
    EXPECT_EQ(BrushSizeSource, 1);
  }
}

// A stroke's scale and clone offset hold any finite number a file gives: the live brush size
// stays within its row and the live clone offset within its 16 bits.
TEST_F(GeometryDisplay, StrokeValuesBeyondTheLiveRangesAreHeldAtTheirEnds) {
  Keep<int32_t> krgb{GraphicsRGB}, ksize{BrushSizeNumeric.Value}, kzoom{PaintZoomNumeric.Value};
  Keep<int16_t> kcx{CloneX}, kcy{CloneY};
  for (float value : {1e10f, -1e10f, 3e38f, 40000.0f}) {
    SCOPED_TRACE(value);
    GraphicsRGB = 0;
    PaintZoomNumeric.Value = 1;
    TestStroke s;
    s->chSX->value = value;
    s->chSY->value = value;
    p_setBrushArg(s.get(), 2);
    EXPECT_GE(BrushSizeNumeric.Value, BrushSizeNumeric.Min);
    EXPECT_LE(BrushSizeNumeric.Value, BrushSizeNumeric.Max);
    p_unsetBrushArg();
    s->medium = 1;
    s->clone[0] = value;
    s->clone[1] = -value;
    StrokeMediumRecord r;
    p_swapStrokeMedium(1, s.get(), &r);
    EXPECT_EQ(CloneX, value > 0 ? 32767 : -32768);
    EXPECT_EQ(CloneY, value > 0 ? -32768 : 32767);
    p_swapStrokeMedium(0, s.get(), &r);
  }
}

TEST_F(GeometryDisplay, MenuRefreshLoadsEachTypesRows) {
  Keep<int16_t> kicon{paintGeometryIconType};
  Keep<int32_t> ktype{paintGeometryType}, kshadow{paintGeometryDropShadow}, kext{paintGeometryExtrudeColour},
      kopen{paintGeometryOpenPoly}, kline{paintLineGeometryDrawType}, kdraw{paintGeometryDrawType},
      kmed{PaintMedium}, kdisp{PaintDisplayMedium}, kcust{PaintCustomMedium};
  struct Case {
    uint8_t type, drawType, aux;
    int16_t medium;
    int32_t icon, shadow, extrude, open, displayMedium, customMedium;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 1, 0, 0, 0, 0, -1},   {1, 1, 0, 1, 2, 0, 0, 0, 1, -1},  {2, 1, 0, 2, 3, 0, 0, 0, 2, -1},
      {3, 1, 0, 3, 6, 0, 0, 0, 3, 0},    {4, 1, 0, 5, 4, 0, 0, 0, 3, 2},   {5, 1, 2, 0, 5, 0, 0, 1, 0, -1},
      {5, 1, 0, 0, 5, 0, 0, 0, 0, -1},   {7, 1, 0, 0, 7, 0, 0, 0, 0, -1},  {8, 2, 0, 0, 0, 0, 0, 0, 0, -1},
      {6, 0, 1, 0, 9, 1, 0, 0, 0, -1},   {6, 0, 3, 0, 9, 2, 0, 0, 0, -1},  {6, 0, 5, 0, 9, 3, 0, 0, 0, -1},
      {6, 0, 6, 0, 9, 3, 1, 0, 0, -1},   {6, 0, 7, 0, 9, 4, 0, 0, 0, -1},  {6, 0, 4, 0, 9, 0, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " aux " << int(c.aux));
    TestStroke s;
    s->type = c.type, s->draw_type1 = c.drawType, s->aux_draw_type = c.aux, s->medium = c.medium;
    paintGeometryIconType = 9;  // a paste keeps it
    paintGeometryExtrudeColour = paintGeometryOpenPoly = paintGeometryDropShadow = 7;
    PaintCustomMedium = -1;
    p_paintUpdateMenu(s.get());
    EXPECT_EQ(paintGeometryType, c.type);
    EXPECT_EQ(paintGeometryIconType, c.icon);
    EXPECT_EQ(paintGeometryDropShadow, c.shadow);
    EXPECT_EQ(paintGeometryExtrudeColour, c.extrude);
    EXPECT_EQ(paintGeometryOpenPoly, c.open);
    EXPECT_EQ(PaintMedium, c.medium);
    EXPECT_EQ(PaintDisplayMedium, c.displayMedium);
    EXPECT_EQ(PaintCustomMedium, c.customMedium);
    if (c.type == 8) {
      EXPECT_EQ(paintLineGeometryDrawType, c.drawType - 1);
    }
  }
  p_paintUpdateMenu(nullptr);  // does nothing
}

TEST_F(GeometryDisplay, APasteWithoutCorrectionNameLoadsPaste) {
  Keep<int32_t> ktype{paintGeometryType};
  std::snprintf(paintCorrectPasteName, sizeof paintCorrectPasteName, "%s", "warm");
  TestStroke paste("paste", 6);
  paste->colour_correct_name = nullptr;
  p_paintUpdateMenu(paste.get());
  EXPECT_STREQ(paintCorrectPasteName, "Paste");
}

// The graphics page's canvas redraw: the quick display (regenerate off, display type 0 or 1)
// never keeps its strokes in PaintBackBuffer, so a redraw draws them again; the other displays
// show the kept image. A regeneration asked for is done once.
TEST_F(GeometryDisplay, TheGraphicsPageRedrawsTheStrokesOfTheQuickDisplay) {
  Keep<int32_t> kregen{paintGeometryRegen}, kredraw{gRedrawGraphics}, kmenu{PaintMenu};
  struct Case {
    const char* what;
    int32_t regen, display, redraw;
    bool strokeShown;
  };
  const Case cases[] = {
      {"quick, direct", 0, 0, 0, true},
      {"quick, outline preview", 0, 1, 0, true},
      {"regenerate on", 1, 0, 0, false},
      {"composite display", 0, 2, 0, false},
      {"regeneration asked for, quick", 0, 0, 1, true},
  };
  PaintStroke* box = stroke_list_test::makeStroke("box", 0, {16, 12, 48, 36});
  give(box, {});
  paintStrokes = box;
  PaintMenu = 1;
  const uint32_t kept = 0x00204060;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paintGeometryRegen = c.regen, paintGeometryDisplayType = c.display, gRedrawGraphics = c.redraw;
    bb_ = uniform(kept), PaintBackBuffer = bb_.data();
    t_ = uniform(kept), PaintDestination = t_.data();
    fillPlane(SRC_BACK, uniform(0));
    p_backbufferActive();  // as the menu redraw draws
    PaintDisplayCanvas();
    const auto shown = readPlane(SRC_BACK);
    // The box's edge at its left side, half way up (drawn by the outline as by the solid box),
    // and the canvas well outside it.
    const uint32_t edge = at(shown, size_t(24) * W + 16) & 0xFFFFFF;
    const uint32_t outside = at(shown, size_t(4) * W + 4) & 0xFFFFFF;
    EXPECT_EQ(edge != kept, c.strokeShown) << std::hex << edge;
    EXPECT_EQ(outside, kept) << std::hex << outside;
    EXPECT_EQ(gRedrawGraphics, 0);
  }
  paintStrokes = nullptr;
  p_disposeAllStrokes(&box, 0);
}

TEST(GeometryTables, ShowTintAndOpacityBlendMatchTheirFormulas) {
  p_buildDivideLookup();
  // The largest index the opacity blend reaches is 255 x 255.
  for (int32_t a : {0, 1, 128, 254, 255})
    for (int32_t z = 0; z < 256; z += 17)
      for (int32_t b = 0; b < 256; b += 15) {
        const int32_t i = z * a + b * (255 - a);
        ASSERT_LT(i, PaintDivideLookupSize);
        ASSERT_EQ(dividelut[i], i / 255) << z << " " << a << " " << b;
      }
  EXPECT_EQ(dividelut[65025], 255);
  const uint32_t colour = 0x00FF4010;
  p_buildMaskLookup(colour, 0);
  const int channels[3] = {0x10, 0x40, 0xFF};
  const uint8_t* tables[3] = {masklur, masklug, masklub};
  for (int ch = 0; ch < 3; ++ch)
    for (int m = 0; m < 256; m += 5)
      for (int c = 0; c < 256; c += 3) {
        const double want = channels[ch] * m / 255.0 + c * (255.0 - m) / 255.0;
        ASSERT_NEAR(tables[ch][m * 256 + c], want, 1.0) << "channel " << ch << " m " << m << " c " << c;
      }
}

}  // namespace
