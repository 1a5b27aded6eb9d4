// The current layer's crop rectangle over the Action viewer: its corner handles picked under
// the pointer, and nothing to pick without a crop. And a surface of the module's scene taking
// a layer's picture and crop box through the services the module installs.
#include <vector>

#include "action/layerImage.h"
#include "action_fixture.h"
#include "base/eval.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "scene/coSurface.h"
#include "scene/coSurfaceDraw.h"
#include "shell/graphics.h"
#include "shell/viewer.h"

namespace {

class LayerCrop : public ActionFixture {
 protected:
  static void pointAt(int16_t x, int16_t y) {
    irisgl::detail::pushEvent(MOUSEX, x);
    irisgl::detail::pushEvent(MOUSEY, y);
  }
};

TEST_F(LayerCrop, TheCornerUnderThePointerIsPicked) {
  // The viewer shows the middle of the frame at the middle of the window, whatever size its
  // layout gives the frame.
  const int16_t centre[2] = {MenuFrameCenterX, MenuFrameCenterY};
  ViewingSetViewer(ActionCurrentViewer());
  int16_t mx = 0, my = 0;
  ViewingImageToWindow(32, 24, &mx, &my);
  MenuFrameCenterX = int16_t(MenuFrameCenterX + 320 - mx), MenuFrameCenterY = int16_t(MenuFrameCenterY + 240 - my);
  ViewingSetViewer(ActionCurrentViewer());
  ActionLayerRecord(0, NewClip(5), NewClip(5));
  ActionLayerSetCurrent(0, nullptr, nullptr, nullptr);
  ActionLayer* layer = ActionLayerGetCurrentPointer();
  ASSERT_NE(layer, nullptr);
  layer->CropMode = 1;
  const float margins[4] = {10, 20, 5, 8};  // left, right, bottom, top of 64 x 48
  for (int k = 0; k < 4; ++k) ActionLayerSetAttribute(0, ActionLayerCropLeft + k, margins[k], 0, 1.0f);

  const float image[4][2] = {{10, 5}, {44, 5}, {10, 40}, {44, 40}};
  for (int32_t corner = 0; corner < 4; ++corner) {
    int16_t x = 0, y = 0;
    ViewingImageToWindow(image[corner][0], image[corner][1], &x, &y);
    pointAt(x, y);
    EXPECT_EQ(ActionLayerCropPick(), corner) << x << "," << y;
  }
  int16_t x = 0, y = 0;
  ViewingImageToWindow(27, 22, &x, &y);
  pointAt(x, y);
  EXPECT_EQ(ActionLayerCropPick(), -1) << "inside the rectangle";

  ViewingImageToWindow(10, 5, &x, &y);
  pointAt(x, y);
  layer->CropMode = 0;
  EXPECT_EQ(ActionLayerCropPick(), -1) << "no crop, no handles";
  ActionLayerResetCrop(0);
  MenuFrameCenterX = centre[0], MenuFrameCenterY = centre[1];
  ViewingSetViewer(ActionCurrentViewer());
}

TEST_F(LayerCrop, ASurfaceTakesItsLayersPictureAndCropBox) {
  CoSurfaceState* state = CoSurfaceGetState();
  ASSERT_NE(state, nullptr);
  const CoSurfaceCropFunction crop = state->cropCallback;
  const CoSurfaceLoadedFunction loaded = state->layerLoadedCallback;
  const CoSurfaceShadowBufferFunction shadow = state->shadowBufferCallback;
  CoSurfaceSetShadowBufferCallback(ActionLayerGetShadowBuffer);
  CoSurfaceGetCropLayerCallback(ActionLayerGetCropExternal, loaded);

  ActionLayerRecord(1, NewClip(5), NewClip(5));
  ActionLayer* layer = ActionLayerGetFromIndex(1);
  ASSERT_NE(layer, nullptr);
  layer->Loaded = 1;
  CoNode* node = CoSurfaceAllocate(Scene(), "image1");
  ASSERT_NE(node, nullptr);
  const int32_t slot[2] = {1, -1};
  CoNodeSetLayers(node, 0, 1, slot);
  ActionLayerUpdateNodes(Scene(), 1);
  EXPECT_EQ(CoSurfaceGet(node)->image, ActionLayerGetImage(1));

  layer->CropMode = 1;
  ActionLayerSetAttribute(1, ActionLayerCropRight, 4, 0, 1.0f);
  ActionLayerSetAttribute(1, ActionLayerShadowSoftness, 2, 0, 1.0f);
  int32_t box[4] = {};
  CoSurfaceGetCropLayer(1, 1, 1, &box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{0, 0, 61, 47})) << "64 - 4 - 1 + 2";
  CoSurfaceGetCropLayer(1, 0, 1, &box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(box[2], 59);
  EXPECT_EQ(CoSurfaceGetCropLayer(1, 0, 1, &box[0], &box[1], &box[2], &box[3]), 1);
  CoSurfaceLayerSetLoaded(1, 0);
  EXPECT_EQ(CoSurfaceGetCropLayer(1, 0, 1, &box[0], &box[1], &box[2], &box[3]), 0) << "taken";

  // The module's list outlives the test: its flags go back as they were.
  ActionLayerResetCrop(1);
  ActionLayerResetShadowSoftness(1);
  layer->Loaded = layer->ImageTaken = layer->ShadowTaken = 0;
  CoSurfaceSetShadowBufferCallback(shadow);
  CoSurfaceGetCropLayerCallback(crop, loaded);
}

}  // namespace
