// The layer stack: making, the view, defaults, stack order, channels and drawing.
#include "text/doc/txGen.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "channels/chUtils.h"
#include "platform/irisgl/gl.h"
#include "text/doc/txCursor.h"
#include "text/doc/txDraw.h"
#include "text/doc/txEdit.h"
#include "text/doc/txLayout.h"

// Keeps the text layers as a doubly linked stack in one heap record reached through theGen,
// together with the camera, the attribute table and the defaults for new layers. TxgMake has to
// run first; while theGen is null the stack functions return without acting. TxgMakeDocAt turns a
// window point into a world position, builds a document from the defaults and hands it to
// TxgAddNewDoc, which stacks it, makes it current and hangs its channel group in the editor.
// Deleting takes the layer out of the stack and the channel tree before the document is freed.
TxGen* theGen = nullptr;

namespace {

constexpr uint32_t GridColour = 0xff3f3f3fu;
constexpr float GridExtent = 2000;
constexpr float PlainGridStep = 50;

// Takes a layer's "layer" group out of whatever group holds it.
void Detach(TxDoc* doc) {
  if (!doc->layer) return;
  ChCutChildFromParent(doc->layer);
  // The sibling link is cleared so that the group carries no former siblings along when it is hung
  // up again.
  doc->layer->brother = nullptr;
}

// Hangs a layer's "layer" group under the editor's top level; a group still held elsewhere is
// taken out first, so that no channel sits in two child lists.
void Attach(TxDoc* doc) {
  // Without an editor the group stays where it is; TxgSetChannelEditor hangs up the current
  // layer's group once an editor is given.
  if (!theGen->editor || !doc->layer) return;
  Detach(doc);
  CeAddChannel(theGen->editor, doc->layer);
}

}  // namespace

TxGen* TxgMake(int32_t left, int32_t right, int32_t bottom, int32_t top) {
  auto* gen = static_cast<TxGen*>(std::calloc(1, sizeof(TxGen)));
  // Published before it is filled, because TxgSetViewport and TxgSetDefaultFont below work through
  // theGen.
  theGen = gen;
  if (!gen) return nullptr;
  gen->defCentring = 1;
  gen->camera = ChCameraAllocate();
  gen->att = TxAttMake();
  // Nothing else is owned yet, since the font name is copied further down, so the camera, the
  // table and the record are all that has to go.
  if (!gen->camera || !gen->att) {
    ChCameraDispose(&gen->camera);
    TxAttKill(gen->att);
    std::free(gen);
    theGen = nullptr;
    return nullptr;
  }
  ChCameraSetProjType(gen->camera, 0);
  ChCameraSetOrthoType(gen->camera, 0);
  TxgSetViewport(left, right, bottom, top);
  ChCameraSetPosition(gen->camera, 0, 0, 1);
  ChCameraSetPointOfInterest(gen->camera, 0, 0, -1);
  const MathVector origin = {0, 0, 0};
  ChCameraSetAutoWorkingPlane(gen->camera, &origin, 0);
  TxgSetDefaultFont("Helvetica", 50, 0, TxStyleFill, 0xff000000u, 0xffffffffu, 0x7f000000u);
  TxRulerInit(&gen->defRuler);
  gen->gridSize = 50;
  gen->snapMode = 0;
  return gen;
}

void TxgSetViewport(int32_t left, int32_t right, int32_t bottom, int32_t top) {
  if (!theGen) return;
  theGen->viewport[0] = left;
  theGen->viewport[1] = right;
  // The stored order is left, right, top, bottom, unlike the parameter order; InViewport in
  // txInput.cpp reads the array by these positions.
  theGen->viewport[2] = top;
  theGen->viewport[3] = bottom;
  // The absolute values keep the extents positive when edges come swapped. A viewport from 0 to
  // 640 gives a width of 640 and world x from -320 to 320.
  const float w = std::fabs(float(right - left)), h = std::fabs(float(top - bottom));
  ChCameraSetViewport(theGen->camera, int16_t(left), int16_t(right), int16_t(bottom),
                      int16_t(top));
  ChCameraSetOrtho(theGen->camera, 0, -w / 2, w / 2, -h / 2, h / 2, -100, 100);
}

void TxgGetViewport(int32_t* left, int32_t* right, int32_t* bottom, int32_t* top) {
  if (!theGen) return;
  if (left) *left = theGen->viewport[0];
  if (right) *right = theGen->viewport[1];
  if (top) *top = theGen->viewport[2];
  if (bottom) *bottom = theGen->viewport[3];
}

void TxgSetPointerFunction(CePointerFunction function) {
  if (!theGen) return;
  theGen->pointer = function;
  if (theGen->editor) CeSetPointerFunction(theGen->editor, function);
}

