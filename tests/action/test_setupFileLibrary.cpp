// The Action library rows: the kinds of file the setup mode chooses with their own names, the
// raw key tables of the current channel, removing a setup with its old companions, the node
// name field and the motion-path toggles of the axis and light panels.
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "scene/coLight.h"
#include "shell/menu.h"
#include "tests/action/setupFile_fixture.h"

namespace {

// Drives the library rows through the module's global state: a test sets ActionSetupMode, picks a
// row or calls a library function directly, then checks files, names and nodes. That state
// outlives a test, so TearDown puts it back.
class SetupLibrary : public SetupFileFixture {
 protected:
  // Clears what a test may have left in the globals before the base fixture takes its own part
  // down. The channel editor and the selection let go of camera channels and nodes first, and the
  // three names return to the "Untitled" that other tests compare with.
  void TearDown() override {
    ActionSetupMode = 0;  // the mode the module starts in: later loads read every section
    PickFunction = nullptr;
    Library = nullptr;
    std::snprintf(ActionSetupName, LibraryPathSize, "Untitled");
    std::snprintf(ActionTextName, LibraryPathSize, "Untitled");
    std::snprintf(ActionRawName, LibraryPathSize, "Untitled");
    if (ActionChannelEditor) CeSetCurrentChannel(ActionChannelEditor, nullptr);
    CoSelectionDeselectAll(Scene());
    SetupFileFixture::TearDown();
  }
  // Picks a library row whose descriptor is d.
  static void PickRow(LibraryDescriptor* d) {
    // Static because PickFunction still holds its address after this helper returns, until
    // TearDown clears it.
    static MenuFunctionRecord row{};
    row.Data = d;
    PickFunction = &row;
    ActionLibraryRow();
  }
  static void Select(CoNode* node) { CoSelectionAddPath(Scene(), CoSelectionMakePath(node), 0); }
  // The last message shown.
  static std::string Shown() { return MessageBuffer; }
};

TEST_F(SetupLibrary, EachKindOfFileKeepsItsOwnNameAndExtension) {
  const struct {
    int32_t mode;
    const char* extension;
    char* name;
  } cases[] = {{0, "action", ActionSetupName}, {3, "atext", ActionTextName},
               {2, "raw", ActionRawName},      {1, "action", ActionSetupName}};
  // Only the setup name gets a text of its own, so a mix-up between the kinds would show in the
  // names checked at the end.
  std::snprintf(ActionSetupName, LibraryPathSize, "shot");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ActionSetupMode = c.mode;
    PickRow(&ActionLibrarySave);
    // One pick of the save row must switch all three descriptors, not just its own.
    for (LibraryDescriptor* d : {&ActionLibraryLoad, &ActionLibrarySave, &ActionLibraryRemove}) {
      EXPECT_STREQ(d->Extension, c.extension);
      // Compares addresses, not text: the field has to edit the name buffer of the current kind
      // itself. The atext and raw names both read "Untitled", so a text comparison could not tell
      // them apart.
      EXPECT_EQ(d->Field.Text, c.name);
    }
    EXPECT_EQ(Library, &ActionLibrarySave);
  }
  EXPECT_STREQ(ActionSetupName, "shot");
  EXPECT_STREQ(ActionTextName, "Untitled");
}

TEST_F(SetupLibrary, LoadingASetupFromTheLibraryGoesToItsFrame) {
  Distinct();
  const std::string path = Path("library");
  std::remove(path.c_str());  // a new name: saving asks nothing
  ActionSaveLibrary(const_cast<char*>(path.c_str()));
  Other();
  ActionLoadLibrary(const_cast<char*>(path.c_str()));
  EXPECT_NE(Find("pivot"), nullptr);
  // Frame 3 is the current frame that Distinct() put into the saved setup.
  EXPECT_FLOAT_EQ(CoEditorGetCurrentFrame(ActionEditor), 3.0f);
  EXPECT_FALSE(ActionResultIsValid());
}

