// The Batch module: its configuration, state, start-up and shut-down, entering and leaving,
// the two viewers (the schematic and the result), the schematic's icons, the keyboard and the
// menu table.
#include "action/batch.h"

#include <cstdio>
#include <cstring>

#include "action/batch_block.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "channels/chCamera.h"
#include "channels/chEdit.h"
#include "colour/corr.h"
#include "desktop/desktop.h"
#include "effects/filter.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "imgproc/ip_filters.h"
#include "keyer/keyInstance.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "scene/coEditor.h"
#include "scene/coEditorDraw.h"
#include "scene/coIntList.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/icon.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"

// ---- configuration ----
char BatchDirectory[BatchPathSize] = "";
char BatchFileName[BatchPathSize] = "";
// Stays "batch" unless a configuration line gives a second argument, see BatchPath.
char BatchExtension[BatchExtensionSize] = "batch";

namespace {
// Builds a whole-number record: the step is 1 and the fields not named here stay zero.
constexpr NumericRecord IntField(int32_t value, int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = value, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}
// The member defaults of BatchState leave its numeric records zeroed, with a range of 0 to 0, so
// their values and limits are filled in here before BatchModule is used.
BatchState InitialState() {
  BatchState s;
  for (NumericRecord& offset : s.clipOffset) offset = IntField(0, -100000, 100000);
  // The upper limit of 100 matches the starting frame count on the next line; change the two
  // together.
  s.frame = IntField(1, 1, 100);
  s.frames = IntField(100, 1, 100000);
  return s;
}
}  // namespace

BatchState BatchModule = InitialState();
struct FilterGroup BatchFilterGroup = {"Untitled", {}};

namespace {

constexpr int MessageStart = 660;
constexpr int IconHeight = 64;
constexpr int32_t GridSize = 2000, GridStep = 50;
// Editor modes: the first serves editType 0, the second any other editType, see BatchSetEditType.
constexpr int32_t EditModeSelect = 1, EditModeOwn = 7;

void MenuGhost(int32_t) { CursorChange(1); }

void OpenViewer(int32_t index) {
  BatchModule.viewers[index] = ViewingOpen();
  // The viewer is current once opened: its functions and image size are set on it.
  ViewingSetDisplayFunction(BatchDisplay);
  ViewingSetGhostFunction(BatchGhost);
  ViewingSetPCFunction(ViewingPC);
  ViewingKeyboardSet(BatchKeyboardInput, BatchKeyboardEvent);
  // Only the schematic's viewer (index 0) is given a home zoom; the result viewer keeps what it
  // was opened with.
  if (index == 0) ViewingSetHomeZoom(1);
  ViewingSetFrameBuffer(1);
}

void RedrawMenus() { MenuDisplay(); }

}  // namespace

// A null argument leaves its setting as it was, so a line that gives only the directory keeps the
// current extension.
void BatchPath() {
  if (EvalChar[1]) ConfigCopyArgument(BatchDirectory, sizeof BatchDirectory, EvalChar[1], "Batch", "directory");
  if (EvalChar[2]) ConfigCopyArgument(BatchExtension, sizeof BatchExtension, EvalChar[2], "Batch", "extension");
}

const ConfigCommand BatchConfigCommands[] = {{"Batch", 2, 0, BatchPath}, {nullptr, 0, 0, nullptr}};
int BatchConfig(const char* line) { return ConfigParseCommands(line, BatchConfigCommands); }

// ---- start-up and shut-down ----

