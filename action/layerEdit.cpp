// The layer editors: the keyer and colour-correction modules opened on a layer's records, the
// keying and correcting of freshly loaded layer pictures, and the layer reset rows.
#include "action/layerEdit.h"

#include <algorithm>
#include <cstring>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/actionLayerSetups.h"
#include "action/layerImage.h"
#include "action/layerRows.h"
#include "action/process.h"
#include "action/render.h"
#include "base/error.h"
#include "base/message.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "desktop/desktop.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "platform/irisgl/gl.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "scene/coTextureCache.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

// Opens the keyer or the colour module on the current layer or the back, and applies keyers and
// corrections to pictures as they are loaded. An edit marks its clips as unread, then hands the
// module buffers, loaders and an exit callback; the module fetches frames through the loaders, and
// the exit callback brings Action back at the frame reached. The loaders look up the current layer
// at each call, so it has to stay the same during an edit. Processing goes through shared scratch
// buffers and is copied back into the layer's picture. The reset rows run after a confirmation and
// then load the layers again.
int32_t ActionResetLayerMode = 8;
// When set, the confirmed reset passes -1 as the layer index, which stands for all layers.
int32_t ActionResetLayerAll = 0;
// The layer under correction, or -1 for the back. Its address goes to the colour module as client
// data and ActionCorrectionFrame reads it back as an int16_t, so the type here and the cast there
// must agree.
int16_t ActionEditedLayer = -1;

