// The Batch module frame: its configuration line and the library paths it gives, start-up
// that keeps what it made, the keys, the viewers of the two views and the pointer's glyph.
#include "base/eval.h"
#include "colour/corr.h"
#include "keyer/keyInstance.h"
#include "base/library_path.h"
#include "platform/irisgl/device.h"
#include "scene/coEditor.h"
#include "shell/cursor.h"
#include "shell/icon.h"
#include "shell/viewer.h"
#include "tests/action/batch_run_fixture.h"

namespace {

// Fixture for the module's tests. BatchModule is a global that outlives each test, so the view is
// set before a test and the view, edit, move and selection fields are put back after it.
class BatchModuleTest : public BatchRun {
 protected:
  // The graph's view, as the module starts: a run shown earlier leaves the result view.
  void SetUp() override {
    BatchRun::SetUp();
    BatchModule.viewingType = 0;
    BatchSetViewer();
  }
  void TearDown() override {
    // The fields are written before BatchSetEditType and BatchSetViewer because these take no
    // arguments and work from the module's state. The selection goes back to 1, not 0.
    BatchModule.viewingType = 0;
    BatchModule.editType = 0;
    BatchModule.moveType = 0;
    BatchModule.selectType = 1;
    BatchSetEditType();
    BatchSetViewer();
    BatchRun::TearDown();
  }
};

TEST_F(BatchModuleTest, ConfigurationLineGivesTheFilesTheirDirectoryAndExtension) {
  ASSERT_EQ(BatchConfig("Batch /tmp/graphs, bg"), 1);
  EXPECT_STREQ(BatchDirectory, "/tmp/graphs");
  EXPECT_STREQ(BatchExtension, "bg");
  char path[LibraryPathSize];
  LibraryMakePath(BatchDirectory, BatchExtension, "comp", path);
  EXPECT_STREQ(path, "/tmp/graphs/comp.bg");
  // A value too long for its field is refused; the field keeps what it held.
  std::string longDirectory(1500, 'd');
  // BatchPath takes its value from the global EvalChar, so the slot is pointed at the string's own
  // buffer. It must be put back before longDirectory is destroyed, or the global would keep a
  // dangling pointer.
  char* const saved = EvalChar[1];
  EvalChar[1] = longDirectory.data();
  BatchPath();
  EvalChar[1] = saved;
  EXPECT_STREQ(BatchDirectory, "/tmp/graphs");
  // The directory and extension are globals too, so this second line keeps /tmp/graphs and bg from
  // reaching later tests.
  ASSERT_EQ(BatchConfig("Batch , batch"), 1);
}

TEST_F(BatchModuleTest, StartingAgainKeepsWhatTheFirstStartMade) {
  // A copy of the struct, so the old pointers can be compared after BatchInit runs on the module
  // again.
  const BatchState before = BatchModule;
  BatchInit();
  EXPECT_EQ(BatchModule.editor, before.editor);
  EXPECT_EQ(BatchModule.frameList, before.frameList);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(BatchModule.viewers[i], before.viewers[i]) << i;
    EXPECT_EQ(BatchModule.correction[i], before.correction[i]) << i;
    EXPECT_EQ(BatchModule.keyer[i], before.keyer[i]) << i;
  }
  EXPECT_NE(BatchModule.correction[0], BatchModule.correction[1]);
  EXPECT_NE(BatchModule.keyer[0], BatchModule.keyer[1]);
  // Shut-down frees the records and a start makes them again; the graph's editor stays.
  BatchUnInit();
  EXPECT_EQ(BatchModule.frameList, nullptr);
  EXPECT_EQ(BatchModule.correction[1], nullptr);
  EXPECT_EQ(BatchModule.keyer[1], nullptr);
  // After shut-down only non-null is asked for: the allocator may hand back the same address, so
  // comparing with `before` would prove nothing. The editor is compared because it was not freed.
  BatchInit();
  EXPECT_NE(BatchModule.frameList, nullptr);
  EXPECT_NE(BatchModule.correction[1], nullptr);
  EXPECT_NE(BatchModule.keyer[1], nullptr);
  EXPECT_EQ(BatchModule.editor, before.editor);
}

