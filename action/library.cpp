// The Action library rows, raw key tables, the node name field, the panel loading and the
// motion-path toggles.
#include "action/library.h"

#include <cstdio>
#include <string>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/actionLayerSetups.h"
#include "action/layerRows.h"
#include "action/nodeRows.h"
#include "action/nodes.h"
#include "action/panels.h"
#include "action/process.h"
#include "action/render.h"
#include "action/setupFile.h"
#include "action/text3d.h"
#include "base/error.h"
#include "base/message.h"
#include "channels/chEdit.h"
#include "channels/channel_io.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coSelection.h"
#include "shell/menu_draw.h"

// Routes the library rows by ActionSetupMode: 0 and 1 work on whole setups, 2 on raw key tables
// and 3 on 3D text. ActionLibraryRow first points all three descriptors at that mode's name and
// extension and starts the browser; the descriptors' load, save and remove callbacks then read the
// mode again to pick their branch. The raw key functions work on the channel editor's current
// channel. The rest serves the scene selection: it loads and redraws the name field and the
// attribute panels, renames the selected node and applies the motion-path mode of the open axis or
// light panel.
char ActionSetupName[LibraryPathSize] = "Untitled", ActionRawName[LibraryPathSize] = "Untitled",
     ActionTextName[LibraryPathSize] = "Untitled";

// The setup name and extension here are only starting values, since ActionLibraryRow replaces
// both. All three descriptors share one text buffer, so a name entered for one row is also there
// for the other two.
LibraryDescriptor ActionLibraryLoad = {{ActionSetupName, LibraryPathSize, 0, ActionLoadLibrary}, ActionDirectory,
                                       ActionExtension};
LibraryDescriptor ActionLibrarySave = {{ActionSetupName, LibraryPathSize, 0, ActionSaveLibrary}, ActionDirectory,
                                       ActionExtension};
LibraryDescriptor ActionLibraryRemove = {{ActionSetupName, LibraryPathSize, 0, ActionRemoveLibrary},
                                         ActionDirectory, ActionExtension};

// Room for 17 characters and the terminator; ActionNodeNameLoad puts "None" back when nothing is
// selected.
char ActionNodeName[ActionNodeNameSize] = "None";
TextFieldRecord ActionNameString = {ActionNodeName, ActionNodeNameSize, 0, ActionNodeNameAccept};

int32_t ActionAxisMotionPathMode = 0, ActionLightMotionPathMode = 0;

namespace {

constexpr int MessageLoading = 293;
constexpr int MessageSaving = 294;
constexpr int ErrorRawRead = 432;
constexpr int ErrorRawWrite = 433;
constexpr int ErrorNoNode = 457;
constexpr const char* RawExtension = "raw";
constexpr const char* TextExtension = "atext";

// Values of ActionSubMenu. They must agree with the panel numbers in action/nodeRows.cpp, which
// uses 3, 4 and 5 for the same panels.
constexpr int32_t PanelCamera = 2, PanelSurface = 3, PanelAxis = 4, PanelLight = 5;

bool SetupKind() { return ActionSetupMode == 0 || ActionSetupMode == 1; }

CoNode* SelectedNode() { return CoSelectionGetCurrentNode(CoEditorGetDatabase(ActionEditor)); }

// Null without a channel editor as well as without a current channel, so the raw key functions
// need just one test.
ChannelStruct* CurrentChannel() {
  return ActionChannelEditor ? CeGetCurrentChannel(ActionChannelEditor) : nullptr;
}

}  // namespace

// ---- library rows ----

void ActionLibraryRow() {
  const char* extension = ActionExtension;
  char* name = ActionSetupName;
  if (ActionSetupMode == 2) extension = RawExtension, name = ActionRawName;
  else if (ActionSetupMode == 3) extension = TextExtension, name = ActionTextName;
  // All three change together, whichever row was picked, so none is left with the name or
  // extension of an earlier mode.
  for (LibraryDescriptor* d : {&ActionLibraryLoad, &ActionLibrarySave, &ActionLibraryRemove}) {
    d->Extension = extension;
    d->Field.Text = name;
  }
  LibraryFileInit();
}

void ActionLoadLibrary(char* name) {
  if (SetupKind()) {
    ActionLoadAll(name, 0);
    ActionLoadFinish();
    ActionRedraw();
  } else if (ActionSetupMode == 2) {
    ActionLoadRawKeys(name);
  } else if (ActionSetupMode == 3) {
    ActionTextLoadFile(name);
  }
}

void ActionSaveLibrary(char* name) {
  if (SetupKind()) ActionSaveAll(name, 1);
  else if (ActionSetupMode == 2) ActionSaveRawKeys(name);
  else if (ActionSetupMode == 3) ActionTextSaveFile(name);
}