namespace {

constexpr int MessageResetConfirm = 295;
constexpr int ErrorNoCurrentLayer = 455;
constexpr int ErrorBackOff = 458;

// While the front correction's editor runs with the matte on: the front was loaded but waits
// for the matte before it is keyed.
int32_t FrontToKey = 0;

// A missing buffer makes this a no-op, and so does copying a buffer onto itself, which memcpy does
// not allow.
void CopyFrame(uint8_t* destination, const uint8_t* source) {
  if (destination && source && destination != source && FrameByteSize > 0)
    std::memcpy(destination, source, size_t(FrameByteSize));
}

CoDatabase* Scene() { return ActionEditor ? CoEditorGetDatabase(ActionEditor) : nullptr; }

void ShowCurrentLayer() {
  ActionLayerSetCurrent(ActionLayerGetCurrent(), &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
  ActionLayerShowCurrent();
}

// A clip's next load reads its frame again, and so does the desktop's of that role.
void ForceReload(ActionLayerClip& clip, int32_t& desktopFrame) {
  clip.CurrentFrame = -1;
  desktopFrame = -1;
}

// The present current layer, or error 455.
ActionLayer* CurrentLayerOrError() {
  // Callers use the result without a null test, so they depend on Error not returning to them.
  ActionLayer* layer = ActionLayerGetCurrentPointer();
  if (!layer) Error(ErrorNoCurrentLayer);
  return layer;
}

void ClearPicture(uint8_t* buffer) {
  if (buffer) IP_Clear_Buffer(buffer, 0, 24);
}

// ---- loaders handed to the colour module ----

int32_t FrontKeyedLoader(int32_t frame, uint8_t*) {
  // The picture goes into the current layer's own storage; the buffer pointer passed by the colour
  // module is ignored.
  const int16_t i = ActionLayerGetCurrent();
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer) return 0;
  const bool matteOn = layer->MatteMode != 0;
  ActionLayerCheckKeyer(i, frame, 1);
  const int32_t loaded = ActionLayerLoadFront(nullptr, i, frame, 1);
  // A failed load keys nothing and leaves FrontToKey alone. A layer without a keyer takes the else
  // branch too, where ActionLayerKeyFront returns at once.
  if (loaded) {
    // With the matte on, the keyer keys the front with the matte of the same frame, which
    // the matte loader brings next.
    if (layer->Keyer && matteOn) FrontToKey = 1;
    else ActionLayerKeyFront(i, frame, 1);
  }
  return loaded;
}

int32_t MatteCorrectedLoader(int32_t frame, uint8_t*) {
  const int16_t i = ActionLayerGetCurrent();
  const int32_t loaded = ActionLayerLoadMatteKeyed(i, frame);
  // The matte is keyed while loading and corrected only afterwards; the waiting front comes last,
  // once the matte of its frame is complete.
  if (loaded) ActionLayerCorrectMatte(i, frame);
  // Tested even when the matte failed to load: the front would otherwise stay unkeyed and the flag
  // would carry over to the next frame.
  if (FrontToKey) {
    ActionLayerKeyFront(i, frame, 1);
    FrontToKey = 0;
  }
  return loaded;
}

// Leaves out ActionLayerCorrectMatte, because the matte's correction is the very one being edited
// and is the colour module's to apply.
int32_t MatteKeyedLoader(int32_t frame, uint8_t*) { return ActionLayerLoadMatteKeyed(ActionLayerGetCurrent(), frame); }

int32_t BackCorrectedLoader(int32_t frame, uint8_t*) { return ActionLayerLoadBack(nullptr, frame, 0, 0, 1); }
int32_t BackPlainLoader(int32_t frame, uint8_t*) { return ActionLayerLoadBack(nullptr, frame, 0, 1, 1); }

void ResultSink(uint8_t* buffer, int32_t start, int32_t end, int32_t frame) {
  ActionSaveResult(buffer, start, end, frame);
}

void CorrectExitCallback(int32_t frame, char*) { ActionCorrectExit(frame); }
void CorrectLayerExitCallback(int32_t frame, char*) { ActionCorrectLayerExit(frame); }

void ShowResultCallback(int32_t frame, void* clientData, int32_t force) {
  ActionCorrectionFrame(frame, clientData, force);
}

// ---- loaders handed to the keyer ----

int32_t KeyerFrontLoader(int32_t frame, uint8_t*) {
  // Loads the front without calling ActionLayerKeyFront, since keying is the work of the module
  // that asks for the picture.
  return ActionLayerLoadFront(nullptr, ActionLayerGetCurrent(), frame, 0);
}
int32_t KeyerBackLoader(int32_t frame, uint8_t*) { return ActionLayerLoadBack(nullptr, frame, 0, 1, 0); }
int32_t KeyerMatteLoader(int32_t frame, uint8_t*) { return ActionLayerLoadMatte(ActionLayerGetCurrent(), frame, 0); }

// The correction of a layer or of the back, made when first edited.
Correction* EnsureCorrection(Correction*& correction, const char* name) {
  // The reference is to the field in the layer or list, so a new correction is stored there and
  // stays after the edit.
  if (!correction) correction = CorrAllocate(name);
  if (!correction) ErrorAbort();
  return correction;
}

// Opens the colour module on the correction: the first clip's picture is given through its
// cache, so that the editor keeps the frame it shows while the layer reloads its own buffer.
void CorrectionEdit(Correction* correction, ActionLayerClip* first, ActionLayerClip* second, ActionLayerClip* third,
                    ColourLoader loadFirst, ColourLoader loadSecond, ColourLoader loadThird,
                    ColourEndCallback exit, int16_t index) {
  ActionEditedLayer = index;
  // The snapshot keeps the values from before the edit. One left from an earlier edit is freed
  // before its pointer is overwritten.
  CorrDispose(&ActionCorrectionSnapshot);
  ActionCorrectionSnapshot = CorrAllocate("temp");
  if (ActionCorrectionSnapshot) CorrCopyCurrentValues(correction, ActionCorrectionSnapshot);
  // Names the correction the snapshot belongs to, and stays null when no snapshot could be made,
  // so the two are set or unset together.
  ActionCorrectionSnapshotOf = ActionCorrectionSnapshot ? correction : nullptr;
  // Must come before ColourIndirectCall, which is given first->Cache; the exit takes the spare
  // buffer away from the clip again.
  ActionLayerClipSetCache(first, ActionSpareBuffer, 0);
  ActionResultInvalidate();
  // A flag left over from an edit that stopped between its front and matte loads would key a front
  // this edit has not loaded.
  FrontToKey = 0;
  ColourIndirectCall(correction, first->Cache, second ? second->Buffer : nullptr, third ? third->Buffer : nullptr,
                     ActionResultBuffer, ActionViewBuffer, FrameM, FrameN, FrameO, FrameP, FrameQ, loadFirst,
                     loadSecond, loadThird, ResultSink, exit, ActionFrameNumeric.Value, ActionFramesNumeric.Value,
                     ActionAutoKeyMode, 1, ShowResultCallback, &ActionEditedLayer);
  // A colour module that could not take the correction leaves Action as it was.
  if (!ColourIndirect) {
    // Takes the normal way out at the unchanged frame, so the snapshot and the cache are released
    // before the abort.
    ActionCorrectExit(ActionFrameNumeric.Value);
    ErrorAbort();
  }
}

// Every slot of the scene's nodes loses its layer.
void ClearSceneLayerLinks() {
  CoDatabase* database = Scene();
  // -1 marks an empty slot, the one ActionIconLabel shows as "(-)".
  const int32_t none[2] = {-1, -1};
  for (int32_t n = 0, count = CoDatabaseGetSize(database); n < count; ++n)
    if (CoNode* node = CoDatabaseGetNode(database, n)) CoNodeSetLayers(node, 0, 2, none);
}

}  // namespace