void TxgSetPickCallBack(TxPickHook hook) {
  // Only layers added afterwards get the hook; those already in the stack keep theirs.
  if (theGen) theGen->pickHook = hook;
}
void TxgSetTextAddingMode(int32_t mode) {
  if (theGen) theGen->addingMode = mode;
}
void TxgSetGridSize(float size) {
  if (theGen) theGen->gridSize = size;
}
void TxgSetGridSnapMode(int32_t mode) {
  if (theGen) theGen->snapMode = mode;
}

// Defaults.

void TxgSetDefaultFont(const char* name, float size, float italic, int32_t style, uint32_t fill,
                       uint32_t outline, uint32_t drop) {
  if (!theGen) return;
  // The copy is made before the old name is freed, so the stored name itself may be passed in, and
  // a failed copy leaves all the font defaults as they were. A null name is stored as null.
  char* copy = name ? strdup(name) : nullptr;
  if (name && !copy) return;  // memory short: the old name stays
  std::free(theGen->defFontName);
  theGen->defFontName = copy;
  theGen->defFontSize = size;
  theGen->defItalic = italic;
  theGen->defStyle = style;
  theGen->defFill = fill;
  theGen->defOutline = outline;
  theGen->defDrop = drop;
}

void TxgSetDefaultDocWidth(float width) {
  if (theGen) theGen->defDocWidth = width;
}
void TxgSetDefaultDocHeight(float height) {
  if (theGen) theGen->defDocHeight = height;
}
void TxgSetDefaultKern(float kern) {
  if (theGen) theGen->defKern = kern;
}
void TxgSetDefaultCentering(int32_t centred) {
  if (theGen) theGen->defCentring = centred;
}
void TxgSetDefaultLeftMargin(float margin) {
  if (theGen) theGen->defRuler.leftMargin = margin;
}
void TxgSetDefaultLeftIndent(float indent) {
  if (theGen) theGen->defRuler.leftIndent = indent;
}
void TxgSetDefaultRightMargin(float margin) {
  if (theGen) theGen->defRuler.rightMargin = margin;
}
void TxgSetDefaultJustification(int32_t justification) {
  if (theGen) theGen->defRuler.justification = justification;
}
void TxgSetDefaultLeading(float leading) {
  // Leading and separation are channels, so they are set through ChSetValue, while the margins,
  // indent and justification are plain fields.
  if (theGen) ChSetValue(theGen->defRuler.leading, leading);
}
void TxgSetDefaultSeparation(float separation) {
  if (theGen) ChSetValue(theGen->defRuler.separation, separation);
}

// The stack: nextLayer points up, toward the top, prevLayer down.

void TxgDocAddToTop(TxDoc* doc) {
  // Both links of doc are overwritten, so a layer already in the stack must go through
  // TxgDocRemove first, or its old neighbours would still point at it.
  if (!theGen || !doc) return;
  doc->prevLayer = theGen->top;
  doc->nextLayer = nullptr;
  if (theGen->top)
    theGen->top->nextLayer = doc;
  else
    theGen->bottom = doc;
  theGen->top = doc;
}

void TxgDocAddBefore(TxDoc* doc, TxDoc* layer) {
  if (!theGen || !doc) return;
  // A null layer means "above everything"; TxgDocPop and TxgDocAddToBottom on an empty stack rely
  // on this.
  if (!layer) {
    TxgDocAddToTop(doc);
    return;
  }
  doc->nextLayer = layer;
  doc->prevLayer = layer->prevLayer;
  if (layer->prevLayer)
    layer->prevLayer->nextLayer = doc;
  else
    theGen->bottom = doc;
  layer->prevLayer = doc;
}

void TxgDocAddToBottom(TxDoc* doc) {
  if (theGen) TxgDocAddBefore(doc, theGen->bottom);
}

void TxgDocRemove(TxDoc* doc) {
  if (!theGen || !doc) return;
  // An end of the stack moves only when doc really is that end. The removed layer keeps its own
  // stale links until an adding function overwrites them.
  if (doc->prevLayer)
    doc->prevLayer->nextLayer = doc->nextLayer;
  else if (theGen->bottom == doc)
    theGen->bottom = doc->nextLayer;
  if (doc->nextLayer)
    doc->nextLayer->prevLayer = doc->prevLayer;
  else if (theGen->top == doc)
    theGen->top = doc->prevLayer;
}

void TxgDocPushToBack(TxDoc* doc) {
  if (!theGen || !doc || doc == theGen->bottom) return;
  TxgDocRemove(doc);
  TxgDocAddToBottom(doc);
}

void TxgDocPopToFront(TxDoc* doc) {
  if (!theGen || !doc || doc == theGen->top) return;
  TxgDocRemove(doc);
  TxgDocAddToTop(doc);
}

