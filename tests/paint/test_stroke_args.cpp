// Stroke arguments: what each setting code writes into a stroke (a golden table of changed
// fields and channel values with the editor focus), the brush rule, the cached text outline,
// the snapshot and its exchange, and the debug dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>
#include <string>

#include "channels/chEdit.h"
#include "paint/stroke_args.h"
#include "paint/stroke_params.h"
#include "paint/stroke_shapes.h"
#include "paint/zoom.h"
#include "stroke_fixture.h"
#include "stroke_list_fixture.h"
#include "text/gfont/textindirect.h"

using namespace stroke_list_test;

namespace {

using State = std::map<std::string, std::string>;

// %g keeps six significant digits and drops trailing zeros, so 40 prints as "40" and 0.25 as
// "0.25". The golden strings depend on that form, and two values equal to six digits count as
// unchanged.
std::string str(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Recurses down the channel tree and records leaves only. The root call has an empty path, which
// makes its children start from ".", so the root's own name never appears and a leaf reads
// "./brush/size".
void leaves(ChannelStruct* c, const std::string& path, State& out) {
  const std::string name = path.empty() ? "" : path + "/" + ChGetName(c);
  if (!ChGetChild(c)) {
    std::string v = str(ChGetCurrentValue(c));
    // The key declared in the condition ends the loop at the first index with no key. A leaf of
    // value 100 with one key of 100 at frame 3 becomes "100 @3:100", so a write that only adds a
    // key still shows up as a change.
    for (int32_t i = 0; ChKeyStruct* k = ChGetKeyFromIndex(c, i); ++i)
      v += " @" + str(ChKeyGetFrame(k)) + ":" + str(ChKeyGetValue(k));
    out[name] = v;
    return;
  }
  for (ChannelStruct* k = ChGetChild(c); k; k = ChGetBrother(k))
    leaves(k, path.empty() ? "." : name, out);
}

// Every field p_setStrokeArgs can write, and every channel leaf by its path below the root.
State describe(PaintStroke* s) {
  State out;
  // Taking a double makes small integer fields print as numbers rather than as characters.
  auto put = [&](const char* name, double v) { out[name] = str(v); };
  put("type", s->type), put("draw_type1", s->draw_type1), put("aux_draw_type", s->aux_draw_type);
  put("gradient_type", s->gradient_type), put("paste_blend_type", s->paste_blend_type);
  put("point_interp", s->point_interp), put("shape_interp", s->shape_interp);
  put("brush_type", s->brush_type), put("brush_size_source", s->brush_size_source);
  put("brush_rate_source", s->brush_rate_source);
  put("brush_pressure_source", s->brush_pressure_source);
  put("brush_jitter_source", s->brush_jitter_source);
  put("brush_direction_source", s->brush_direction_source);
  put("brush_roll_source", s->brush_roll_source);
  put("brush_colour_source", s->brush_colour_source), put("medium", s->medium);
  put("filter_on", s->filter_on), put("maskmode", s->maskmode);
  put("fill_colour_space", s->fill_colour_space);
  put("fill_channel_select", s->fill_channel_select);
  put("start_frame", s->start_frame), put("end_frame", s->end_frame);
  for (int i = 0; i < 4; ++i) out["clone" + std::to_string(i)] = str(s->clone[i]);
  out["filter_name"] = s->filter_name;
  out["text_string"] = s->text_string;
  out["text_font"] = s->text_font;
  // A null correction name gets a visible marker, since building a std::string from a null pointer
  // is undefined.
  out["colour_correct_name"] = s->colour_correct_name ? s->colour_correct_name : "(none)";
  leaves(s->chRoot, "", out);
  return out;
}

// Walks the later state, so a name that exists only in the earlier one is not reported. The map is
// sorted and '.' comes before the letters, which is why channel leaves precede plain fields in the
// golden strings.
std::string changes(const State& before, const State& after) {
  std::string out;
  for (const auto& [name, value] : after) {
    auto was = before.find(name);
    // A name missing from the earlier state counts as changed, whatever its value.
    if (was != before.end() && was->second == value) continue;
    out += (out.empty() ? "" : "; ") + name + "=" + value;
  }
  return out;
}

// Climbs to the root and leaves the root's name out. A null channel and the root itself both give
// an empty string, so an empty focus cannot tell them apart.
std::string pathOf(ChannelStruct* c) {
  std::string path;
  for (; c && ChGetFather(c); c = ChGetFather(c))
    path = "/" + std::string(ChGetName(c)) + path;
  return path;
}

// A record of distinct values, draw type 2 so that the brush rule stays off.
PaintStrokeArgs distinctArgs() {
  // Value initialisation zeroes the whole record, so code starts at 0 and members not set below
  // stay zero. Each caller sets the code it wants on its own copy.
  PaintStrokeArgs a{};
  a.type = 4, a.drawType = 2, a.auxDrawType = 1, a.gradientType = 2, a.pasteBlendType = 3;
  a.pointInterp = 1, a.shapeInterp = 1, a.brushSize = 40, a.brushRate = 50, a.brushPressure = 60;
  a.brushColour = 70, a.brushJitter = 11, a.brushDirection = 12, a.brushRoll = 13;
  a.brushSizeSource = 2, a.brushRateSource = 3, a.brushPressureSource = 4;
  a.brushColourSource = 5, a.brushJitterSource = 6, a.brushDirectionSource = 7;
  a.brushRollSource = 8, a.medium = 3, a.filterOn = 1, a.fillColourSpace = 1;
  a.fillR = 1, a.fillG = 0, a.fillB = 3, a.fillY = 0, a.fillU = 1, a.fillV = 1;
  // Red is the low byte: 0x0000FF written to a white colour 1 leaves r alone and takes g and b to
  // 0, which is the golden row of code 38. 0x00FF00 likewise keeps g, and 0xFF0000 keeps b.
  a.colour1 = 0x0000FF, a.colour2 = 0x00FF00, a.colour3 = 0xFF0000;
  // These differ from colours 2 and 3 on purpose. With code 0 the gradient still ends up holding
  // colours 2 and 3, so the golden row for 0 shows start b and r at 0 and not white.
  a.gradientStartColour = 0xFFFFFF, a.gradientEndColour = 0x000000;
  a.gradientStartAlpha = 40, a.gradientEndAlpha = 60;
  a.gradientStartX = 1, a.gradientStartY = 2, a.gradientEndX = 3, a.gradientEndY = 4;
  a.maskAlpha = 55, a.rotateX = 1, a.rotateY = 2, a.rotateZ = 33;
  a.scaleX = 1.5f, a.scaleY = 2.5f, a.scaleZ = 3.5f;
  a.translateX = 7, a.translateY = 8, a.translateZ = 9, a.centreX = 10, a.centreY = 11;
  a.startFrame = 5, a.endFrame = 50, a.wireWidth = 3;
  a.shadShearX = 0.25f, a.shadShearY = 0.5f, a.shadScaleX = 0.75f, a.shadScaleY = 1.25f;
  a.shadColour = 20, a.shadSoftness = 30, a.fillRange = 15, a.fillSoftness = 16;
  a.embossLdir = 45, a.embossOffset = 6;
  std::strcpy(a.filterName, "blur");
  a.cloneX = 1, a.cloneY = 2, a.cloneOriginX = 3, a.cloneOriginY = 4, a.brush = 9, a.maskMode = 1;
  a.textSize = 30, a.textKern = 2, a.textItalic = 10;
  std::strcpy(a.textString, "Hi");
  std::strcpy(a.textFont, "Courier");
  return a;
}

// A stroke made as the geometry menu makes one, the paint channel editor looking at it.
class StrokeArgs : public StrokeListTest {
 protected:
  // Members are initialised before SetUp runs, so these three see the globals as they were before
  // the fixture changes them.
  Restore<int32_t> zoom_{PaintZoomNumeric.Value};
  Restore<ChannelStruct*> chn_{PaintChn};
  Restore<ChannelEditorStruct*> che_{PaintChe};
  ChannelEditorStruct* editor_ = nullptr;
  PaintStroke* s = nullptr;

  void SetUp() override {
    StrokeListTest::SetUp();
    // Zoom 1 makes a brush size of 40 in the record arrive as 40 in the channel; another zoom
    // would scale it and upset the golden rows.
    PaintZoomNumeric.Value = 1;
    // The editor has to exist before fresh() is called, because fresh() sets its current channel.
    editor_ = CeAllocate();
    PaintChe = editor_;
    s = fresh();
  }
  void TearDown() override {
    // The stroke goes first, while the editor is still alive, because disposing a stroke may
    // change the editor's current channel. The globals are cleared before the editor is freed so
    // that they do not dangle.
    p_disposeStroke(&s);
    PaintChn = nullptr;
    PaintChe = nullptr;
    CeDispose(&editor_);
    StrokeListTest::TearDown();
  }
  // Returns a new stroke that the caller must dispose, and does not touch s. It also moves
  // PaintChn to the new root and takes the editor off any channel, so a focus seen later comes
  // from the call under test. All three colours are white, so a colour row in the table lists just
  // the components that went down.
  PaintStroke* fresh() {
    PaintStroke* made = p_createStroke(5, 2, 2, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, "golden", nullptr,
                                       nullptr, nullptr, 2, 0);
    PaintChn = made->chRoot;
    CeSetCurrentChannel(editor_, nullptr);
    return made;
  }
  std::string focus() { return pathOf(CeGetCurrentChannel(editor_)); }
};

// A stroke disposed while the editor is on one of its channels (stepping through shapes puts
// it on the shape's) leaves the editor on none; on another stroke's channel it stays there.
TEST_F(StrokeArgs, DisposingAStrokeTakesTheEditorOffItsChannels) {
  struct Case {
    const char* what;
    bool ownChannel;
    // A pointer to member, so one table row can name the same channel in either stroke: in the one
    // about to be disposed or in s, which survives.
    ChannelStruct* PaintStroke::*slot;
  } const cases[] = {{"the root", true, &PaintStroke::chRoot},
                     {"the shape", true, &PaintStroke::chShape},
                     {"a transform leaf", true, &PaintStroke::chTX},
                     {"another stroke's shape", false, &PaintStroke::chShape}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaintStroke* gone = fresh();
    // Without this check a missing channel would set the editor to null and the first three cases
    // would pass without testing anything.
    ASSERT_NE(gone->*c.slot, nullptr);
    CeSetCurrentChannel(editor_, c.ownChannel ? gone->*c.slot : s->*c.slot);
    p_disposeStroke(&gone);
    // fresh() left PaintChn on the root of the stroke just disposed, so it is moved back to the
    // one still alive.
    PaintChn = s->chRoot;
    EXPECT_EQ(CeGetCurrentChannel(editor_), c.ownChannel ? nullptr : s->*c.slot);
  }
  CeSetCurrentChannel(editor_, nullptr);
}

// What each code writes into a new stroke: the changed fields and channel leaves (value and
// keys), and the channel the editor then shows. Auto-key is off and nothing is keyed, so the
// writes change current values only.
TEST_F(StrokeArgs, EachCodeWritesItsRowsAndFocusesTheEditor) {
  const struct {
    int32_t code;
    // Path as pathOf gives it, empty for none. Codes that write several channels show the last
    // one: 28 writes sx then sy and ends on sy, and 46 ends on ty. Codes 71 and 72 show the parent
    // of x and y instead of a leaf. Code 0 writes nearly everything and focuses nothing.
    const char* focus;
    // The exact output of changes(), in its sorted order. An empty string says only that nothing
    // differs afterwards, since writing a value already present also leaves no trace. Codes 39 and
    // 40 list gradient leaves too, because colours 2 and 3 carry over to the gradient's start and
    // end.
    const char* changed;
  } golden[] = {
      {0, "",
       "./brush/color=70; ./brush/direction=12; ./brush/jitter=11; ./brush/pressure=60; ./brush/rate=50; ./brush/roll=13; ./brush/size=40; ./colour1/b=0; ./colour1/g=0; ./colour2/b=0; ./colour2/r=0; ./colour3/g=0; ./colour3/r=0; ./cutout/emboss/light dir=7; ./cutout/emboss/offset=6; ./cutout/shadow/colour=20; ./cutout/shadow/scale x=0.75; ./cutout/shadow/scale y=1.25; ./cutout/shadow/shear x=0.25; ./cutout/shadow/shear y=0.5; ./cutout/shadow/softness=30; ./fill/range=15; ./fill/softness=16; ./gradient/end/colour/a=60; ./gradient/end/colour/g=0; ./gradient/end/colour/r=0; ./gradient/end/x=3; ./gradient/end/y=4; ./gradient/start/colour/a=40; ./gradient/start/colour/b=0; ./gradient/start/colour/r=0; ./gradient/start/x=1; ./gradient/start/y=2; ./mask/a=55; ./text/italic=10; ./text/kern=2; ./text/size=30; ./transform/cx=10; ./transform/cy=11; ./transform/rz=33; ./transform/sx=1.5; ./transform/sy=2.5; ./transform/tx=7; ./transform/ty=8; ./wireframe/width=3; aux_draw_type=1; brush_colour_source=5; brush_direction_source=7; brush_jitter_source=6; brush_pressure_source=4; brush_rate_source=3; brush_roll_source=8; brush_size_source=2; brush_type=9; clone0=1; clone1=2; clone2=3; clone3=4; end_frame=50; fill_channel_select=45; fill_colour_space=1; filter_name=blur; filter_on=1; gradient_type=2; maskmode=1; medium=3; paste_blend_type=3; point_interp=1; shape_interp=1; start_frame=5; text_font=Courier; text_string=Hi; type=4"},
      {1, "",
       "brush_type=9"},
      {2, "/brush/size",
       "./brush/size=40"},
      {3, "/brush/rate",
       "./brush/rate=50"},
      {4, "/brush/pressure",
       "./brush/pressure=60"},
      {5, "",
       ""},
      {6, "/brush/jitter",
       "./brush/jitter=11"},
      {7, "/brush/direction",
       "./brush/direction=12"},
      {8, "/brush/roll",
       "./brush/roll=13"},
      {9, "/brush/color",
       "./brush/color=70"},
      {10, "",
       "brush_size_source=2"},
      {11, "",
       "brush_rate_source=3"},
      {12, "",
       "brush_pressure_source=4"},
      {13, "",
       ""},
      {14, "",
       "brush_jitter_source=6"},
      {15, "",
       "brush_direction_source=7"},
      {16, "",
       "brush_roll_source=8"},
      {17, "",
       "brush_colour_source=5"},
      {18, "",
       ""},
      {19, "",
       "medium=3"},
      {20, "",
       "maskmode=1"},
      {21, "",
       ""},
      {22, "",
       ""},
      {23, "/transform/rz",
       "./transform/rz=33"},
      {24, "/transform/rz",
       "./transform/rz=33"},
      {25, "/transform/sx",
       "./transform/sx=1.5"},
      {26, "/transform/sy",
       "./transform/sy=2.5"},
      {27, "",
       ""},
      {28, "/transform/sy",
       "./transform/sx=1.5; ./transform/sy=2.5"},
      {29, "/transform/tx",
       "./transform/tx=7"},
      {30, "/transform/ty",
       "./transform/ty=8"},
      {31, "",
       ""},
      {32, "/transform/ty",
       "./transform/tx=7; ./transform/ty=8"},
      {33, "/transform/cx",
       "./transform/cx=10"},
      {34, "/transform/cy",
       "./transform/cy=11"},
      {35, "/transform/cy",
       "./transform/cx=10; ./transform/cy=11"},
      {36, "",
       "type=4"},
      {37, "",
       ""},
      {38, "",
       "./colour1/b=0; ./colour1/g=0"},
      {39, "",
       "./colour2/b=0; ./colour2/r=0; ./gradient/start/colour/b=0; ./gradient/start/colour/r=0"},
      {40, "",
       "./colour3/g=0; ./colour3/r=0; ./gradient/end/colour/g=0; ./gradient/end/colour/r=0"},
      {41, "",
       "clone0=1; clone1=2; clone2=3; clone3=4"},
      {42, "",
       "aux_draw_type=1"},
      {43, "",
       "point_interp=1"},
      {44, "",
       "filter_name=blur; filter_on=1"},
      {45, "",
       "shape_interp=1"},
      {46, "/transform/ty",
       "./transform/rz=33; ./transform/sx=1.5; ./transform/sy=2.5; ./transform/tx=7; ./transform/ty=8"},
      {47, "",
       ""},
      {48, "",
       "paste_blend_type=3"},
      {49, "",
       "fill_colour_space=1"},
      {50, "",
       "fill_channel_select=45"},
      {51, "/wireframe/width",
       "./wireframe/width=3"},
      {52, "/cutout/shadow/shear x",
       "./cutout/shadow/shear x=0.25"},
      {53, "/cutout/shadow/shear y",
       "./cutout/shadow/shear y=0.5"},
      {54, "/cutout/shadow/scale x",
       "./cutout/shadow/scale x=0.75"},
      {55, "/cutout/shadow/scale y",
       "./cutout/shadow/scale y=1.25"},
      {56, "",
       "start_frame=5"},
      {57, "",
       "end_frame=50"},
      {58, "/cutout/shadow/colour",
       "./cutout/shadow/colour=20"},
      {59, "/cutout/shadow/softness",
       "./cutout/shadow/softness=30"},
      {60, "/fill/range",
       "./fill/range=15"},
      {61, "/fill/softness",
       "./fill/softness=16"},
      {62, "/cutout/emboss/offset",
       "./cutout/emboss/offset=6"},
      {63, "/cutout/emboss/light dir",
       "./cutout/emboss/light dir=7"},
      {64, "",
       "./mask/a=55"},
      {65, "",
       "./text/size=30"},
      {66, "",
       "./text/kern=2"},
      {67, "",
       "./text/italic=10"},
      {68, "",
       "text_string=Hi"},
      {69, "",
       "text_font=Courier"},
      {70, "",
       "gradient_type=2"},
      {71, "/gradient/start",
       "./gradient/start/x=1; ./gradient/start/y=2"},
      {72, "/gradient/end",
       "./gradient/end/x=3; ./gradient/end/y=4"},
      {73, "",
       ""},
      {74, "",
       "./gradient/end/colour/b=0; ./gradient/end/colour/g=0; ./gradient/end/colour/r=0"},
      {75, "",
       "./gradient/start/colour/a=40"},
      {76, "",
       "./gradient/end/colour/a=60"},
      {77, "",
       ""},
  };
  const PaintStrokeArgs base = distinctArgs();
  for (const auto& row : golden) {
    // Each row gets its own stroke, so no row depends on what an earlier code wrote and the table
    // can be reordered or extended freely.
    p_disposeStroke(&s);
    s = fresh();
    const State before = describe(s);
    PaintStrokeArgs a = base;
    a.code = row.code;
    p_setStrokeArgs(s, &a);
    EXPECT_EQ(changes(before, describe(s)), row.changed) << "code " << row.code;
    EXPECT_EQ(focus(), row.focus) << "code " << row.code;
    // The focus is the one selected channel of the paint tree.
    ChannelStruct* current = CeGetCurrentChannel(editor_);
    if (current) {
      EXPECT_EQ(ChGetSelected(current), 1);
      // Colour 1 is not the focus of any row, so it can stand for the rest of the tree in every
      // case.
      EXPECT_EQ(ChGetSelected(s->chColour1), 0) << "the rest of the tree is deselected";
    }
  }
  // A null stroke or a null record must be ignored; returning without a crash is the whole check.
  p_setStrokeArgs(nullptr, &base);
  p_setStrokeArgs(s, nullptr);
}

TEST_F(StrokeArgs, BrushSizeZoomKeysAndFocus) {
  PaintStrokeArgs a = distinctArgs();
  PaintZoomNumeric.Value = 2;
  a.code = 2;
  a.brushSize = 20;
  p_setStrokeArgs(s, &a);
  // The record's size is divided by the zoom: 20 / 2 = 10.
  EXPECT_EQ(p_getBrushSize(s), 10) << "screen units at zoom 2";
  EXPECT_EQ(focus(), "/brush/size");

  // Colour 1 with auto-key off and no key: the current value only, and the focus stays.
  a.code = 38;
  p_setStrokeArgs(s, &a);
  // The record's 0x0000FF has a zero green byte, so green drops from 100 to 0.
  EXPECT_EQ(ChGetCurrentValue(s->chColour1G), 0);
  EXPECT_EQ(ChGetKeyFromIndex(s->chColour1G, 0), nullptr);
  EXPECT_EQ(focus(), "/brush/size");
  a.code = 21;
  p_setStrokeArgs(s, &a);
  EXPECT_EQ(focus(), "/brush/size") << "a never-created channel takes no focus";
  // With auto-key on the write keys the geometry frame; without, a key there moves.
  paintGeometryAutoKey = 1;
  p_setGeometryFrameNumber(3);
  a.code = 38;
  // Bytes of 0 to 255 map to channel values of 0 to 100, so a green byte of 0xFF becomes the key
  // value 100.
  a.colour1 = 0x00FF00;
  p_setStrokeArgs(s, &a);
  ChKeyStruct* key = ChGetKeyFromIndex(s->chColour1G, 0);
  // Fatal on failure, because the next lines read through the key.
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(ChKeyGetFrame(key), 3);
  EXPECT_EQ(ChKeyGetValue(key), 100);
  paintGeometryAutoKey = 0;
  a.colour1 = 0;
  p_setStrokeArgs(s, &a);
  // With auto-key off the key at frame 3 still takes the new value, 100 becoming 0, and no second
  // key appears at index 1.
  EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(s->chColour1G, 0)), 0);
  EXPECT_EQ(ChGetKeyFromIndex(s->chColour1G, 1), nullptr);
}

