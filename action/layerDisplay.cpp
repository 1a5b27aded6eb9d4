// Action's layer list row, node icons and layer dump.
#include "action/layerDisplay.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "action/actionLayer.h"
#include "frames/memory.h"
#include "model/clip_desktop.h"
#include "platform/irisgl/gl.h"
#include "scene/coNode.h"
#include "shell/icon.h"
#include "shell/menu_draw.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

// Draws what the Action menus show of layers and scene nodes: the rows of the layer list with
// their picking and scrolling, and the icon and label of a node. Drawing and picking run the same
// row routine, so a pick returns the layer whose row was drawn there, as long as
// ActionLayerListDisplay has stored the canvas first. A node's own icon hangs on its application
// data and is built when the node is created or drawn while its redraw flag is set; other node
// types share icons from one table.
int16_t ActionLayerListTop = 0;

namespace {

// The shared icons, by node type.
struct TypeIcon {
  int32_t type;
  const char* name;
  IconRecord* icon;
};
// The table owns these icons. They stay null until ActionLoadIcons runs, and ActionTypeIcon
// returns that null meanwhile.
TypeIcon TypeIcons[] = {
    {CO_NODE_AXIS, "ActionAxis", nullptr},       {CO_NODE_LIGHT, "ActionLight", nullptr},
    {CO_NODE_FACELIST, "ActionFace", nullptr},   {CO_NODE_PHLIST, "ActionPoly", nullptr},
    {CO_NODE_SHADOW, "ActionShadow", nullptr},
};

// Node icons: an icon record with a flag asking for its image to be built again.
struct NodeIcon {
  IconRecord* icon;
  // Starts as 1, so the first ActionIconUpdate builds the image, and goes back to 0 only after
  // IconMake has run.
  int32_t redraw;
};

bool HasOwnIcon(const CoNode* node) {
  const int32_t type = CoNodeGetType(node);
  return node && (type == CO_NODE_SURFACE || type == CO_NODE_TEXTURE);
}

void DisposeNodeIcon(CoNode* node);

// The dispose function doubles as a type tag: appData is read as a NodeIcon only when
// DisposeNodeIcon was registered with it, so data that other code hung on the node is never cast.
NodeIcon* OwnIcon(const CoNode* node) {
  return node && node->appDispose == DisposeNodeIcon ? static_cast<NodeIcon*>(node->appData)
                                                     : nullptr;
}

void DisposeNodeIcon(CoNode* node) {
  NodeIcon* record = OwnIcon(node);
  if (!record) return;
  IconDispose(&record->icon);
  delete record;
  // Clearing the registration makes a second call find no record in OwnIcon, so the record is not
  // deleted twice.
  CoNodeSetAppData(node, nullptr, nullptr, nullptr);
}

// A copy of a node makes its own icon when it needs one.
void CopyNodeIcon(CoNode*, CoNode*) {}

// The state IconDraw shows for a layer: 0 loaded (or no layer asked for), 1 present but not
// loaded, 2 absent.
int32_t LayerState(int32_t layer) {
  if (layer < 0) return 0;
  // The range test comes before the cast: 65536 cast to int16_t would become 0 and report the
  // state of layer 0.
  if (layer > INT16_MAX || !ActionLayerGetFromIndex(int16_t(layer))) return 2;
  return ActionLayerGetLoaded(int16_t(layer)) ? 0 : 1;
}

// ---- the layer list ----

fmfonthandle ListFont = nullptr;
// The button canvas as it stood at the last display; ActionLayerListPick works in this copy, not
// in the present canvas.
struct Canvas {
  int16_t left, right, bottom, top;
} ListCanvas{};

// The scroll position counts only from nine layers on: with eight or fewer all rows fit and the
// list starts at 0, whatever ActionLayerListTop holds.
int16_t FirstRow() {
  const int16_t usable = ActionLayers ? ActionLayers->MaxLayers : int16_t(0);
  return usable < ActionLayerListRows + 1 ? int16_t(0) : ActionLayerListTop;
}

// One past the last row shown. With 20 layers and a top of 16 the sum is 24, cut to 20, so rows 16
// to 19 are drawn.
int16_t EndRow() {
  const int16_t usable = ActionLayers ? ActionLayers->MaxLayers : int16_t(0);
  const int32_t end = FirstRow() + ActionLayerListRows;
  return int16_t(end < usable ? end : usable);
}

// Draws the rows, or in pick mode their pick rectangles named by layer index.
void ListRows(bool picking) {
  if (!ListFont) ListFont = MenuCurrentFont;
  if (ListFont) fmsetfont(ListFont);
  const float width = float(ListCanvas.right - ListCanvas.left);
  const float height = float(ListCanvas.top - ListCanvas.bottom);
  // A viewport includes both its edge pixels, so it is width + 1 pixels wide; the half-unit
  // margins put whole coordinates on pixel centres.
  ortho2(-0.5f, width + 0.5f, -0.5f, height + 0.5f);
  if (!picking) {
    cpack(0x787878);
    clear();
  }
  const int16_t current = ActionLayerGetCurrent();
  // Rows go down from here in steps of 25: in a canvas 230 high the first baseline is 200 and the
  // eighth is 25.
  float baseline = height - 30.0f;
  for (int16_t i = FirstRow(), end = EndRow(); i < end; ++i, baseline -= ActionLayerListLineHeight) {
    if (picking) {
      // The name is the layer index, not the row on screen, so a pick stays right when the list is
      // scrolled.
      loadname(i);
      rectf(0.0f, baseline, width, baseline + ActionLayerListLineHeight * 0.8f);
      continue;
    }
    cpack(0x505050);
    move2(5.0f, baseline - 4.0f);
    draw2(width - 5.0f, baseline - 4.0f);
    const uint32_t colour = i == current ? 0xFFFFFFu : 0x0A0A0Au;
    char text[ActionLayerClipNameSize * 2 + 64];
    cpack(colour);
    cmov2(10.0f, baseline);
    std::snprintf(text, sizeof text, "%3d.", i + 1);
    fmprstr(text);
    // Begins as the row's colour, which a description with both clips bound leaves alone. The row
    // number is already drawn by then and so never turns red.
    uint32_t described = colour;
    if (ActionLayerListDescribe(i, text, sizeof text, &described)) {
      cpack(described);
      cmov2(40.0f, baseline);
      fmprstr(text);
    }
  }
}

void PrintClip(const char* role, const ActionLayerClip& clip) {
  std::printf("   %sClipPtr = %d\n", role, int(reinterpret_cast<intptr_t>(clip.ClipPtr)));
  std::printf("   %sClipID = %d %d %d\n", role, int(clip.ClipID.host), int(clip.ClipID.seconds),
              int(clip.ClipID.microseconds));
  std::printf("   %sClipName = %s\n", role, clip.ClipName);
  std::printf("   %sCurrentFrame = %d\n", role, int(clip.CurrentFrame));
  std::printf("   %sDirty = %d\n", role, int(clip.Dirty));
}

}  // namespace