// ---- applying to freshly loaded pictures ----

int32_t ActionLayerCorrectFront(int16_t i, int32_t frame) {
  // Returns 0 when the layer is absent or its front is off, and 1 otherwise, even without a
  // correction; 1 therefore does not say that the picture changed.
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer || !layer->FrontMode) return 0;
  if (!layer->FrontCorrection) return 1;
  // The corrected picture is made in ActionTextureBuffer and copied back only on success, so a
  // failed run leaves the loaded picture as it was.
  if (ColourIndirectProcessBuffer(layer->FrontCorrection, layer->Front.Buffer, nullptr, nullptr, ActionTextureBuffer,
                                  frame))
    CopyFrame(layer->Front.Buffer, ActionTextureBuffer);
  layer->FrontCorrectionFrame = frame;
  ActionResultInvalidate();
  return 1;
}

int32_t ActionLayerCorrectMatte(int16_t i, int32_t frame) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer || !layer->MatteMode) return 0;
  if (!layer->MatteCorrection) return 1;
  // Uses the same scratch buffer as the front correction, so each result has to be copied back
  // before the next one is computed.
  if (ColourIndirectProcessBuffer(layer->MatteCorrection, layer->Matte.Buffer, nullptr, nullptr, ActionTextureBuffer,
                                  frame))
    CopyFrame(layer->Matte.Buffer, ActionTextureBuffer);
  layer->MatteCorrectionFrame = frame;
  ActionResultInvalidate();
  return 1;
}

int32_t ActionLayerKeyFront(int16_t i, int32_t frame, int32_t fromCache) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer || !layer->Keyer || !layer->FrontMode) return 0;
  // The colour editor shows the front's cache, so its loaders ask for that picture to be keyed.
  // Without a cache the layer's own buffer is keyed, even when fromCache is set.
  uint8_t* picture = fromCache && layer->Front.Cache ? layer->Front.Cache : layer->Front.Buffer;
  if (KeyProcessFront(layer->Keyer, picture, nullptr, ActionResultBuffer, ActionTextureBuffer, frame))
    CopyFrame(picture, ActionResultBuffer);
  layer->KeyerCorrectionFrame = frame;
  return 1;
}

int32_t ActionLayerKeyMatte(int16_t i, int32_t frame) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  // A layer without a keyer gives 0 here, unlike the correction functions, which give 1 when there
  // is nothing to apply.
  if (!layer || !layer->Keyer || !layer->MatteMode) return 0;
  KeyProcessMatte(layer->Keyer, layer->Matte.Buffer, ActionResultBuffer, ActionTextureBuffer, frame);
  CopyFrame(layer->Matte.Buffer, ActionResultBuffer);
  return 1;
}