TEST_F(SetupLibrary, RawKeyTablesOfTheCurrentChannel) {
  ActionSetupMode = 2;
  // A marker text: if it is still there after both calls, neither of them showed a message.
  std::snprintf(MessageBuffer, 8, "none");
  ActionSaveLibrary(const_cast<char*>("keys"));
  ActionLoadLibrary(const_cast<char*>("keys"));
  EXPECT_FALSE(Exists(dir + "/keys.raw")) << "no channel, no table";
  EXPECT_EQ(Shown(), "none");

  // The table gets one row per frame, so 4 frames of a channel holding 5 give the rows 1 to 4,
  // each with 5.000.
  ActionFramesNumeric.Value = 4;
  ChannelStruct* leaf = CameraLeaf("position", 0);
  ChSetValue(leaf, 5.0f);
  CeSetCurrentChannel(ActionChannelEditor, leaf);
  ActionSaveLibrary(const_cast<char*>("keys"));
  EXPECT_EQ(ReadText(dir + "/keys.raw"),
            "4 1\n   1.000      5.000\n   2.000      5.000\n   3.000      5.000\n   4.000      5.000\n");
  // Moves the channel off 5, so that the 5 read at frame 2 can only come from the file, whose four
  // rows become four keys.
  ChSetValue(leaf, 1.0f);
  ActionLoadLibrary(const_cast<char*>("keys"));
  EXPECT_EQ(ChGetSize(leaf), 4);
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(leaf, 2.0f), 5.0f);
  // The header starts with 3 but a single row follows, and the load reports error 432.
  WriteText(dir + "/bad.raw", "3 2\n1 2\n");
  EXPECT_EQ(ErrorOf([] { ActionLoadLibrary(const_cast<char*>("bad")); }), 432);
  ChReset(leaf);  // the camera's keys go with the test
  CeSetCurrentChannel(ActionChannelEditor, nullptr);
}

TEST_F(SetupLibrary, RemovingASetupTakesItsOldCompanionsButATextFileGoesAlone) {
  for (int32_t mode : {0, 3}) {
    SCOPED_TRACE(mode);
    ActionSetupMode = mode;
    const std::string file = dir + "/gone." + (mode == 0 ? "action" : "atext");
    // Three companions append to the full setup file name, while the correction file appends to
    // the name without its extension. In mode 3 they belong to a setup that merely shares the name
    // "gone", so they must survive.
    const std::string companions[] = {Path("gone") + ".nodes", Path("gone") + ".camera", Path("gone") + ".layers",
                                      dir + "/gone.1.Front.correct"};
    WriteText(file, "x");
    WriteText(file + ".p", "x");
    for (const std::string& c : companions) WriteText(c, "x");
    PickRow(&ActionLibraryRemove);
    irisgl::detail::pushEvent(LEFTALTKEY, 1);  // Alt removes without asking
    ActionRemoveLibrary(const_cast<char*>("gone"));
    irisgl::detail::pushEvent(LEFTALTKEY, 0);
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(file + ".p"));
    for (const std::string& c : companions) EXPECT_EQ(Exists(c), mode != 0) << c;
    // Mode 3 leaves the companions on disk, so the test clears them itself.
    for (const std::string& c : companions) std::remove(c.c_str());
  }
}

TEST_F(SetupLibrary, TheNameFieldRenamesTheSelectedNode) {
  // Nothing is selected yet, so renaming is error 457 and the field shows "None"; the same call
  // passes once the axis is selected.
  EXPECT_EQ(ErrorOf(ActionChangeNodeName), 457);
  ActionNodeNameLoad();
  EXPECT_STREQ(ActionNodeName, "None");
  CoNode* node = CoAxisAllocate(Scene(), "axis1");
  Select(node);
  EXPECT_EQ(ErrorOf(ActionChangeNodeName), 0);
  ActionPanelsLoad();
  EXPECT_STREQ(ActionNodeName, "axis1");
  const struct {
    const char* typed;
    const char* name;
  } cases[] = {
      {"", "axis1"},                                  // nothing typed keeps the name
      {"front plate", "front_plate"},                 // blanks become underscores
      {"a name much longer than the field", "a_name_much_longe"},  // 17 characters
  };
  // The cases share one node and run in order: the empty text comes first, while the name is still
  // "axis1".
  for (const auto& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.typed);
    ActionNodeNameAccept(text);
    EXPECT_STREQ(CoNodeGetName(node), c.name) << c.typed;
  }
}

TEST_F(SetupLibrary, TheMotionPathToggleActsOnTheNodeOfTheOpenPanel) {
  CoNode* light = CoLightAllocate(Scene(), "light1");
  Select(light);
  const int32_t before = CoNodeGetMotionPathMode(light);
  // The two toggles hold opposite values, so the node's mode afterwards tells which one was read.
  ActionAxisMotionPathMode = before;
  ActionLightMotionPathMode = !before;
  ActionSubMenu = 1;
  ActionMotionPathRow();
  EXPECT_EQ(CoNodeGetMotionPathMode(light), before) << "no axis or light panel open";
  ActionSubMenu = 5;
  ActionMotionPathRow();  // as picked on the axis toggle: the light takes its own toggle's value
  EXPECT_EQ(CoNodeGetMotionPathMode(light), !before);
  ActionLightMotionPathMode = before;
  ActionMotionPathRow();
  EXPECT_EQ(CoNodeGetMotionPathMode(light), before);
  ActionSubMenu = 4;
  // The opposite of the light's mode, so a wrong write to the selected light would show.
  ActionAxisMotionPathMode = !before;
  ActionMotionPathRow();
  EXPECT_EQ(CoNodeGetMotionPathMode(light), before) << "the axis panel has no axis to act on";
}

}  // namespace