// ---- icons ----

void ActionLoadIcons() {
  for (TypeIcon& entry : TypeIcons) {
    // Disposing first lets the icons be read again without leaking the earlier ones.
    IconDispose(&entry.icon);
    entry.icon = IconRead(entry.name);
  }
}

void ActionUnloadIcons() {
  for (TypeIcon& entry : TypeIcons) IconDispose(&entry.icon);
}

IconRecord* ActionTypeIcon(int32_t type) {
  for (const TypeIcon& entry : TypeIcons)
    if (entry.type == type) return entry.icon;
  return nullptr;
}

void ActionIconCreate(CoNode* node) {
  if (!node) return;
  DisposeNodeIcon(node);
  NodeIcon* record = new NodeIcon{IconAllocate(CoNodeGetName(node)), 1};
  // OwnIcon recognises the record by this dispose function, so it must be registered before
  // ActionIconUpdate, which would otherwise find no icon to build.
  CoNodeSetAppData(node, record, CopyNodeIcon, DisposeNodeIcon);
  ActionIconUpdate(node);
}

IconRecord* ActionIconGet(const CoNode* node) {
  const NodeIcon* record = OwnIcon(node);
  return record ? record->icon : nullptr;
}

void ActionIconMarkRedraw(CoNode* node) {
  if (NodeIcon* record = OwnIcon(node)) record->redraw = 1;
}