TEST_F(BatchModuleTest, KeysSetTheModesTheyName) {
  struct Case {
    int16_t key;
    bool special;
    int32_t BatchState::*field;
    int32_t value;
  };
  // Within each field the rows are ordered so that every key changes the value the row before
  // left: selectType starts at 1 and goes 0, 3, 2, 1. A key that did nothing would fail. The final
  // 1 is what the unknown keys below must leave.
  const Case cases[] = {
      {'s', false, &BatchState::moveType, 1},  {'C', false, &BatchState::moveType, 0},
      {'S', false, &BatchState::moveType, 1},  {'c', false, &BatchState::moveType, 0},
      {'p', false, &BatchState::editType, 1},  {'M', false, &BatchState::editType, 0},
      {'P', false, &BatchState::editType, 1},  {'m', false, &BatchState::editType, 0},
      {F1KEY, true, &BatchState::selectType, 0}, {F4KEY, true, &BatchState::selectType, 3},
      {F3KEY, true, &BatchState::selectType, 2}, {F2KEY, true, &BatchState::selectType, 1},
  };
  for (const Case& c : cases) {
    if (c.special) BatchKeyboardEvent(c.key);
    else BatchKeyboardInput(c.key);
    EXPECT_EQ(BatchModule.*c.field, c.value) << "key " << c.key;
    if (c.field == &BatchState::editType) {
      // The editor has to follow the module's field: editType 1 puts it in mode 7, editType 0 in
      // mode 1.
      EXPECT_EQ(CoEditorGetEditMode(BatchModule.editor), c.value ? 7 : 1) << "key " << c.key;
    }
  }
  BatchKeyboardInput('x');
  BatchKeyboardEvent(F4KEY + 1);
  EXPECT_EQ(BatchModule.selectType, 1);
}

TEST_F(BatchModuleTest, TheViewKeyTogglesBetweenTheTwoViewers) {
  BatchSetViewer();
  Viewer* schematic = ViewingGetCurrentViewer();
  ASSERT_EQ(schematic, BatchModule.viewers[0]);
  for (int16_t key : {int16_t('\\'), int16_t('`')}) {
    BatchKeyboardInput(key);
    EXPECT_EQ(BatchModule.viewingType, 1);
    EXPECT_EQ(ViewingGetCurrentViewer(), BatchModule.viewers[1]);
    BatchKeyboardInput(key);
    EXPECT_EQ(BatchModule.viewingType, 0);
    EXPECT_EQ(ViewingGetCurrentViewer(), schematic);
  }
}

TEST_F(BatchModuleTest, TheGhostShowsTheGlyphOfTheViewAndEditType) {
  const int32_t enable = CursorChangeEnable, initialized = CursorInitialized;
  CursorChangeEnable = 1;
  CursorInitialized = 1;
  struct Case {
    int32_t viewing, edit;
    int16_t glyph;
  };
  // In view 0 the edit type picks the glyph, -1 or 20; in view 1 it makes no difference and both
  // rows give 1.
  for (const Case& c : {Case{0, 1, -1}, {0, 0, 20}, {1, 1, 1}, {1, 0, 1}}) {
    BatchModule.viewingType = c.viewing;
    BatchModule.editType = c.edit;
    BatchGhost();
    EXPECT_EQ(CursorCurrent, c.glyph) << c.viewing << " " << c.edit;
  }
  CursorChangeEnable = enable;
  CursorInitialized = initialized;
}

TEST_F(BatchModuleTest, IconsAreRebuiltForTheMarkedPortsOnly) {
  ClipStruct* clip = Source("shot", 3, [](int32_t) { return flat(0, 0, 255); });
  CoNode* neg = Op(BATCH_NEGATIVE, "neg1");
  CoNode* marked = PortOf(neg, BATCH_FRONT_CLIP);
  Read(marked, "shot");
  IconRecord* icon = IconAllocate("image");
  marked->appData = icon;
  CoNode* out = OutputOf(neg, "out");
  CoNode* clean = PortOf(out, BATCH_FRONT_CLIP);
  // 12345 is a marker: a rebuild of this port would overwrite it.
  B(clean)->iconDirty = 0;
  B(clean)->frame = 12345;
  BatchModule.frame.Value = 2;
  BatchRebuildPortIcons(root);
  // The module's frame counts from 1 and the clip's array from 0, so frame 2 is Frame[1].
  EXPECT_EQ(B(marked)->frame, clip->Frame[1].No);
  EXPECT_EQ(B(marked)->iconDirty, 0);
  EXPECT_EQ(B(clean)->frame, 12345) << "a port whose icon is up to date is left alone";
  EXPECT_EQ(B(neg)->iconDirty, 1) << "operators draw their kind's icon";
  // The picture icon is 64 pixels high, as wide as the frame's proportions give.
  EXPECT_EQ(icon->height, 64);
  // Integer division: 512 / 6 gives 85.
  EXPECT_EQ(icon->width, 8 * 64 / 6);
  ASSERT_NE(icon->pixels, nullptr);
  // The node lives until TearDown, so it must let go of the icon before the icon is freed.
  marked->appData = nullptr;
  IconDispose(&icon);
}

}  // namespace