// The entries are matched by position, so their order must follow the members of
// ActionLayerProcessing. The lambdas drop the 0 or 1 that the functions return.
const ActionLayerProcessing ActionLayerEditProcessing = {
    [](int16_t i, int32_t frame, int32_t fromCache) { ActionLayerKeyFront(i, frame, fromCache); },
    [](int16_t i, int32_t frame) { ActionLayerKeyMatte(i, frame); },
    [](int16_t i, int32_t frame) { ActionLayerCorrectFront(i, frame); },
    [](int16_t i, int32_t frame) { ActionLayerCorrectMatte(i, frame); },
};

// Also accepts -1 for all layers. The back's correction and slip belong to the list, so they are
// reset whichever layer is given; the layer links of scene nodes stay, as only reset mode 9 clears
// them.
void ActionLayerReset(int16_t i) {
  if (!ActionLayers) return;
  ActionKeyerResetSetup(i);
  ActionCorrectResetFrontSetup(i);
  ActionCorrectResetBackSetup();
  ActionCorrectResetMatteSetup(i);
  ActionLayerResetCrop(i);
  ActionLayerResetBlur(i);
  ActionLayerResetLock(i);
  ActionLayerResetSlip(i);
  ActionLayerBackResetSlip();
  ActionLayerResetShadowSoftness(i);
  ShowCurrentLayer();
  ActionResultInvalidate();
}

// ---- the colour-correction editor ----

void ActionCorrectFront() {
  ActionLayer* layer = CurrentLayerOrError();
  if (!layer->Front.Buffer) Error(ErrorNoCurrentLayer);
  const int16_t i = ActionLayerGetCurrent();
  ActionLayerList* list = ActionLayers;
  ForceReload(layer->Front, CurrentFrontFrame);
  ActionBackupChannels();
  Correction* correction = EnsureCorrection(layer->FrontCorrection, "ActionFront");
  // MatteMode chooses the same way here as in FrontKeyedLoader: with the matte on, the front waits
  // for MatteCorrectedLoader, so that loader has to be handed over as well.
  if (layer->MatteMode) {
    // Over the back through the matte: a back that is off is shown black.
    if (list->BackMode) ForceReload(list->Back, CurrentBackFrame);
    else ClearPicture(list->Back.Buffer);
    CorrectionEdit(correction, &layer->Front, &list->Back, &layer->Matte, FrontKeyedLoader, BackPlainLoader,
                   MatteCorrectedLoader, CorrectLayerExitCallback, i);
  } else {
    // With the matte off the front is keyed as soon as it is loaded and FrontToKey stays 0, so no
    // matte loader is needed.
    CorrectionEdit(correction, &layer->Front, nullptr, nullptr, FrontKeyedLoader, nullptr, nullptr,
                   CorrectLayerExitCallback, i);
  }
}

void ActionCorrectMatte() {
  ActionLayer* layer = CurrentLayerOrError();
  if (!layer->Matte.Buffer) Error(ErrorNoCurrentLayer);
  ForceReload(layer->Front, CurrentFrontFrame);
  ForceReload(layer->Matte, CurrentMatteFrame);
  ActionBackupChannels();
  Correction* correction = EnsureCorrection(layer->MatteCorrection, "ActionMatte");
  CorrectionEdit(correction, &layer->Matte, nullptr, nullptr, MatteKeyedLoader, nullptr, nullptr,
                 CorrectLayerExitCallback, ActionLayerGetCurrent());
}

void ActionCorrectBack() {
  ActionLayerList* list = ActionLayers;
  // Covers a missing list as well as a back that is off; the lines below use list unchecked and
  // depend on Error not returning.
  if (!list || !list->BackMode) Error(ErrorBackOff);
  ForceReload(list->Back, CurrentBackFrame);
  Correction* correction = EnsureCorrection(list->BackCorrection, "ActionBack");
  // With -1, ActionCorrectionFrame loads no layer. The plain exit is enough because
  // ActionReturnAtFrame marks the back for reading again by itself.
  CorrectionEdit(correction, &list->Back, nullptr, nullptr, BackCorrectedLoader, nullptr, nullptr,
                 CorrectExitCallback, -1);
}