void TxgDocPush(TxDoc* doc) {
  if (!theGen || !doc || doc == theGen->bottom) return;
  // Read before the removal relinks the neighbours. With A, B, C from bottom to top, pushing C
  // finds B below and inserts C under it, giving A, C, B.
  TxDoc* below = doc->prevLayer;
  TxgDocRemove(doc);
  TxgDocAddBefore(doc, below);
}

void TxgDocPop(TxDoc* doc) {
  if (!theGen || !doc || doc == theGen->top) return;
  // Going one place up means being inserted under the layer two above. In A, B, C, popping A
  // inserts it under C, giving B, A, C; popping B finds null there and so lands on top.
  TxDoc* twoAbove = doc->nextLayer ? doc->nextLayer->nextLayer : nullptr;
  TxgDocRemove(doc);
  TxgDocAddBefore(doc, twoAbove);
}

void TxgDocSetCur(TxDoc* doc) {
  if (!theGen || !doc || doc == theGen->cur) return;
  if (TxDoc* previous = theGen->cur) {
    // This hides the channel group only; TxgDrawLayers still passes the layer on to be drawn.
    ChSetHidden(previous->layer, 1);
    ChSetSelected(previous->layer, 0);
  }
  theGen->cur = doc;
  ChSetHidden(doc->layer, 0);
  TxdCallPickCallBack(doc);
}

TxDoc* TxgGetNextLayer() {
  if (!theGen) return nullptr;
  TxDoc* cur = theGen->cur;
  // Wraps round: from the top layer, or with no current layer, the answer is the bottom one, which
  // is null for an empty stack.
  return cur && cur->nextLayer ? cur->nextLayer : theGen->bottom;
}

TxDoc* TxgGetPrevLayer() {
  if (!theGen) return nullptr;
  TxDoc* cur = theGen->cur;
  if (!cur) return theGen->top;
  // Does not wrap, unlike TxgGetNextLayer: the bottom layer answers itself.
  return cur->prevLayer ? cur->prevLayer : cur;
}

void TxgAddNewDoc(TxDoc* doc) {
  if (!theGen || !doc) return;
  TxgDocAddToTop(doc);
  TxgDocSetCur(doc);
  // Counted here and not in the linking functions, so that reordering the stack leaves the count
  // alone.
  theGen->layerCount++;
  Attach(doc);
  // Installed only now, so that making a fresh layer current did not call it.
  TxdSetPickCallBack(doc, theGen->pickHook);
}

float TxgSnap(float value, float gridSize) {
  // Written as a negated test so that a NaN grid size also returns the value unchanged.
  if (!(gridSize > 0)) return value;
  double n = double(value) / double(gridSize) + 0.5;
  // Truncation goes toward zero, so negative values are shifted by one first. With a grid of 50,
  // 74 gives 1.98, then 1, then 50; -30 gives -0.1, then trunc(-1.1) = -1, then -50, where plain
  // truncation would give 0.
  n = n >= 0 ? std::trunc(n) : std::trunc(n - 1);
  return float(n * double(gridSize));
}

TxDoc* TxgMakeDocAt(int32_t x, int32_t y) {
  TxGen* gen = theGen;
  if (!gen) return nullptr;
  MathVector point;
  if (!ChCameraScreenToWorld(gen->camera, int16_t(x), int16_t(y), &point)) return nullptr;
  TxDoc* doc = TxdDocMake(gen->att, &gen->defRuler, gen->defFontName, gen->defFontSize,
                          gen->defStyle, {gen->defFill, gen->defOutline, gen->defDrop});
  if (!doc) return nullptr;
  doc->curKern = gen->defKern;
  doc->curItalic = gen->defItalic;
  doc->max[0] = gen->defDocWidth;
  // y points up and the document hangs below its origin, so a height of 200 is stored as -200.
  doc->max[1] = -gen->defDocHeight;
  for (int i = 0; i < 3; ++i) doc->centre[i] = (doc->min[i] + doc->max[i]) / 2;
  if (gen->snapMode) {
    point.x = TxgSnap(point.x, gen->gridSize);
    point.y = TxgSnap(point.y, gen->gridSize);
  }
  const float position[2] = {point.x, point.y};
  TxXfmSetPos(&doc->xfm, position);
  TxgAddNewDoc(doc);
  TxdDocSetCentred(doc, gen->defCentring);
  // Layout comes last, when the kern, slant, width and centring are all in place.
  TxDocPaginateAll(doc);
  return doc;
}