void BatchInit() {
  BatchState& s = BatchModule;
  MessageDisplay(MessageStart);
  // The database and the editor are made once per run: BatchUnInit does not set firstStart again.
  // What follows this block is made only where its pointer is still null, so calling BatchInit
  // again does not replace it.
  if (s.firstStart) {
    s.firstStart = 0;
    CoDatabaseInit();
    s.editor = CoEditorAllocate();
    if (!s.editor) Error(80);
    CoEditorSetAspectRatio(GraphicsScreenAspectRatio);
    CoEditorSetViewport(s.editor, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
    CoEditorSetExposeCallback(s.editor, BatchEditorExpose, nullptr);
    CoEditorSetCurrentFrame(s.editor, float(s.frame.Value));
    CoEditorSetGrid(s.editor, s.grid, GridSize, GridStep);
    CoEditorSetEditMode(s.editor, EditModeSelect);
    CoEditorSetCamera(s.editor, CoEditorViewSchematic);
    if (ChannelEditorStruct* channels = CoEditorGetChannelEditor(s.editor))
      CeSetPointerFunction(channels, PointerGet);
  }
  if (!s.frameList) s.frameList = CoIntListAllocate(8);
  for (int32_t i = 0; i < 2; ++i)
    if (!s.viewers[i]) OpenViewer(i);
  // The kinds must be registered before the icon loop, which follows the result of BatchGetKind
  // without checking it.
  BatchRegisterNodeKinds();
  for (int32_t i = 0; i < BatchKindIconCount; ++i)
    if (!s.kindIcon[i]) s.kindIcon[i] = IconRead(BatchGetKind(i)->icon);
  for (Correction*& c : s.correction)
    if (!c) c = CorrAllocate("None");
  for (KeyStruct*& k : s.keyer)
    if (!k) k = KeyOpen();
  if (!s.imageIcon) s.imageIcon = IconAllocate("image");
}

void BatchUnInit() {
  BatchState& s = BatchModule;
  // This drops the list that BatchReleaseNodeFrames walks to give frames back to the store, so
  // BatchEnd has to run before shut-down.
  CoIntListDispose(&s.frameList);
  for (Correction*& c : s.correction) CorrDispose(&c);
  for (KeyStruct*& k : s.keyer) KeyClose(&k);
  IconDispose(&s.imageIcon);
  for (IconRecord*& icon : s.kindIcon) IconDispose(&icon);
  for (ActionTotalSetup*& setup : s.actionSetup) ActionTotalSetupDispose(&setup);
  // Clearing the flag with the tables keeps a second shut-down from freeing them twice.
  if (s.blendingTables) {
    IP_FreeBlendingTables();
    s.blendingTables = 0;
  }
}

// ---- entering and leaving ----

CoNode* BatchRoot() { return BatchModule.editor ? CoEditorGetRoot(BatchModule.editor) : nullptr; }

void BatchEnter() {
  BatchState& s = BatchModule;
  if (!ClipSelect(32, 2)) ErrorAbort();
  s.result = FrameA;
  s.viewer = FrameB;
  // With FrameA and FrameB above, the module takes 17 buffers: 8 for work and 7 spare. The copies
  // below use the size of these local arrays, so their lengths must stay equal to those of the
  // arrays in BatchState.
  uint8_t* work[8] = {FrameC, FrameD, FrameE, FrameF, FrameG, FrameH, FrameI, FrameJ};
  uint8_t* spare[7] = {FrameK, FrameL, FrameM, FrameN, FrameO, FrameP, FrameQ};
  std::memcpy(s.work, work, sizeof work);
  std::memcpy(s.spare, spare, sizeof spare);
  // Needs s.viewer set above, because it hands that buffer to the viewer it makes current.
  BatchSetViewer();
  VuSetBuffer(s.viewer);
  // Going through uint32_t keeps a signed size with its top bit set from being sign-extended:
  // -2147483648 becomes 2147483648 bytes, not a huge 64-bit count. Both buffers are zeroed so that
  // no earlier picture shows.
  std::memset(s.result, 0, size_t(uint32_t(FrameByteSize)));
  std::memset(s.viewer, 0, size_t(uint32_t(FrameByteSize)));
  CoSchematicSetArrowsDown(0);
  CursorChange(1);
  // The play row writes the result into this frame before playing it.
  BatchAllocateNodeFrame();
}

void BatchEnd() {
  ReelReDraw = 1;
  BatchReleaseNodeFrames();
}

void BatchSetViewer() {
  BatchState& s = BatchModule;
  // The "BatchViewingType" menu row has this function as its action and changes the field itself,
  // so a change can only be noticed by comparing with the type kept from the last call.
  if (s.viewingType != s.lastViewingType) CursorChange(0);
  ViewingSetViewer(s.viewers[s.viewingType == 1 ? 1 : 0]);
  VuSetBuffer(s.viewer);
  s.lastViewingType = s.viewingType;
  CursorChange(1);
}

void BatchSetViewingType(int32_t type) {
  BatchModule.viewingType = type;
  BatchSetViewer();
}

void BatchSetEditType() {
  // Before the editor exists only the field changes; BatchInit then starts the editor in the
  // select mode, which matches the field's default of 0.
  if (BatchModule.editor)
    CoEditorSetEditMode(BatchModule.editor, BatchModule.editType == 0 ? EditModeSelect : EditModeOwn);
}

void BatchSetGrid() {
  if (BatchModule.editor) CoEditorSetGrid(BatchModule.editor, BatchModule.grid, GridSize, GridStep);
  RedrawMenus();
}

// ---- display ----

void BatchRebuildPortIcons(CoNode* node) {
  // BatchDisplay passes the root straight in, which may be null.
  if (!node) return;
  const int32_t n = CoNodeGetNumChildren(node);
  // The children are visited before the tests below, so a node that is no port, or whose icon is
  // current, still has its ports underneath rebuilt.
  for (int32_t i = 0; i < n; ++i) BatchRebuildPortIcons(CoNodeGetChild(node, i));
  BNode* bnode = BatchGetBNode(node);
  if (!bnode || !BatchIsPortNode(node) || !bnode->iconDirty) return;
  // Settles which stored frame the port stands for at the current frame number; BatchLoadNodeFrame
  // below depends on it.
  BatchGetClipFrame(bnode, node, BatchModule.frame.Value);
  // The first work buffer is used as scratch, so drawing the schematic overwrites whatever it
  // held.
  uint8_t* picture = BatchModule.work[0];
  // A port's picture icon is made with the port and held in its application data.
  auto* icon = static_cast<IconRecord*>(node->appData);
  // The height test also guards the division below.
  if (icon && picture && FrameHeight > 0) {
    BatchLoadNodeFrame(node, picture);
    // The width keeps the picture's proportions at the fixed height: a 720 x 576 frame gives 720 x
    // 64 / 576 = 80. Multiplying first matters, since 720 / 576 in integers is 1 and would give
    // 64.
    IconMake(icon, picture, 24, FrameWidth * IconHeight / FrameHeight, IconHeight);
  }
  // Later redraws skip this port until its icon is marked again, so the picture is not loaded on
  // every draw.
  bnode->iconDirty = 0;
}

void BatchNodeDraw(CoNode* node, int32_t x, int32_t y) {
  const BNode* bnode = BatchGetBNode(node);
  // Nodes without a record and nodes of kinds 13 and 14 are not drawn at all.
  if (!bnode || bnode->kind == 13 || bnode->kind == 14) return;
  const int32_t port = BatchIsPortNode(node);
  // A port carries its own picture, while an operator shares its kind's icon; a kind outside the
  // icon table gives null.
  const IconRecord* icon = port ? static_cast<const IconRecord*>(node->appData)
                         : bnode->kind >= 0 && bnode->kind < BatchKindIconCount ? BatchModule.kindIcon[bnode->kind]
                                                                                 : nullptr;
  // The scale follows the current viewer, and is 1 when there is none or it has no context.
  const float zoom = CV && CV->Context ? VuGetAppliedZoom() : 1.0f;
  IconDraw(icon, int16_t(x), int16_t(y), zoom, port, (node->flags & SELECTED) ? 1 : 0,
           (node->flags & CURRENT) ? 1 : 0, bnode->state, port ? 0 : 1, CoNodeGetName(node));
}

void BatchDisplay() {
  BatchState& s = BatchModule;
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  // Everything but 0 shows the result here, while BatchSetViewer takes everything but 1 as the
  // schematic, so viewingType must stay 0 or 1 for the viewer and its contents to agree.
  if (s.viewingType == 0) {
    subpixel(TRUE);
    readsource(0);
    // The camera needs separate projection and viewing matrices, which single matrix mode does not
    // offer.
    mmode(MPROJECTION);
    blendfunction(BF_ONE, BF_ZERO);
    if (s.editor) {
      if (ChCameraStruct* camera = CoEditorGetCamera(s.editor, CoEditorViewSchematic)) {
        // Set again on each draw, because the viewer's area may have changed since the last one.
        ChCameraSetViewport(camera, ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY,
                            ViewingFrameBufferYY);
        ChCameraSetScrMask(camera, 1, ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY,
                           ViewingFrameBufferYY);
        float correction[16];
        VuGetCorrection(correction);
        // The 16 floats are copied byte for byte, so MathMatrix must have that same flat layout.
        MathMatrix post;
        std::memcpy(post, correction, sizeof post);
        ChCameraSetPostMatrix(camera, post);
      }
      // Done before the drawing, so that BatchNodeDraw finds the port icons up to date.
      BatchRebuildPortIcons(BatchRoot());
      CoEditorDraw(s.editor, 1, 0);
    }
    // GL state is global: the modes set for the schematic are put back before anything else draws.
    mmode(MSINGLE);
    subpixel(FALSE);
    blendfunction(BF_ONE, BF_ZERO);
  } else {
    // Opens the red, green and blue planes for writing and masks off alpha, the top byte.
    wmpack(0xFFFFFF);
    if (s.result) ViewingRectWriteBuffer(s.result, 2, 24);
  }
  GraphicsScreen();
  // Installed on every display, so Batch takes the menu cursor and the keyboard back whenever it
  // is drawn.
  MenuGhostFunction = MenuGhost;
  ViewingKeyboardSet(BatchKeyboardInput, BatchKeyboardEvent);
}

void BatchGhost() {
  if (BatchModule.viewingType == 1) CursorChange(1);
  else CursorChange(BatchModule.editType == 0 ? 20 : -1);
}

void BatchEditorExpose(CoEditor*, int32_t interactive, int32_t swap) {
  // An interactive expose redraws the whole viewer; otherwise the buffers are swapped if asked,
  // and with both arguments 0 nothing happens.
  if (interactive) ViewingDraw(swap);
  else if (swap) swapbuffers();
}

// ---- keyboard ----

void BatchKeyboardInput(int16_t character) {
  BatchState& s = BatchModule;
  switch (character) {
    case 'C':
    case 'c': s.moveType = 0; break;
    case 'S':
    case 's': s.moveType = 1; break;
    case 'M':
    case 'm':
      // Setting the field alone would not reach the editor, so the mode is passed on as well;
      // moveType above has nothing to pass on.
      s.editType = 0;
      BatchSetEditType();
      break;
    case 'P':
    case 'p':
      s.editType = 1;
      BatchSetEditType();
      break;
    case '\\':
    case '`': BatchSetViewingType(s.viewingType == 0 ? 1 : 0); break;
    // A character without a meaning here returns early and spares the menu redraw.
    default: return;
  }
  RedrawMenus();
}

void BatchKeyboardEvent(int16_t device) {
  if (device < F1KEY || device > F4KEY) return;
  // Relies on consecutive key codes: F1 gives 0, F3 gives 2 and F4 gives 3.
  BatchModule.selectType = device - F1KEY;
  RedrawMenus();
}

// ---- menu table ----

namespace {

constexpr uint32_t Button = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT;

// Fills a plain row that is picked by its rectangle; a row with its own display or pick function
// is written out in full in the table.
constexpr MenuFunctionRecord row(const char* name, uint32_t kind, uint32_t attributes, void* data,
                                 MenuAction action = nullptr, MenuSecondAction second = nullptr,
                                 int32_t value = 0) {
  return {name, kind, attributes, data, action, second, value, nullptr, MenuPickRect, nullptr};
}

void SchematicRow() { BatchSetViewingType(0); }
void ResultRow() { BatchSetViewingType(1); }
void GridRow() { BatchSetGrid(); }

}  // namespace

// The data pointers lead into BatchModule, so a row without an action takes effect through its
// field alone. "BatchSchematic" and "BatchResult" share one field and differ by their value, 0 or
// 1. The end marker must stay last.
MenuFunctionRecord BatchMenuFunctions[] = {
    row("Batch", Button, 0x29a, nullptr, BatchEnter),
    row("BatchEnd", Button, 0x29a, nullptr, BatchEnd),
    {"BatchDisplay", Button, 0x0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer,
     [](int32_t) { ViewingGhost(); }},
    row("BatchSchematic", Int, 0x213, &BatchModule.viewingType, SchematicRow, nullptr, 0),
    row("BatchResult", Int, 0x213, &BatchModule.viewingType, ResultRow, nullptr, 1),
    row("BatchViewingType", Toggle, 0x213, &BatchModule.viewingType, BatchSetViewer, nullptr, 1),
    row("BatchSubMenu", Int, 0x213, &BatchModule.subMenu),
    row("BatchEditType", Int, 0x213, &BatchModule.editType, BatchSetEditType),
    row("BatchGrid", Toggle, 0x213, &BatchModule.grid, nullptr, GridRow, 1),
    row("BatchSelected", Toggle, 0x2, &BatchModule.selected, nullptr, nullptr, 1),
    row("BatchAutoSelect", Toggle, 0x20b, &BatchModule.autoSelect, nullptr, nullptr, 1),
    row("BatchSelectType", Int, 0x213, &BatchModule.selectType),
    row("BatchMoveType", Int, 0x213, &BatchModule.moveType),
    row("BatchLoadType", Int, 0x213, &BatchModule.loadType),
    row("Batch2ClickProcess", Toggle, 0x20b, &BatchModule.doubleClickProcess, nullptr, nullptr, 1),
    row("Batch2ClickProcessType", Int, 0x213, &BatchModule.doubleClickProcessType),
    row("Batch2ClickClip", Toggle, 0x20b, &BatchModule.doubleClickClip, nullptr, nullptr, 1),
    row("Batch2ClickClipType", Int, 0x213, &BatchModule.doubleClickClipType),
    row("BatchProcess", Button, 0x21a, nullptr, BatchProcess),
    row("BatchPreview", Button, 0x21a, nullptr, BatchPreview),
    MENU_TABLE_END,
};