TEST_F(StrokeArgs, TheBrushRuleForSolidAndBrushStrokesThatAreNotPastes) {
  // Type 5 is subject to the rule, while type 6 is a paste and exempt from it.
  for (int32_t type : {5, 6}) {
    p_disposeStroke(&s);
    s = fresh();
    s->type = uint8_t(type);
    // The starting values 3, 2 and 5 all differ from what the rule forces (type 0, sources 0 or 1,
    // channels 100), so every forced write shows up as a change.
    s->brush_type = 3;
    s->brush_size_source = s->brush_rate_source = s->brush_pressure_source = 2;
    s->brush_jitter_source = s->brush_direction_source = s->brush_roll_source = 2;
    for (ChannelStruct** c : {&s->chBrushJitter, &s->chBrushDirection, &s->chBrushRoll})
      p_setStrokeChannelValue(c, 5);
    PaintStrokeArgs a = distinctArgs();
    // Draw type 3 brings the rule into play; the record's usual 2 keeps it off.
    a.drawType = 3;
    // A colour code has nothing to do with brushes, so brush changes seen after it can come only
    // from the rule.
    a.code = 38;
    const State before = describe(s);
    p_setStrokeArgs(s, &a);
    if (type == 6) {
      EXPECT_EQ(changes(before, describe(s)), "./colour1/b=0; ./colour1/g=0") << "a paste";
      continue;
    }
    EXPECT_EQ(changes(before, describe(s)),
              "./brush/direction=100; ./brush/jitter=100; ./brush/roll=100; ./colour1/b=0; "
              "./colour1/g=0; brush_direction_source=0; brush_jitter_source=0; "
              "brush_pressure_source=1; brush_rate_source=1; brush_roll_source=0; "
              "brush_size_source=1; brush_type=0");
    // The rows it replaces are skipped, whatever the code.
    for (int32_t code : {1, 6, 10, 14}) {
      a.code = code;
      p_setStrokeArgs(s, &a);
    }
    EXPECT_EQ(s->brush_type, 0);
    EXPECT_EQ(s->brush_size_source, 1);
    EXPECT_EQ(s->brush_jitter_source, 0);
    EXPECT_EQ(p_getBrushJitter(s), 100);
  }
  // A stroke the record turns into a paste with code 0 is judged by its new type.
  PaintStrokeArgs a = distinctArgs();
  a.drawType = 3, a.type = 6, a.code = 0;
  p_setStrokeArgs(s, &a);
  // The record's own brush type gets through; under the rule it would be 0.
  EXPECT_EQ(s->brush_type, 9);
}