void ActionIconUpdate(CoNode* node) {
  NodeIcon* record = OwnIcon(node);
  if (!record || !record->redraw) return;
  int32_t layers[2];
  const uint8_t* image = nullptr;
  // Only the first slot counts. An empty slot (-1) or an index beyond int16_t leaves image null,
  // and the icon is made without a picture.
  if (CoNodeGetLayers(node, layers, nullptr) > 0 && layers[0] >= 0 && layers[0] <= INT16_MAX)
    image = ActionLayerGetImage(int16_t(layers[0]));
  // Keeps the frame's proportions at the fixed icon height: a 720 by 576 frame gives 720 * 64 /
  // 576 = 80.
  const int width = int(double(FrameWidth) * ActionIconHeight / double(FrameHeight));
  IconMake(record->icon, image, 32, width, ActionIconHeight);
  record->redraw = 0;
}

namespace {

// printf-style pieces appended to a bounded buffer; what does not fit is cut off.
class BoundedText {
 public:
  BoundedText(char* text, size_t size) : text_(text), size_(size) {}
  __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
    if (used_ >= size_) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text_ + used_, size_ - used_, format, args);
    va_end(args);
    // vsnprintf returns the full length wanted, so used_ can pass size_, and every later add then
    // returns at once. With size 10, "abcdefgh" followed by "(12)" leaves "abcdefgh(" and used_ at
    // 12.
    if (n > 0) used_ += size_t(n);
  }

 private:
  char* text_;
  size_t size_;
  size_t used_ = 0;
};

}  // namespace

// A node "Wall" with layer 0 in its first slot and nothing in its second, hidden, gives "Wall
// (1)(-) (hidden)". The label is emptied before the node is tested, so a null node yields an empty
// string.
void ActionIconLabel(CoNode* node, char* label, size_t size) {
  if (!label || size == 0) return;
  label[0] = '\0';
  if (!node) return;
  BoundedText out(label, size);
  out.add("%s", CoNodeGetName(node) ? CoNodeGetName(node) : "");
  int32_t layers[2];
  const int32_t slots = CoNodeGetLayers(node, layers, nullptr);
  for (int32_t i = 0; i < slots && i < 2; ++i) {
    if (i == 0) out.add(" ");
    if (layers[i] < 0) out.add("(-)");
    else out.add("(%d)", int(layers[i] + 1));
  }
  if (CoNodeCompareFlag(node, HIDDEN)) out.add(" (hidden)");
}

void ActionDrawIcon(CoNode* node, int32_t x, int32_t y) {
  if (!node) return;
  const int32_t type = CoNodeGetType(node);
  const bool image = HasOwnIcon(node);
  IconRecord* icon = nullptr;
  if (image) {
    ActionIconUpdate(node);
    icon = ActionIconGet(node);
  } else {
    icon = ActionTypeIcon(type);
    // Types outside the table draw nothing, whereas a listed type whose icon could not be read is
    // still drawn, with a null icon and its label.
    if (type != CO_NODE_AXIS && type != CO_NODE_LIGHT && type != CO_NODE_PHLIST &&
        type != CO_NODE_FACELIST && type != CO_NODE_SHADOW)
      return;
  }
  char label[1200];
  ActionIconLabel(node, label, sizeof label);
  int32_t layers[2];
  CoNodeGetLayers(node, layers, nullptr);
  IconDraw(icon, int16_t(x), int16_t(y), VuGetAppliedZoom(), image ? 1 : 0,
           CoNodeCompareFlag(node, SELECTED) ? 1 : 0, CoNodeCompareFlag(node, CURRENT) ? 1 : 0,
           LayerState(layers[0]), image ? 0 : 1, label);
}

// ---- the layer list ----