void ActionCorrectionFrame(int32_t frame, void* layerNumber, int32_t force) {
  if (force) {
    if (ActionLayer* layer = ActionLayerGetCurrentPointer()) {
      // Both numbers are reset, so neither the layer's buffer nor its cache passes for holding the
      // frame already.
      layer->Front.CurrentFrame = layer->Front.CachedFrame = -1;
      layer->Matte.CurrentFrame = layer->Matte.CachedFrame = -1;
    }
  }
  // Without client data the call does no more than the marking above: no loading and no drawing.
  if (!layerNumber) return;
  ActionLayerLoadBack(nullptr, frame, 0, 1, 1);
  // ActionGotoFrame runs only on a real change of frame; a redraw at the same frame goes straight
  // on to loading the layer.
  if (frame != ActionFrameNumeric.Value) {
    ActionFrameNumeric.Value = frame;
    ActionGotoFrame();
  }
  const int16_t i = *static_cast<const int16_t*>(layerNumber);
  if (i >= 0) ActionLayerLoad(i);
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  cpack(MenuColors[2].Display);
  clear();
  ActionViewerContents();
  GraphicsScreen();
}

void ActionCorrectExit(int32_t frame) {
  // The snapshot and the pointer to its correction are dropped together, so the pointer never
  // outlives the edit.
  CorrDispose(&ActionCorrectionSnapshot);
  ActionCorrectionSnapshotOf = nullptr;
  if (ActionLayer* layer = ActionLayerGetCurrentPointer()) {
    // The exit is told only the frame, not which clip was edited, so the cache is taken from
    // front, matte and back alike.
    ActionLayerClipSetCache(&layer->Front, nullptr, 0);
    ActionLayerClipSetCache(&layer->Matte, nullptr, 0);
  }
  if (ActionLayers) ActionLayerClipSetCache(&ActionLayers->Back, nullptr, 0);
  ActionReturnAtFrame(frame);
}

void ActionCorrectLayerExit(int32_t frame) {
  if (ActionLayer* layer = ActionLayerGetCurrentPointer()) {
    // Marked before ActionCorrectExit, because that call already moves Action to the frame and the
    // marks would come too late.
    ForceReload(layer->Front, CurrentFrontFrame);
    ForceReload(layer->Matte, CurrentMatteFrame);
  }
  ActionCorrectExit(frame);
}

// ---- the keyer ----

void ActionKeyer() {
  ActionLayer* layer = CurrentLayerOrError();
  ActionLayerList* list = ActionLayers;
  // Opened on first use and kept by the layer when the editor ends, so later loads can key with
  // it.
  if (!layer->Keyer) layer->Keyer = KeyOpen();
  if (!layer->Keyer) ErrorAbort();
  ForceReload(layer->Front, CurrentFrontFrame);
  ForceReload(layer->Matte, CurrentMatteFrame);
  ForceReload(list->Back, CurrentBackFrame);
  ActionBackupChannels();
  // What is off is shown black.
  if (!layer->FrontMode) ClearPicture(layer->Front.Buffer);
  if (!layer->MatteMode) ClearPicture(layer->Matte.Buffer);
  if (!list->BackMode) ClearPicture(list->Back.Buffer);
  // The slips are lent to the keyer for the edit, and ActionKeyerExit reads them back. The back's
  // slip belongs to the list, so changing it here affects every layer.
  KeyStructSetSlip(layer->Keyer, layer->Front.Slip, list->Back.Slip, layer->Matte.Slip);
  KeyIndirectCall(layer->Keyer, layer->Front.Buffer, list->Back.Buffer, layer->Matte.Buffer, FrameJ,
                  ActionTextureBuffer, FrameL, FrameM, FrameN, FrameO, FrameP, FrameQ, ActionViewBuffer,
                  ActionFrameNumeric.Value, ActionFramesNumeric.Value, KeyerFrontLoader, KeyerBackLoader,
                  KeyerMatteLoader, ActionKeyerExit, 0);
}