TEST_F(StrokeArgs, TextCodesFreeTheCachedOutline) {
  // Code 0, the text codes 65 to 69 and code 37 drop the outline. Code 37 changes no field in the
  // golden table yet still frees it. Codes 38 and 2 stand for settings that do not affect text.
  const struct {
    int32_t code;
    bool frees;
  } cases[] = {{0, true}, {65, true}, {66, true}, {67, true}, {68, true},
               {69, true}, {37, true}, {38, false}, {2, false}};
  for (const auto& c : cases) {
    // A zeroed block stands in for a real outline: it is enough to show whether the pointer was
    // dropped, and it has no contents to release.
    s->textOutline = static_cast<TextSegments*>(std::calloc(1, sizeof(TextSegments)));
    PaintStrokeArgs a = distinctArgs();
    a.code = c.code;
    p_setStrokeArgs(s, &a);
    EXPECT_EQ(s->textOutline == nullptr, c.frees) << "code " << c.code;
    // Releases the outline for the codes that keep it. For the others the pointer is already null
    // here.
    TextIndirectFreeSegments(s->textOutline);
    // Clearing the pointer keeps TearDown from meeting an outline that has already been freed.
    s->textOutline = nullptr;
  }
}

TEST_F(StrokeArgs, AllSettingsLeaveTheGradientColoursEqualToColoursTwoAndThree) {
  PaintStrokeArgs a = distinctArgs();
  a.code = 0;
  // Neither value matches colour 2 or 3, so the equalities below hold only if those colours
  // overwrite the gradient's. With colour 2 at 0x00FF00 the start must end as 0, 100, 0.
  a.gradientStartColour = 0x123456, a.gradientEndColour = 0x654321;
  p_setStrokeArgs(s, &a);
  EXPECT_EQ(ChGetCurrentValue(s->chGradStartR), ChGetCurrentValue(s->chColour2R));
  EXPECT_EQ(ChGetCurrentValue(s->chGradStartG), ChGetCurrentValue(s->chColour2G));
  EXPECT_EQ(ChGetCurrentValue(s->chGradStartB), ChGetCurrentValue(s->chColour2B));
  EXPECT_EQ(ChGetCurrentValue(s->chGradEndR), ChGetCurrentValue(s->chColour3R));
  EXPECT_EQ(ChGetCurrentValue(s->chGradEndG), ChGetCurrentValue(s->chColour3G));
  EXPECT_EQ(ChGetCurrentValue(s->chGradEndB), ChGetCurrentValue(s->chColour3B));
  EXPECT_EQ(ChGetCurrentValue(s->chGradStartA), 40) << "the alphas have no colour row";
}

