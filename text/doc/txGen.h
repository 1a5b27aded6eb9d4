// The text generator: the one stack of text layers that the text module edits and renders.
// Each layer is a text document placed in the view by its layer transform; the stack keeps
// their order, the current layer, the defaults new layers get, the view's viewport and
// orthographic camera (one unit a pixel, origin at the viewport's centre, y up), the grid and
// its snapping, the layers' channels in the module's curve editor, and the drawing and
// rendering of all layers in stack order. Keys and pointer presses: txInput.h.
#pragma once

#include <cstdint>

#include "channels/chCamera.h"
#include "channels/chEdit.h"
#include "text/doc/txDoc.h"

// Shows the view while a pointer gesture runs.
using TxgDisplayFunction = void (*)(void* argument);

// Decoration bits: with both set the current layer's axis is drawn and can be dragged.
enum : int32_t { TxgDecorationAxis = 2, TxgDecorationAxisDrag = 4 };
// The current layer's axis as it is drawn and picked: its size and marker mode.
constexpr float TxgAxisSize = 40;
constexpr int32_t TxgAxisMode = 4;
// Option bits: while the current layer's axis is dragged, its new position is keyed at the
// channel editor's current frame.
enum : int32_t { TxgOptionKeyAxisDrag = 1 };

struct TxGen {
  TxDoc* bottom;
  TxDoc* top;
  TxDoc* cur;
  int32_t layerCount;  // one more per layer added with TxgAddNewDoc, one less per deletion
  int32_t addingMode;  // nonzero: a press on empty space makes a layer, and keys are typed
  ChannelEditorStruct* editor;
  int32_t options;
  int32_t viewport[4];  // left, right, top, bottom in window pixels
  CePointerFunction pointer;
  TxgDisplayFunction display;  // set by the client
  void* displayArgument;
  ChCameraStruct* camera;  // owned
  int32_t lastPointer[2];  // screen x and y of the last pointer sample of a gesture
  int32_t decoration;
  TxRuler defRuler;
  char* defFontName;  // owned copy
  float defFontSize;
  float defItalic;
  int32_t defStyle;
  uint32_t defFill;
  uint32_t defOutline;
  uint32_t defDrop;
  float defKern;
  float defDocWidth;
  float defDocHeight;
  int32_t defCentring;  // nonzero: new layers are centred on their position
  TxPickHook pickHook;  // installed into every layer TxgAddNewDoc adds
  TxAtt* att;           // shared by all layers; owned
  float gridSize;
  int32_t snapMode;  // nonzero: positions given by the pointer snap to the grid
};

extern TxGen* theGen;

// Making and view. TxgMake gives null when memory is short.
TxGen* TxgMake(int32_t left, int32_t right, int32_t bottom, int32_t top);
void TxgSetViewport(int32_t left, int32_t right, int32_t bottom, int32_t top);
void TxgGetViewport(int32_t* left, int32_t* right, int32_t* bottom, int32_t* top);
void TxgSetPointerFunction(CePointerFunction function);
void TxgSetPickCallBack(TxPickHook hook);
void TxgSetTextAddingMode(int32_t mode);
void TxgSetGridSize(float size);
void TxgSetGridSnapMode(int32_t mode);

// Defaults for new layers.
void TxgSetDefaultFont(const char* name, float size, float italic, int32_t style, uint32_t fill,
                       uint32_t outline, uint32_t drop);
void TxgSetDefaultDocWidth(float width);
void TxgSetDefaultDocHeight(float height);
void TxgSetDefaultKern(float kern);
void TxgSetDefaultCentering(int32_t centred);
void TxgSetDefaultLeftMargin(float margin);
void TxgSetDefaultLeftIndent(float indent);
void TxgSetDefaultRightMargin(float margin);
void TxgSetDefaultJustification(int32_t justification);
void TxgSetDefaultLeading(float leading);
void TxgSetDefaultSeparation(float separation);

// The stack. The linking operations take a layer that is in the stack (or, for the adding
// ones, one that is not) and do not check.
void TxgDocAddToTop(TxDoc* doc);
void TxgDocAddBefore(TxDoc* doc, TxDoc* layer);
void TxgDocAddToBottom(TxDoc* doc);
void TxgDocRemove(TxDoc* doc);
void TxgDocPushToBack(TxDoc* doc);
void TxgDocPopToFront(TxDoc* doc);
void TxgDocPush(TxDoc* doc);
void TxgDocPop(TxDoc* doc);
void TxgDocSetCur(TxDoc* doc);
TxDoc* TxgGetNextLayer();
TxDoc* TxgGetPrevLayer();
void TxgAddNewDoc(TxDoc* doc);
// A new current layer with the defaults at window point (x, y), laid out; null when the point
// misses the working plane or memory is short.
TxDoc* TxgMakeDocAt(int32_t x, int32_t y);
// The value on the nearest line of a grid of the given size (a size of 0 or less leaves it).
float TxgSnap(float value, float gridSize);
void TxgDocDelete(TxDoc* doc);
void TxgDocWipeAll();

// Channels and animation.
void TxgSetChannelEditor(ChannelEditorStruct* editor);
void TxgSetEditedChannels();
void TxgClearEditedChannels();
// Leaves the channel editor on no current channel when it is on tree or a channel below it;
// called before tree is freed, while its nodes can still be climbed.
void TxgForgetChannels(ChannelStruct* tree);
void TxgResetCurrentDocPosXY();
void TxgResetCurrentDocPosX();
void TxgResetCurrentDocPosY();
void TxgGoFrame(float frame);
void TxgScaleAll(const float factors[2]);

// Drawing, in the current graphics window and transform.
void TxgDrawLayers(int32_t quick);
void TxgDrawDecoration();
void TxgRenderLayers();
void TxgDisplay();
void TxgDrawGrid(int32_t useSize);