void ActionKeyerExit(int32_t frame) {
  if (ActionLayer* layer = ActionLayerGetCurrentPointer()) {
    // The slips are taken over before the clips are marked and the frame is loaded again, so that
    // load sees the values set in the keyer.
    if (layer->Keyer) KeyStructGetSlip(layer->Keyer, &layer->Front.Slip, &ActionLayers->Back.Slip, &layer->Matte.Slip);
    ForceReload(layer->Front, CurrentFrontFrame);
    ForceReload(layer->Matte, CurrentMatteFrame);
    ActionLayerShowCurrent();
  }
  GraphicsBlankFrameInit();
  ActionReturnAtFrame(frame);
}

// Common end of the keyer and colour edits. With 100 frames, a return at 120 lands on 100; with a
// frame count of 0 the upper bound becomes 1, since std::clamp must not get a bound below its
// lower one.
void ActionReturnAtFrame(int32_t frame) {
  ViewingSetViewer(ActionCurrentViewer());
  VuSetBuffer(ActionViewBuffer);
  CoSurfaceTouchVertices();
  CoSurfaceTouchNormals();
  CoTextureTouchDefinition();
  ActionResultInvalidate();
  // An editor may stand at a frame beyond Action's own frames: the current frame stays
  // within them.
  ActionFrameNumeric.Value = std::clamp(frame, 1, std::max(ActionFramesNumeric.Value, 1));
  // The layer's own clips are marked by the exits that need it; the back is marked here for all of
  // them, ahead of ActionGotoFrame.
  if (ActionLayers) ForceReload(ActionLayers->Back, CurrentBackFrame);
  ActionGotoFrame();
}

// ---- the reset rows ----

void ActionResetLayer() {
  MessageDisplay(MessageResetConfirm);
  // Nothing is reset yet: the work is handed over as a callback to run on confirmation.
  MenuCheckConfirm(ActionResetLayerConfirmed);
}

void ActionResetLayerConfirmed() {
  const int16_t i = ActionResetLayerAll ? int16_t(-1) : ActionLayerGetCurrent();
  ActionBackupChannels();
  switch (ActionResetLayerMode) {
    case 0: ActionKeyerResetSetup(i); break;
    case 1: ActionCorrectResetFrontSetup(i); break;
    case 2: ActionCorrectResetBackSetup(); break;
    case 3: ActionCorrectResetMatteSetup(i); break;
    case 4: ActionLayerResetCrop(i); break;
    case 5: ActionLayerResetBlur(i); break;
    case 6: ActionLayerResetSlip(i); break;
    case 7: ActionLayerBackResetSlip(); break;
    case 8: ActionLayerReset(i); break;
    case 9: {
      const int32_t none[2] = {-1, -1};
      // Selection modes 0 and 1 go through the editor, which is given the mode; any other mode
      // clears the slots of every node in the scene.
      if (ActionSelectionMode == 0 || ActionSelectionMode == 1)
        CoEditorDoSetLayers(ActionEditor, ActionSelectionMode, 0, 2, none);
      else
        ClearSceneLayerLinks();
      ActionLayerUpdateNodes(Scene(), -1);
      ActionBackupChannels();
      break;
    }
    // An unknown mode leaves before the result is invalidated or a layer is loaded.
    default: return;
  }
  ActionResultInvalidate();
  // Mode 9 changes only the nodes' links, not the layers, so nothing has to be shown or loaded
  // again.
  if (ActionResetLayerMode == 9) return;
  ShowCurrentLayer();
  // A reset of all layers asks for a load through the service, if one is installed; a single layer
  // goes through ActionLayersAtFrame.
  if (i < 0) {
    if (ActionServices.layersLoadFrame) ActionServices.layersLoadFrame(ActionFrameNumeric.Value, 1);
  } else {
    ActionLayersAtFrame(ActionFrameNumeric.Value);
  }
}