TEST_F(StrokeArgs, TwoSwapsRestoreTheStroke) {
  // Reset first, so the 1 expected below can come only from the save.
  paintStrokeStateSaved = 0;
  float* p = static_cast<float*>(s->data_points);
  p[0] = 1, p[1] = 2, p[2] = 3, p[3] = 4;
  p_addShape(s, 1);
  const State first = describe(s);
  // A copy of the values, since the array itself is changed further down.
  const std::vector<float> firstPoints = points(s);
  p_saveStrokeState(s);
  EXPECT_EQ(s->savedFlag, 1);
  EXPECT_EQ(paintStrokeStateSaved, 1);

  // Everything but the type and the clone offsets, which the snapshot does not hold.
  PaintStrokeArgs a = distinctArgs();
  a.code = 0;
  // The type and clone offsets are given the values the stroke already has. A swap cannot bring
  // them back, so any difference here would make the comparisons with first fail.
  a.type = s->type;
  a.cloneX = a.cloneY = a.cloneOriginX = a.cloneOriginY = 0;
  p_setStrokeArgs(s, &a);
  // p still addresses the live array after the save, so this edits the stroke and not the
  // snapshot.
  p[0] = 99;
  p_addShape(s, 5);
  const State second = describe(s);
  // If the two states were equal, the swap checks below would prove nothing.
  ASSERT_NE(first, second);

  // The first swap acts as undo and leaves the edited state in the snapshot; the second acts as
  // redo and brings back the 99 and the second shape.
  p_swapStrokeState(s);
  EXPECT_EQ(changes(first, describe(s)), "");
  EXPECT_EQ(points(s), firstPoints);
  EXPECT_EQ(p_countShapes(s->shapes), 1);
  EXPECT_EQ(s->shapeCount, 1);
  p_swapStrokeState(s);
  EXPECT_EQ(changes(second, describe(s)), "");
  EXPECT_EQ(points(s)[0], 99);
  EXPECT_EQ(s->shapeCount, 2);

  // A single stroke serves as a list of one.
  PaintStroke* list = s;
  p_clearSaveStrokeState(list);
  EXPECT_EQ(s->savedFlag, 0);
  p_clearSaveStrokeState(nullptr);
}