void ActionRemoveLibrary(char* name) {
  // Runs for every kind of file; the cleanup below is for setups, which have companion files and
  // stored layer data.
  LibraryRemoveAll(name);
  if (!SetupKind()) return;
  char path[LibraryPathSize];
  if (!ActionSetupPath(name, ActionExtension, path, 0)) return;
  ActionLayerRemoveFileOld(path);
  // The suffixes go after the complete path, not the base: a path P loses P.nodes and P.camera.
  // The results of the removals are ignored, so a missing companion does no harm.
  for (const char* suffix : {".nodes", ".camera"}) std::remove((std::string(path) + suffix).c_str());
  const std::string base = ActionSetupBase(path);
  ActionLayerRemoveKeyer(base.c_str());
  ActionLayerRemoveCorrect(base.c_str());
}

// ---- raw key tables ----

void ActionLoadRawKeys(const char* name) {
  ChannelStruct* channel = CurrentChannel();
  if (!channel) return;
  char path[LibraryPathSize];
  ActionSetupPath(name, RawExtension, path, 0);
  MessageDisplay(MessageLoading, path);
  // Taken before the read, so that undo has the keys as they were before the file replaced them.
  ActionBackupChannels();
  if (!ChReadRawKeys(path, channel)) Error(ErrorRawRead, "action", path);
  ActionGotoFrame();
  ActionRedraw();
}

void ActionSaveRawKeys(const char* name) {
  ChannelStruct* channel = CurrentChannel();
  if (!channel) return;
  char path[LibraryPathSize];
  ActionSetupPath(name, RawExtension, path, 0);
  // Asked before anything is written; a refusal leaves the existing file and its permissions
  // alone.
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageSaving, path);
  if (!ChWriteRawKeys(path, channel, 1.0f, float(ActionFramesNumeric.Value), 1.0f))
    Error(ErrorRawWrite, "action", path);
  LibrarySetPermissions(path);
}

// ---- node name ----

void ActionChangeNodeName() {
  if (!SelectedNode()) Error(ErrorNoNode);
}

void ActionNodeNameAccept(char* text) {
  CoNode* node = SelectedNode();
  // Empty text is ignored, so the node keeps its old name.
  if (!node || !text || !text[0]) return;
  char name[ActionNodeNameSize];
  // Longer text is cut to 17 characters, the most the field can show when it is loaded again.
  std::snprintf(name, sizeof name, "%s", text);
  CoNodeSetName(node, name, 1);
}

void ActionNodeNameLoad() {
  CoNode* node = SelectedNode();
  std::snprintf(ActionNodeName, sizeof ActionNodeName, "%s", node ? CoNodeGetName(node) : "None");
}

// ---- panels ----

void ActionPanelsLoad() {
  ActionNodeNameLoad();
  ActionCameraMenuLoad();
  ActionAxisMenuLoad();
  ActionLightMenuLoad();
  ActionSurfaceMenuLoad();
  ActionShadowMenuLoad();
  ActionTextureMenuLoad();
  ActionGeomMenuLoad();
  ActionLayerShowCurrent();
}

void ActionPanelsUpdate(int32_t flag) {
  // The name field is redrawn whichever panel is open; the switch then picks the one panel to
  // redraw.
  MenuUpdate(&ActionNameString, flag);
  switch (ActionSubMenu) {
    case PanelCamera: ActionCameraMenuUpdate(flag); break;
    case PanelSurface:
      switch (ActionSurfaceSubMenu) {
        case 0: ActionTextureMenuUpdate(flag); break;
        case 1: ActionGeomMenuUpdate(flag); break;
        case 2: ActionShadowMenuUpdate(flag); break;
        case 3: ActionSurfaceMenuUpdate(flag); break;
        default: break;
      }
      break;
    case PanelAxis: ActionAxisMenuUpdate(flag); break;
    case PanelLight: ActionLightMenuUpdate(flag); break;
    default: break;
  }
}

// ---- motion paths ----

void ActionMotionPathRow() {
  CoNode* node = nullptr;
  int32_t mode = 0;
  if (ActionSubMenu == PanelAxis) node = ActionFindAxisNode(), mode = ActionAxisMotionPathMode;
  else if (ActionSubMenu == PanelLight) node = ActionFindLightNode(), mode = ActionLightMotionPathMode;
  // Reached with no node for every panel but axis and light, and also when the finder has no
  // match. The axis finder looks up the selection path and the light finder among the children, so
  // a surface selected below an axis switches that axis.
  if (!node) return;
  ActionBackupChannels();
  CoNodeSetMotionPathMode(node, mode);
  ActionGotoFrame();
}