int32_t ActionLayerListDescribe(int16_t i, char* text, size_t size, uint32_t* colour) {
  if (text && size) text[0] = '\0';
  const ActionLayer* slot = ActionLayerGetSlot(i);
  if (!slot || !text || size == 0 || slot->Front.ClipID.host == 0 || slot->Matte.ClipID.host == 0)
    return 0;
  const ActionLayer& layer = *slot;
  // A corrected front "Sky" of 50 frames over an unnamed, unbound matte on a layer with a keyer
  // reads "Sky (C) (50) / Untitled (K)", in red because the matte has no ClipPtr.
  BoundedText out(text, size);
  out.add("%s", layer.Front.ClipName[0] ? layer.Front.ClipName : "Untitled");
  if (layer.FrontCorrection) out.add(" (C)");
  if (layer.Front.ClipPtr) out.add(" (%d)", int(layer.Front.ClipPtr->Frames));
  out.add(" / %s", layer.Matte.ClipName[0] ? layer.Matte.ClipName : "Untitled");
  if (layer.Keyer) out.add(" (K)");
  if (layer.MatteCorrection) out.add(" (C)");
  if (ChGetSize(layer.channel) > 0) out.add(" (A)");
  if (layer.Matte.ClipPtr) out.add(" (%d)", int(layer.Matte.ClipPtr->Frames));
  // Clips that are not on the desktop at present are listed in red.
  if (colour && (!layer.Front.ClipPtr || !layer.Matte.ClipPtr)) *colour = 0x2D2DD9u;
  return 1;
}

void ActionLayerListDisplay() {
  ListCanvas = {ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop};
  pushviewport();
  pushmatrix();
  viewport(ListCanvas.left, ListCanvas.right, ListCanvas.bottom, ListCanvas.top);
  ListRows(false);
  popmatrix();
  popviewport();
}

int32_t ActionLayerListPick() {
  pushviewport();
  pushmatrix();
  viewport(ListCanvas.left, ListCanvas.right, ListCanvas.bottom, ListCanvas.top);
  picksize(6, 6);
  short buffer[100];
  gflush();
  pick(buffer, 100);
  initnames();
  ListRows(true);
  const int32_t hits = endpick(buffer);
  popmatrix();
  popviewport();
  // Each hit is stored as its count of names followed by the names, so a hit on layer 4 gives 1, 4
  // and returns 4. If several rows are hit, the first one drawn wins.
  return hits > 0 && buffer[0] > 0 ? buffer[1] : -1;
}

void ActionLayerUp() {
  if (MemoryTotalBuffers < 18) return;
  ActionLayerListTop = int16_t(ActionLayerListTop - 4 < 0 ? 0 : ActionLayerListTop - 4);
}

void ActionLayerDown() {
  if (MemoryTotalBuffers < 18 || !ActionLayers) return;
  const int32_t top = ActionLayerListTop + 4;
  ActionLayerListTop = int16_t(top > ActionLayers->MaxLayers ? ActionLayers->MaxLayers : top);
}

// Without a layer list only the title is printed. Slots are read straight from the list, so those
// without clips appear too.
void ActionLayerDump() {
  std::printf("ActionLayerDump\n");
  if (!ActionLayers) return;
  std::printf(" Max layers: %d\n", int(ActionLayers->MaxLayers));
  std::printf(" Current layer: %d\n", int(ActionLayers->CurrentLayer));
  for (int16_t i = 0; i < ActionLayers->MaxLayers; ++i) {
    const ActionLayer& layer = ActionLayers->Layers[i];
    std::printf(" Layer %d\n", int(i));
    PrintClip("Front", layer.Front);
    PrintClip("Matte", layer.Matte);
    std::printf("   FrontBuffer = %d\n", int(reinterpret_cast<intptr_t>(layer.Front.Buffer)));
    std::printf("   MatteBuffer = %d\n", int(reinterpret_cast<intptr_t>(layer.Matte.Buffer)));
    std::printf("   FrontBuffer32 = %d\n", int(reinterpret_cast<intptr_t>(layer.FrontBuffer32)));
    std::printf("   FrontMode = %d\n", int(layer.FrontMode));
    std::printf("   MatteMode = %d\n", int(layer.MatteMode));
    std::printf("\n");
    PrintClip("Back", ActionLayers->Back);
    std::printf("\n");
  }
}