TEST_F(StrokeArgs, ASnapshotKeepsEveryArrayThereIs) {
  p_free(&s->left_tangent_data_points);  // legitimately absent
  float* p = static_cast<float*>(s->data_points);
  p[0] = 5;
  p_saveStrokeState(s);
  EXPECT_EQ(s->saved.pointCount, 2);
  ASSERT_NE(s->saved.data_points, nullptr);
  EXPECT_EQ(static_cast<float*>(s->saved.data_points)[0], 5);
  EXPECT_NE(s->saved.right_tangent_data_points, nullptr);
  EXPECT_EQ(s->saved.left_tangent_data_points, nullptr);
  // Changing the live point after the save shows that the snapshot holds its own copy: the swap
  // must bring back 5, not 6.
  p[0] = 6;
  p_swapStrokeState(s);
  EXPECT_EQ(s->pointCount, 2) << "the undo swaps in the points";
  EXPECT_EQ(points(s)[0], 5);
  p_swapStrokeState(s);

  // A failed copy drops the whole snapshot of points.
  {
    // The inner scope ends the forced failure before the checks and TearDown run.
    FaultAllocator failing(2);  // the correction name, then the first point array
    p_saveStrokeState(s);
  }
  // The count falls to 0 together with the arrays, so nothing left in the snapshot promises points
  // that are not there. The right tangents go as well, although the earlier save had succeeded
  // with them.
  EXPECT_EQ(s->saved.pointCount, 0);
  EXPECT_EQ(s->saved.data_points, nullptr);
  EXPECT_EQ(s->saved.right_tangent_data_points, nullptr);
}