void TxgDocDelete(TxDoc* doc) {
  if (!theGen || !doc) return;
  TxgDocRemove(doc);
  // No pick hook: the view has no current layer to show.
  if (theGen->cur == doc) theGen->cur = nullptr;
  // This must happen while the group can still be climbed and before TxDocKill, so that the editor
  // is not left on a channel of a deleted layer.
  TxgForgetChannels(doc->layer);
  Detach(doc);
  TxDocKill(doc);
  theGen->layerCount--;
}

void TxgDocWipeAll() {
  // The loop ends because each deletion moves bottom up to the next layer, until it is null.
  if (!theGen) return;
  while (TxDoc* doc = theGen->bottom) TxgDocDelete(doc);
}

// Channels and animation.

void TxgSetChannelEditor(ChannelEditorStruct* editor) {
  if (!theGen) return;
  // The groups leave the old editor while theGen->editor still names it, since
  // TxgClearEditedChannels does nothing without an editor.
  if (theGen->editor) TxgClearEditedChannels();
  theGen->editor = editor;
  if (editor) TxgSetEditedChannels();
}

void TxgSetEditedChannels() {
  if (theGen && theGen->editor && theGen->cur) Attach(theGen->cur);
}

void TxgClearEditedChannels() {
  if (!theGen || !theGen->editor) return;
  for (TxDoc* doc = theGen->bottom; doc; doc = doc->nextLayer) Detach(doc);
}

void TxgForgetChannels(ChannelStruct* tree) {
  if (!theGen || !theGen->editor || !tree) return;
  // Climbs from the editor's current channel through its fathers; meeting tree on the way proves
  // that the channel is tree itself or lies below it.
  for (ChannelStruct* c = CeGetCurrentChannel(theGen->editor); c; c = ChGetFather(c)) {
    if (c == tree) {
      CeSetCurrentChannel(theGen->editor, nullptr);
      return;
    }
  }
}

void TxgResetCurrentDocPosXY() {
  TxgResetCurrentDocPosX();
  TxgResetCurrentDocPosY();
}
void TxgResetCurrentDocPosX() {
  if (theGen && theGen->cur) ChReset(theGen->cur->xfm.translationX);
}
void TxgResetCurrentDocPosY() {
  if (theGen && theGen->cur) ChReset(theGen->cur->xfm.translationY);
}

void TxgGoFrame(float frame) {
  if (!theGen) return;
  for (TxDoc* doc = theGen->bottom; doc; doc = doc->nextLayer) TxdGoFrame(doc, frame);
}

void TxgScaleAll(const float factors[2]) {
  if (!theGen || !factors) return;
  for (TxDoc* doc = theGen->top; doc; doc = doc->prevLayer) {
    TxXfmScaleTranslation(&doc->xfm, factors);
    doc->max[0] *= factors[1];
    doc->max[1] *= factors[1];
    TxDocScale(doc, factors);
  }
}

// Drawing.

void TxgDrawLayers(int32_t quick) {
  if (!theGen) return;
  // The second argument is 1 for the current layer alone, and for no layer when quick is nonzero.
  for (TxDoc* doc = theGen->bottom; doc; doc = doc->nextLayer)
    TxDocDraw(doc, doc == theGen->cur && !quick ? 1 : 0, 0);
}

void TxgDrawDecoration() {
  if (!theGen || !theGen->cur) return;
  // Both bits must be set, so a decoration of 2 alone draws no axis. TxgHandlerPointer makes the
  // same test, so the axis can be grabbed just when it is drawn.
  const int32_t both = TxgDecorationAxis | TxgDecorationAxisDrag;
  if ((theGen->decoration & both) == both)
    TxXfmDrawAxis(&theGen->cur->xfm, TxgAxisSize, TxgAxisMode);
}

void TxgRenderLayers() {
  // Bottom up, as the editing view draws: with "over" blending the top layer ends in front.
  if (!theGen) return;
  for (TxDoc* doc = theGen->bottom; doc; doc = doc->nextLayer) TxDocRender(doc);
}

void TxgDisplay() {
  if (theGen && theGen->display) theGen->display(theGen->displayArgument);
}

void TxgDrawGrid(int32_t useSize) {
  if (!theGen) return;
  float step = PlainGridStep, extent = GridExtent;
  if (useSize) {
    // A grid finer than one unit would divide by zero below: it is drawn at one unit.
    const int32_t whole = int32_t(theGen->gridSize);
    step = whole >= 1 ? theGen->gridSize : 1;
    // The extent is cut to a whole number of steps: a size of 30 gives 2000 / 30 = 66 steps, so
    // 1980.
    extent = float(int32_t(GridExtent) / (whole >= 1 ? whole : 1)) * step;
  }
  cpack(GridColour);
  setlinestyle(1);
  ChDrawGrid(int32_t(extent), int32_t(step), 'z');
  // Back to the solid line style, or whatever is drawn next would inherit the grid's pattern.
  setlinestyle(0);
}
