// The Batch module's editor on an off-screen window, its graph empty and its menu values at
// their start, a scripted pen that the pointer loops read, the confirmation answered by a
// script, a bell counter and a clock that advances one tick per reading.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "action/batch.h"
#include "action/batch_edit.h"
#include "action/batch_graph.h"
#include "action/batch_params.h"
#include "action/batch_timeline.h"
#include "platform/irisgl/calllog.h"
#include "platform/process/process.h"
#include "scene/coEditor.h"
#include "scene/coSelection.h"
#include "shell/menu_dispatch.h"
#include "shell/pointer.h"
#include "tests/action/batch_fixture.h"
#include "tests/support/offscreen.h"

// One reading of the scripted pen: position and raw pressure (1018 is pressed).
struct PenReading {
  int16_t x, y, raw;
};

class ScriptedBatchPen : public PointerTablet {
 public:
  static inline std::deque<PenReading> script;
  static inline PenReading last{0, 0, 0};
  const char* name() const override { return "script"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    if (!script.empty()) last = script.front(), script.pop_front();
    else last.raw = 0;
    *x = last.x, *y = last.y, *pressure = last.raw;
    return true;
  }
};

class BatchEditTest : public BatchTest {
 protected:
  static constexpr int16_t Up = 0, Down = 1018;

  static void SetUpTestSuite() {
    OffscreenWindowOpen(320, 240, "batch");
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> {
      return std::make_unique<ScriptedBatchPen>();
    };
    PointerDevice = -1;
    PointerNap = [](long) { return 0L; };
    PointerInit();
    MenuWireEngineRows();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
  }

  void SetUp() override {
    editor = CoEditorAllocate();
    ASSERT_NE(editor, nullptr);
    kept = BatchModule;
    BatchModule.editor = editor;
    BatchModule.frame.Value = 1, BatchModule.frame.Max = 100;
    BatchModule.frames.Value = 100;
    db = CoEditorGetDatabase(editor);
    root = CoDatabaseGetRoot(db);
    std::fill(std::begin(BatchNodeNameCounters), std::end(BatchNodeNameCounters), 1u);
    keptHooks = MenuDispatch;
    ScriptedBatchPen::script.clear();
    ScriptedBatchPen::last = {0, 0, 0};
    PointerRead();
    ticks = 0;
    keptClock = BatchClickTicks;
    BatchClickTicks = [] { return ++ticks; };
  }
  void TearDown() override {
    BatchClickTicks = keptClock;
    MenuDispatch = keptHooks;
    MenuItems[AnswerItem] = MenuItemRecord{};
    CoEditorDispose(&editor);
    BatchModule = kept;
    db = nullptr;
  }

  static NumericRecord& Frame() { return BatchModule.frame; }
  static NumericRecord& BatchFrames() { return BatchModule.frames; }

  static void Pen(std::initializer_list<PenReading> readings) {
    for (const PenReading& r : readings) ScriptedBatchPen::script.push_back(r);
  }

  CoNode* Add(int32_t kind) {
    BatchModule.nodeType = kind;
    return BatchAddNode(kind);
  }
  // Feeds the operator's port of the kind from the operator upstream.
  static void Feed(CoNode* op, int32_t portKind, CoNode* upstream) {
    CoNode* port = nullptr;
    ASSERT_TRUE(BatchFindChildOfKind(op, portKind, &port, nullptr));
    ASSERT_EQ(CoNodeAddChild(port, upstream), 1);
  }
  static CoNode* OwnerOf(CoNode* node) {
    CoNode* op = nullptr;
    BatchGetOperator(node, &op, nullptr);
    return op;
  }
  static CoNode* PortOf(CoNode* op, int32_t kind) {
    CoNode* port = nullptr;
    return BatchFindChildOfKind(op, kind, &port, nullptr) ? port : nullptr;
  }

  // The next confirmation is answered with a second press on the confirming item, or on
  // nothing.
  void Answer(bool confirm) {
    static MenuFunctionRecord* confirmRow = nullptr;
    for (MenuFunctionRecord* r = MenuMenuFunctions; r->Name[0]; ++r)
      if (!std::strcmp(r->Name, "Confirm")) confirmRow = r;
    ASSERT_NE(confirmRow, nullptr);
    MenuItems[AnswerItem] = MenuItemRecord{};
    MenuItems[AnswerItem].Function = confirmRow;
    static int16_t picked;
    picked = confirm ? AnswerItem : -1;
    MenuDispatch.pick = [] { return picked; };
    Pen({{0, 0, Up}, {0, 0, Down}, {0, 0, Down}, {0, 0, Up}});
  }

  // The bells rung while f ran.
  template <typename F>
  static int Bells(F f) {
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    f();
    irisgl::setCallLog(nullptr);
    return int(std::count_if(log.begin(), log.end(),
                             [](const irisgl::GLCall& c) { return std::string(c.name) == "ringbell"; }));
  }

  // The names of the selected nodes, in selection order, and of the current node.
  std::vector<std::string> Selected() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < CoSelectionGetNum(db); ++i)
      names.push_back(CoNodeGetName(CoSelectionGetLastNodeFromPath(CoSelectionGetPath(db, i))));
    return names;
  }

  static constexpr int16_t AnswerItem = MenuItemsMax - 1;
  static inline long ticks = 0;
  long (*keptClock)() = nullptr;
  CoEditor* editor = nullptr;
  BatchState kept;
  MenuDispatchHooks keptHooks;
};