TEST_F(StrokeArgs, ClearingTheSaveFieldsForgetsWithoutFreeing) {
  p_saveStrokeState(s);
  // A shallow copy of the struct. Once the fields are cleared, it holds the pointers to the
  // snapshot's memory that the stroke has given up.
  PaintStrokeSaved kept = s->saved;
  ChannelStruct* parked = s->parkedChannels[0] = ChAllocate("parked");
  p_clearStrokeSaveFields(s);
  EXPECT_EQ(s->savedFlag, 0);
  EXPECT_EQ(s->saved.channels, nullptr);
  EXPECT_EQ(s->saved.data_points, nullptr);
  EXPECT_EQ(s->saved.colour_correct_name, nullptr);
  EXPECT_EQ(s->parkedChannels[0], nullptr);
  // Still ours to free: the snapshot was only forgotten.
  s->saved = kept;
  ChDispose(&parked);
}

TEST_F(StrokeArgs, TheDump) {
  testing::internal::CaptureStdout();
  // A null stroke still prints the START and END lines, with nothing between them.
  p_printStroke(nullptr, "empty");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "START empty ------------------------------\nEND ------------------------------\n");

  float* p = static_cast<float*>(s->data_points);
  p[0] = 1.5f, p[1] = 2, p[2] = 3, p[3] = 4;
  // Saving first gives the dump a snapshot to print under SAVE DATA.
  p_saveStrokeState(s);
  testing::internal::CaptureStdout();
  p_printStroke(s, "one");
  const std::string out = testing::internal::GetCapturedStdout();
  char header[512];
  // The dump prints pointers with %d, so the expected text narrows them to int in the same way.
  // The four floats appear as two points of two values, "1.5 2, 3 4,".
  std::snprintf(header, sizeof header,
                "START one ------------------------------\n\n\n---STROKE 0--- pointer %d num 2 "
                "type 5 pntType 0 pntSize 2\nname golden paste (null) correct Linear\n \ttrans 0 0 "
                "0\n \tscale 1 1 0\n \trot 0 0 0\n \tcenter 0 0\n\n    DATA:\n        data points %d:\n"
                "        1.5 2, 3 4,\n",
                int(intptr_t(s)), int(intptr_t(s->data_points)));
  // Only the start is compared exactly; the later sections are looked up by their headings.
  EXPECT_EQ(out.substr(0, std::strlen(header)), header);
  EXPECT_NE(out.find("\n    SHAPES:\n        NO shapes\n"), std::string::npos);
  EXPECT_NE(out.find("\n    SAVE DATA:\n        save data points "), std::string::npos);
  EXPECT_NE(out.find("    SAVE SHAPES:\n        NO save shapes\nEND "), std::string::npos);

  const int16_t shorts[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  testing::internal::CaptureStdout();
  // Two points of four values, read as shorts because the type is 1, give "1 2 3 4, 5 6 7 8,". A
  // null array prints "NO" and its label, and type 2 prints nothing at all, which is why "other"
  // is absent from the expected text.
  p_printStrokePoints(shorts, 2, 1, 4, "pen");
  p_printStrokePoints(nullptr, 2, 0, 2, "none");
  p_printStrokePoints(shorts, 2, 2, 4, "other");
  std::snprintf(header, sizeof header, "        pen %d:\n        1 2 3 4, 5 6 7 8,\n        NO none\n",
                int(intptr_t(shorts)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), header);
}

}  // namespace
