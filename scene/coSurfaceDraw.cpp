// Surface drawing: the layer services, the material, the blend and lighting set-up, the three
// coordinate frames, the patch and textured drawing paths, the wire frame, outline, net and
// handles, and the layer, draw, render, shadow and pick slots.
#include "scene/coSurfaceDraw.h"

#include "channels/chCamera.h"
#include "channels/channel.h"
#include "channels/vector.h"
#include "platform/irisgl/gl.h"
#include "scene/coDraw.h"
#include "scene/coPatch.h"
#include "scene/coSurface.h"
#include "scene/coSurfaceInternal.h"
#include "scene/coTextureCache.h"

namespace {

// Shows a surface node through IRIS GL as a textured or pixel-drawn picture, a wire frame, a
// shadow or a pick target. A draw or render slot fetches the surface record, sets the
// transparency, refreshes the crop box, updates the quick grid where its path needs it, and hands
// over to DrawTextured, DrawPatches or DrawWire inside a pushed world matrix. Crop box, row step
// and reload bits travel on the surface record; the quick step and the normals switch come from
// the shared CoSurfaceState. LightingSet must run before a grid is computed, because it turns
// normals on or off.
constexpr int32_t Additive = 1;
// linesmooth: on and smoother, or off.
constexpr int32_t SmoothLines = 3;
constexpr int32_t SmoothOff = 0;
constexpr uint32_t AllPlanes = 0xffffffff;
// Packed colours run alpha, blue, green, red from the top byte down, so this is opaque red.
constexpr uint32_t PickedHandle = 0xff0000ff;
// Counted in shorts, the element type of the GL pick buffer, not in bytes.
constexpr short PickBufferSize = 50;
// Width and height, in pixels, of the region around the cursor within which a drawn part counts as
// hit.
constexpr short PickBox = 10;
// Shading modes.
constexpr int32_t Diffuse = 0, Ambient = 1, DiffuseTwoSided = 2, AmbientTwoSided = 3;

// The material list: its colours and shininess are overwritten before each use. Its alpha stays
// that of a fresh material: material 1 is shared with the face and polyhedra lists and a
// definition keeps what its list leaves out, so a transparent list drawn before would otherwise
// lend the surface its alpha.
float MaterialList[] = {SPECULAR, 1, 1, 1, AMBIENT, 0.1f, 0.1f, 0.1f, SHININESS, 128, ALPHA, 1, LMNULL};

// Null until CoSurfaceInitialize has made the state. The slots that draw or pick test it once at
// their start; helpers such as PictureFrame and DrawPatches then use it without a test of their
// own.
CoSurfaceState* State() { return CoSurfaceGetState(); }

bool IsAdditive(const CoSurface* s) { return s->blendMode == Additive; }

// An additive surface is drawn without its matte even when the node is flagged for one.
int32_t MatteFlag(CoNode* node, const CoSurface* s) {
  return CoNodeCompareFlag(node, CoSurfaceMatte) && !IsAdditive(s) ? 1 : 0;
}

// CURRENT is tested first, so a node that is both current and selected gets the current colour.
uint32_t OutlineColour(CoNode* node) {
  if (CoNodeCompareFlag(node, CURRENT)) return CoSurfaceOutlineCurrent;
  if (CoNodeCompareFlag(node, SELECTED)) return CoSurfaceOutlineSelected;
  return CoSurfaceOutlineOther;
}

// The attribute is a percentage and the patch code takes 0 to 1: 25 becomes 0.25.
float Transparency(const CoSurface* s) {
  return float(double(CoSurfaceGetAttribute(s, SURFACE_TRANSPARENCY)) * 0.01);
}

// The diffuse channel as the packed colour of textured drawing (alpha byte 0).
uint32_t DiffuseColour(const CoSurface* s) {
  float rgb[3] = {0, 0, 0};
  ChVectorGetCurrentValue(s->diffuse, rgb);
  uint32_t packed = 0;
  // Channels are percentages: 100 gives 255.5, cut to 255, and 50 gives 127.75, cut to 127. Red
  // goes to the lowest byte, green and blue to the next two, and the mask keeps a channel from
  // spilling into its neighbour.
  for (int i = 0; i < 3; ++i) packed |= (uint32_t(int32_t(rgb[i] * 2.555f)) & 0xff) << (8 * i);
  return packed;
}

// A square is displaced, and has grids to draw from, only with its mode on and a picture to
// displace it; the grid code sizes and computes a square's grids by the same test.
bool SquareFlat(const CoSurface* s) {
  // Bilinear and bicubic surfaces fail the first test, so they take the grid path whatever their
  // displacement.
  return s->type == CO_SURFACE_SQUARE &&
         (s->displacementMode == 0 || !cosurface::DisplacementImage(s));
}

// Whether the surface's quick grids were built for the current quick step. The strip drawers
// size their walk from the step and would read past a grid built for another one.
bool QuickSized(const CoSurface* s) { return s->quickStep == State()->quickStep; }

void OffsetTranslation(const CoSurface* s) {
  translate(CoSurfaceGetAttribute(s, SURFACE_OFFSET_X),
            CoSurfaceGetAttribute(s, SURFACE_OFFSET_Y), 0);
}

// Pixel units of the picture, centred, with the pixel aspect.
void PictureFrame(const CoSurface* s) {
  const CoSurfaceState* st = State();
  // GL applies the last issued transform to a point first: the offset, then the centring, then the
  // aspect. The offset therefore counts in picture pixels. With a width of 720 the shift is
  // -359.5, which puts pixel 0 at -359.5 and pixel 719 at 359.5.
  scale(st->pixelAspect, 1, 1);
  translate(float(-(double(st->width) - 1) / 2), float(-(double(st->height) - 1) / 2), 0);
  OffsetTranslation(s);
}

// The grids span the frame height; one pixel less is covered.
void GridFrame(const CoSurface* s) {
  const CoSurfaceState* st = State();
  const float h = float(st->height);
  // Both factors come to (h - 1) / h, as the screen aspect cancels out: for a height of 486 that
  // is 485 / 486, about 0.998. The offset is issued after the scale and so shrinks with the grid.
  scale((st->screenAspect * (h - 1)) / (st->screenAspect * h), (h - 1) / h, 1);
  OffsetTranslation(s);
}

void BlendSet(const CoSurface* s) {
  if (IsAdditive(s)) {
    // The source is added in full and the background is dimmed by the source alpha. The alpha test
    // stays off here, because a pixel with alpha 0 still adds its colour.
    blendfunction(BF_ONE, BF_MSA);
  } else {
    // Pixels with alpha 0 are not drawn.
    afunction(0, AF_NOTEQUAL);
    blendfunction(BF_SA, BF_MSA);
  }
}

// Must follow each BlendSet: otherwise whatever is drawn next would still blend, and would lose
// its pixels of alpha 0.
void BlendReset() {
  blendfunction(BF_ONE, BF_ZERO);
  afunction(0, AF_ALWAYS);
}

// Besides the GL lighting this sets the shared normals switch, which both grid computations and
// DrawPatches read later. Called after the grid, it would leave a lit surface with missing or
// outdated normals.
void LightingSet(CoNode* node, CoSurface* s) {
  if (CoNodeCompareFlag(node, LIT)) {
    CoSurfaceDefineMaterial(s);
    CoSurfaceUpdateNormals(1);
    switch (s->shadingMode) {
      case Diffuse:
      case DiffuseTwoSided:
        // The drawing colour feeds both the ambient and the diffuse term, so the ambient colour
        // put in the material has no effect in these modes.
        lmcolor(LMC_AD);
        break;
      case Ambient:
      case AmbientTwoSided:
        // Here the colour feeds the diffuse term alone, and the ambient term comes from the
        // surface's own ambient colour.
        lmcolor(LMC_DIFFUSE);
        break;
      default:
        break;
    }
  } else {
    CoSurfaceUpdateNormals(0);
    lmcolor(LMC_COLOR);
  }
}

// The raw control net, without the corner offsets that CoSurfaceGetNet works in, so outline and
// handles stay on the points the user moves.
const CoPatchControlNet* Net(const CoSurface* s) { return &s->current.net; }

void CropRefresh(CoSurface* s, int32_t layer, int32_t withShadow, int32_t load) {
  // A nonzero answer means the pixels must be loaded again. Writing -1 sets all the bits, so the
  // frame and both fields reload separately, each when DrawTextured next needs it.
  if (CoSurfaceGetCropLayer(layer, withShadow, load, &s->cropX0, &s->cropY0, &s->cropX1,
                            &s->cropY1)) {
    (withShadow ? s->shadowReload : s->imageReload) = -1;
  }
}

void OutlineByType(const CoSurface* s) {
  const CoSurfaceState* st = State();
  pushmatrix();
  switch (s->type) {
    case CO_SURFACE_SQUARE:
      PictureFrame(s);
      // Gives the outline part number 0 in a pick; outside picking mode GL ignores the name.
      loadname(0);
      rects(0, 0, short(st->width - 1), short(st->height - 1));
      break;
    case CO_SURFACE_BILINEAR:
      OffsetTranslation(s);
      CoPatchDrawWireFrame(Net(s), 2);
      break;
    case CO_SURFACE_BICUBIC:
      OffsetTranslation(s);
      // Follows the quick grid, so CoSurfaceComputeQuickGrid has to run first. The step is the
      // surface's own, which matches the size of its array even if the shared step has changed
      // since.
      CoPatchDrawWireFrameQuick(s->quickVertices, st->width, st->height, s->quickStep, 1);
      break;
    default:
      break;
  }
  popmatrix();
}

void BicubicNet(const CoSurface* s) {
  if (s->type != CO_SURFACE_BICUBIC) return;
  pushmatrix();
  OffsetTranslation(s);
  CoPatchDrawWireFrame(Net(s), 4);
  popmatrix();
}

// The quick grid of a bent surface sits where its picture and outline are, after the offset.
void DrawWire(const CoSurface* s, uint32_t colour) {
  const CoSurfaceState* st = State();
  linesmooth(SmoothLines);
  // Smoothed lines carry their edge coverage in alpha, so they need this blending to look smooth.
  blendfunction(BF_SA, BF_MSA);
  cpack(colour);
  if (s->type == CO_SURFACE_BILINEAR || s->type == CO_SURFACE_BICUBIC) {
    pushmatrix();
    OffsetTranslation(s);
    CoPatchDrawWireFrameQuick(s->quickVertices, st->width, st->height, s->quickStep, 0);
    popmatrix();
  } else {
    OutlineByType(s);
  }
  blendfunction(BF_ONE, BF_ZERO);
  linesmooth(SmoothOff);
}

// The world matrix with the offset translation acting first.
void HandleMatrix(const CoSurface* s, const MathMatrix world, MathMatrix out) {
  // Uses the GL matrix stack as a calculator: the product is read back into out and the pop leaves
  // the caller's matrix as it was.
  pushmatrix();
  loadmatrix(world);
  OffsetTranslation(s);
  getmatrix(out);
  popmatrix();
}

// Points along one side of the net: 2 for a bilinear surface, 4 for a bicubic one. A square has no
// handles, and the 0 makes DrawHandles return at once.
int32_t HandleCount(const CoSurface* s) {
  return s->type == CO_SURFACE_BILINEAR ? 2 : s->type == CO_SURFACE_BICUBIC ? 4 : 0;
}

void DrawHandles(ChCameraStruct* camera, const CoSurface* s, const MathMatrix world,
                 int32_t picked) {
  const int32_t n = HandleCount(s);
  if (!n) return;
  MathMatrix handles;
  HandleMatrix(s, world, handles);
  pushmatrix();
  // Handles are drawn in a plain -1 to 1 window instead of the scene's space; the camera and the
  // handle matrix are passed along to place them. The first pass uses the colour the caller has
  // set.
  MathMatrixLoadIdentity();
  ortho2(-1, 1, -1, 1);
  CoPatchDrawHandles(camera, handles, Net(s), n, -1);
  // Drawn in a second pass, so the red handle covers the one from the first pass.
  if (picked != -1) {
    cpack(PickedHandle);
    CoPatchDrawHandles(camera, handles, Net(s), n, picked);
  }
  popmatrix();
}

void DrawPatches(CoSurface* s, int32_t quick, int32_t matte, const uint8_t* shadowBuffer,
                 uint32_t shadowColour) {
  CoSurfaceState* st = State();
  const uint8_t* picture = shadowBuffer ? shadowBuffer : static_cast<const uint8_t*>(s->image);
  // Leaves before BlendSet, so no blend state is left changed when there is nothing to draw.
  if (!picture) return;
  const bool shadow = shadowBuffer != nullptr;
  const int32_t step = quick ? st->quickStep : 1;
  const int32_t full = quick ? 0 : 1;
  BlendSet(s);
  if (SquareFlat(s)) {
    // Rows advance by rowStep, which carries the field stepping, unless a quick step above 1
    // already skips rows: a quick step of 10 gives 10, a quick step of 1 gives rowStep.
    const int32_t rate = !quick || st->quickStep == 1 ? s->rowStep : st->quickStep;
    pushmatrix();
    PictureFrame(s);
    if (shadow) {
      CoPatchDrawSquareShadowNew(st->width, st->height, s->cropX0, s->cropY0, s->cropX1,
                                 s->cropY1, step, rate, full, picture, matte, shadowColour);
    } else {
      CoPatchDrawSquareNew(st->width, st->height, s->cropX0, s->cropY0, s->cropX1, s->cropY1,
                           step, rate, full, picture, matte, st->updateNormals,
                           CoSurfaceGetFlipNormals(s));
    }
    popmatrix();
  } else {
    const int32_t rate = quick ? st->quickStep : s->rowStep;
    // A grid built for another step is withheld: the patch code gets null in its place.
    const float(*vertices)[3] = QuickSized(s) ? s->quickVertices : nullptr;
    const float(*normals)[3] = QuickSized(s) ? s->quickNormals : nullptr;
    if (!quick) {
      // The full grid lives in arrays shared by all surfaces, so it is computed right before it is
      // drawn; another surface's call in between would overwrite it.
      CoSurfaceComputeGrid(s);
      vertices = st->vertices;
      normals = st->normals;
    }
    // With the switch off the normals are not kept up to date, so the arrays may hold old ones and
    // are not passed on.
    if (!st->updateNormals) normals = nullptr;
    pushmatrix();
    GridFrame(s);
    if (shadow) {
      CoPatchDrawMeshShadowNew(vertices, st->width, st->height, s->cropX0, s->cropY0, s->cropX1,
                               s->cropY1, step, rate, full, picture, matte, shadowColour);
    } else {
      CoPatchDrawMeshNew(vertices, normals, st->width, st->height, s->cropX0, s->cropY0,
                         s->cropX1, s->cropY1, step, rate, full, picture, matte);
    }
    popmatrix();
  }
  BlendReset();
}

void DrawTextured(CoSurface* s, int32_t quick, int32_t field, int32_t shadow, uint32_t colour) {
  CoSurfaceState* st = State();
  const void* picture = shadow ? CoSurfaceGetShadowBuffer(s->shadowLayer) : s->image;
  if (!picture) return;
  const int32_t mode = field == -1 ? 0 : CoTextureModeField;
  int32_t count = 0;
  CoTextureSubdiv* pieces = CoTextureGetSubdiv(quick, s->cropX0, s->cropY0, s->cropX1,
                                               s->cropY1, s->rowStep, st->quickStep, &count);
  if (!pieces) return;
  // One reload bit per frame and per field.
  const int32_t bit = field >= -1 && field <= 1 ? 1 << (field + 1) : 1;
  int32_t& reload = shadow ? s->shadowReload : s->imageReload;
  // Shadows are drawn in a flat colour and never get normals.
  const bool normalsOn = st->updateNormals && !shadow;
  for (int32_t i = 0; i < count; ++i) {
    const CoTextureSubdiv& p = pieces[i];
    CoTextureEntry* texture =
        CoTextureLoadOne(picture, shadow ? 1 : 4, mode, p.x0, p.y0, p.x1, p.y1, reload & bit);
    // A piece without a texture is left out and the others are still drawn.
    if (!texture) continue;
    reload &= ~bit;
    if (shadow) {
      CoSurfaceLayerSetLoaded(s->shadowLayer, 1);
    } else {
      CoSurfaceLayerSetLoaded(s->layer, 0);
    }
    float sOffset, sScale, tOffset, tScale;
    CoTextureGetCoords(texture, &sOffset, &sScale, &tOffset, &tScale);
    BlendSet(s);
    CoTextureBind(texture);
    cpack(0xffffffff);
    pushmatrix();
    if (SquareFlat(s)) {
      PictureFrame(s);
      CoPatchDrawSquareTextureNew(st->width, st->height, p.x0, p.y0, p.x1, p.y1, st->quickStep,
                                  sOffset, sScale, tOffset, tScale, s->rowStep, normalsOn,
                                  CoSurfaceGetFlipNormals(s), p.lastInRow, p.lastRow, colour);
    } else {
      // Only the offset is applied here, without the one-pixel shrink that GridFrame gives the
      // pixel path.
      OffsetTranslation(s);
      CoPatchDrawMeshTextureNew(QuickSized(s) ? s->quickVertices : nullptr,
                                normalsOn && QuickSized(s) ? s->quickNormals : nullptr,
                                st->width, st->height, p.x0, p.y0, p.x1, p.y1, st->quickStep,
                                sOffset, sScale, tOffset, tScale, s->rowStep, p.lastInRow,
                                p.lastRow, colour);
    }
    popmatrix();
    CoTextureUnBind(texture);
    BlendReset();
  }
  CoTextureDisposeSubdiv(&pieces);
}

// Slots.

int32_t GetLayersSlot(CoNode* node, int32_t layers[2], int32_t* visible) {
  CoSurface* s = CoSurfaceGet(node);
  if (!s) return 0;
  layers[0] = s->layer;
  layers[1] = s->displacementLayer;
  // The caller may pass null for visible. An additive surface counts as visible even at 100
  // percent transparency, since it still adds light.
  if (visible) {
    *visible = CoSurfaceGetAttribute(s, SURFACE_TRANSPARENCY) < 100 || IsAdditive(s) ? 1 : 0;
  }
  return 2;
}

void SetLayersSlot(CoNode* node, int32_t first, int32_t count, const int32_t* layers) {
  CoSurface* s = CoSurfaceGet(node);
  if (!s || !layers) return;
  // The array is indexed by slot number, not from first: a call with first 1 and count 1 reads
  // layers[1]. Slot 0 is the picture's layer, slot 1 the displacement layer.
  if (first == 0 && count > 0) s->layer = layers[0];
  if (first >= 0 && first + count >= 2) s->displacementLayer = layers[1];
}

void SetImagesSlot(CoNode* node, int32_t first, int32_t count, void** images,
                   const int32_t* alphaFlags) {
  CoSurface* s = CoSurfaceGet(node);
  if (!s || !images) return;
  // Stores the alpha flag of whichever picture displaces the surface: slot 1 when a displacement
  // layer is set, otherwise slot 0. Layers must therefore be set before images. The grids are
  // marked dirty only with displacement on, as they depend on no picture otherwise.
  auto weigh = [s, alphaFlags](int32_t slot) {
    s->alphaWeighted = alphaFlags ? alphaFlags[slot] : 0;
    if (s->displacementMode != 0) CoSurfaceSetAllDirty(s);
  };
  if (first == 0 && count > 0) {
    s->image = images[0];
    if (s->displacementLayer == -1) weigh(0);
  }
  if (first >= 0 && first + count >= 2) {
    s->displacementImage = images[1];
    if (s->displacementLayer != -1) weigh(1);
  }
}

// Interactive drawing. Mode 1 asks for the wire frame, which also stands in for a missing picture;
// bit 2 of the mode asks for quick textured drawing, while the pixel path is quick in any case.
void DrawSlot(ChCameraStruct* camera, CoNode* node, const MathMatrix world, int32_t mode) {
  CoSurface* s = CoSurfaceGet(node);
  if (!s || !State()) return;
  const bool noIcons = CoNodeCompareFlag(node, NO_ICON);
  const bool handles = CoNodeCompareFlag(node, HANDLES);
  const int32_t matte = MatteFlag(node, s);
  shademodel(GOURAUD);
  zbuffer(TRUE);
  wmpack(AllPlanes);
  const uint32_t outline = OutlineColour(node);
  int32_t picked = -1;
  if (CoNodeCompareFlag(node, CURRENT | SELECTED)) {
    CoPickRecord part;
    if (CoNodeGetLastPickedPart(node, &part)) picked = part.part;
  }
  const int32_t visible = CoPatchSetTransparency(Transparency(s));
  // Tells the crop function whether the pixels will be needed. A fully transparent surface needs
  // none, unless it is additive.
  const int32_t load = visible || IsAdditive(s) ? 1 : 0;
  CropRefresh(s, s->layer, 0, load);
  // A field render may have left another row step on the record; interactive drawing shows every
  // row.
  s->rowStep = 1;
  LightingSet(node, s);
  CoSurfaceComputeQuickGrid(s);

  pushmatrix();
  multmatrix(world);
  if (mode == 1 || !s->image) {
    // The material is released first, so the lines show the plain outline colour instead of a lit
    // one.
    CoSurfaceUndefineMaterial(node);
    DrawWire(s, outline);
  } else if (load) {
    if (CoNodeCompareFlag(node, CoSurfaceTextured)) {
      DrawTextured(s, mode & 2, -1, 0, DiffuseColour(s));
    } else {
      DrawPatches(s, 1, matte, nullptr, 0);
    }
  }
  // Depth testing ends before the outline and handles, so the picture cannot hide them.
  shademodel(FLAT);
  zbuffer(FALSE);
  CoSurfaceUndefineMaterial(node);
  if (!noIcons && (mode != 1 || handles)) {
    linesmooth(SmoothLines);
    blendfunction(BF_SA, BF_MSA);
    cpack(outline);
    // In mode 1 DrawWire has already drawn the lines, so only the handles may follow.
    if (mode != 1) OutlineByType(s);
    if (handles) BicubicNet(s);
    blendfunction(BF_ONE, BF_ZERO);
    linesmooth(SmoothOff);
    cpack(outline);
    if (handles) DrawHandles(camera, s, world, picked);
  }
  popmatrix();
}

void RenderSlot(ChCameraStruct*, CoNode* node, const MathMatrix world, int32_t quick,
                int32_t field) {
  CoSurface* s = CoSurfaceGet(node);
  if (!s || !State()) return;
  const int32_t matte = MatteFlag(node, s);
  // Leaves before any drawing mode is changed. Additive surfaces go on even when fully
  // transparent.
  if (!CoPatchSetTransparency(Transparency(s)) && !IsAdditive(s)) return;
  shademodel(GOURAUD);
  zbuffer(TRUE);
  wmpack(AllPlanes);
  CropRefresh(s, s->layer, 0, 1);
  // Narrows the fresh crop box to one field in place. Run before CropRefresh, its result would be
  // overwritten.
  CoDrawApplyFieldParity(field, &s->cropY0, &s->cropY1, &s->rowStep);
  LightingSet(node, s);
  const bool textured = CoNodeCompareFlag(node, CoSurfaceTextured);
  // The full-resolution pixel path computes its own grid in DrawPatches; the other paths draw from
  // the quick one.
  if (quick || textured) CoSurfaceComputeQuickGrid(s);
  pushmatrix();
  multmatrix(world);
  // Issued after the world matrix, so it acts on the surface first. DrawSlot does not apply it.
  if (s->useMatrix) multmatrix(s->matrix);
  // A single field is drawn through textures only where the texture code supports it, and
  // otherwise from the pixels.
  if (textured && (field == -1 || CoTextureCapabilities(CoTextureFieldsTextured))) {
    DrawTextured(s, quick, field, 0, DiffuseColour(s));
  } else {
    DrawPatches(s, quick, matte, nullptr, 0);
  }
  popmatrix();
  shademodel(FLAT);
  zbuffer(FALSE);
  CoSurfaceUndefineMaterial(node);
}

void DrawShadowSlot(ChCameraStruct*, CoNode* node, const MathMatrix world, int32_t mode,
                    void* data) {
  CoSurface* s = CoSurfaceGet(node);
  const CoShadowInfo* request = static_cast<const CoShadowInfo*>(data);
  if (!s || !request || !State()) return;
  wmpack(AllPlanes);
  const bool noIcons = CoNodeCompareFlag(node, NO_ICON);
  const int32_t matte = MatteFlag(node, s);
  shademodel(GOURAUD);
  zbuffer(TRUE);
  const int32_t visible = CoPatchSetTransparency(request->alpha);
  const int32_t load = visible || IsAdditive(s) ? 1 : 0;
  // Kept on the record because DrawTextured reads the shadow buffer and sends the loaded notice by
  // this number. It must be set before the crop box is refreshed.
  s->shadowLayer = request->layer == -1 ? s->layer : request->layer;
  CropRefresh(s, s->shadowLayer, 1, load);
  s->rowStep = 1;
  CoSurfaceComputeQuickGrid(s);

  pushmatrix();
  multmatrix(world);
  if (mode == 1 || !s->image) {
    CoSurfaceUndefineMaterial(node);
    DrawWire(s, request->outline);
  } else if (load) {
    // Without texture support for shadows the buffer is drawn as pixels; with no buffer either,
    // only the outline appears.
    if (CoNodeCompareFlag(node, CoSurfaceTextured) &&
        CoTextureCapabilities(CoTextureShadowTextured)) {
      DrawTextured(s, mode & 2, -1, 1, request->colour);
    } else if (const uint8_t* buffer = CoSurfaceGetShadowBuffer(s->shadowLayer)) {
      DrawPatches(s, 1, matte, buffer, request->colour);
    }
  }
  shademodel(FLAT);
  zbuffer(FALSE);
  CoSurfaceUndefineMaterial(node);
  if (!noIcons && mode != 1) {
    linesmooth(SmoothLines);
    blendfunction(BF_SA, BF_MSA);
    cpack(request->outline);
    OutlineByType(s);
    blendfunction(BF_ONE, BF_ZERO);
    linesmooth(SmoothOff);
  }
  popmatrix();
}

void RenderShadowSlot(ChCameraStruct*, CoNode* node, const MathMatrix world, int32_t quick,
                      int32_t field, void* data) {
  CoSurface* s = CoSurfaceGet(node);
  const CoShadowInfo* request = static_cast<const CoShadowInfo*>(data);
  if (!s || !request || !State()) return;
  const int32_t matte = MatteFlag(node, s);
  if (!CoPatchSetTransparency(request->alpha) && !IsAdditive(s)) return;
  shademodel(GOURAUD);
  zbuffer(TRUE);
  wmpack(AllPlanes);
  s->shadowLayer = request->layer == -1 ? s->layer : request->layer;
  // Same order as in RenderSlot: the whole crop box first, then its reduction to the field.
  CropRefresh(s, s->shadowLayer, 1, 1);
  CoDrawApplyFieldParity(field, &s->cropY0, &s->cropY1, &s->rowStep);
  const bool textured = CoNodeCompareFlag(node, CoSurfaceTextured);
  if (quick || textured) CoSurfaceComputeQuickGrid(s);
  pushmatrix();
  multmatrix(world);
  if (s->useMatrix) multmatrix(s->matrix);
  if (textured && CoTextureCapabilities(CoTextureShadowTextured)) {
    DrawTextured(s, quick, field, 1, request->colour);
  } else if (const uint8_t* buffer = CoSurfaceGetShadowBuffer(s->shadowLayer)) {
    DrawPatches(s, quick, matte, buffer, request->colour);
  }
  popmatrix();
  shademodel(FLAT);
  zbuffer(FALSE);
  CoSurfaceUndefineMaterial(node);
}

// The part number of the first hit record (the handle's number, 0 for a square's outline),
// -1 for a hit without a name.
int32_t FirstName(const short* buffer) { return buffer[0] > 0 ? buffer[1] : -1; }

int32_t PickSlot(ChCameraStruct* camera, CoNode* node, const MathMatrix world, int32_t handles,
                 CoPickRecord* out) {
  CoSurface* s = CoSurfaceGet(node);
  if (!camera || !s || !State()) return 0;
  MathMatrix view;
  // The camera's viewing matrix is read inside a pushed matrix and kept for the outline pass,
  // which has to load it again.
  pushmatrix();
  ChCameraSetup(camera);
  ChCameraGetMatrix(camera, view);
  popmatrix();

  pushviewport();
  pushmatrix();
  ChCameraViewport(camera);
  ChCameraSetup(camera);
  // Zeroed, so FirstName finds a name count of 0 wherever nothing was recorded.
  short buffer[PickBufferSize] = {};
  int32_t picked = 0;
  // Handles are tried on their own first, so one that lies on the outline wins over it.
  if (handles) {
    gflush();
    picksize(PickBox, PickBox);
    initnames();
    pick(buffer, PickBufferSize);
    DrawHandles(camera, s, world, -1);
    picked = endpick(buffer) > 0;
    gflush();
  }
  if (!picked) {
    // The outline of a bicubic surface is drawn from its quick grid, which must be the one
    // of the frame as it is now (it may have changed since the last draw).
    CoSurfaceComputeQuickGrid(s);
    gflush();
    initnames();
    picksize(PickBox, PickBox);
    pick(buffer, PickBufferSize);
    // Loaded after pick has started, then combined with the world matrix so that the outline is
    // tested where DrawSlot shows it.
    loadmatrix(view);
    multmatrix(world);
    OutlineByType(s);
    if (CoNodeCompareFlag(node, HANDLES)) BicubicNet(s);
    picked = endpick(buffer) > 0;
    gflush();
  }
  // The caller's record is written only on a hit and keeps its old content otherwise.
  if (picked && out) out->part = FirstName(buffer);
  popmatrix();
  popviewport();
  return picked;
}

}  // namespace

void CoSurfaceSetShadowBufferCallback(CoSurfaceShadowBufferFunction function) {
  // CoSurfaceInitialize resets the whole state, so callbacks have to be installed after it, and
  // again after each later call.
  if (CoSurfaceState* st = State()) st->shadowBufferCallback = function;
}

void CoSurfaceGetCropLayerCallback(CoSurfaceCropFunction crop, CoSurfaceLoadedFunction loaded) {
  if (CoSurfaceState* st = State()) {
    st->cropCallback = crop;
    st->layerLoadedCallback = loaded;
  }
}

uint8_t* CoSurfaceGetShadowBuffer(int32_t layer) {
  const CoSurfaceState* st = State();
  return st && st->shadowBufferCallback ? st->shadowBufferCallback(layer) : nullptr;
}

int32_t CoSurfaceGetCropLayer(int32_t layer, int32_t withShadow, int32_t load, int32_t* x0,
                              int32_t* y0, int32_t* x1, int32_t* y1) {
  const CoSurfaceState* st = State();
  if (st && st->cropCallback) return st->cropCallback(layer, withShadow, load, x0, y0, x1, y1);
  *x0 = 0;
  *y0 = 0;
  *x1 = st ? st->width - 1 : 0;
  *y1 = st ? st->height - 1 : 0;
  // Without a crop function nothing tells whether the pixels have changed, so the answer asks for
  // a reload at each draw. The box corners are inclusive: a width of 720 gives x1 = 719.
  return 1;
}

void CoSurfaceLayerSetLoaded(int32_t layer, int32_t shadow) {
  const CoSurfaceState* st = State();
  if (st && st->layerLoadedCallback) st->layerLoadedCallback(layer, shadow);
}

void CoSurfaceDefineMaterial(CoSurface* surface) {
  if (!surface) return;
  float specular[3], ambient[3];
  ChVectorGetCurrentValue(surface->specular, specular);
  ChVectorGetCurrentValue(surface->ambient, ambient);
  for (int i = 0; i < 3; ++i) {
    // Entries 1 to 3 follow the SPECULAR token, 5 to 7 follow AMBIENT and 9 follows SHININESS; a
    // change to the list's layout must change these numbers too. Percentages become 0 to 1.
    MaterialList[1 + i] = specular[i] * 0.01f;
    MaterialList[5 + i] = ambient[i] * 0.01f;
  }
  // Maps 0 to 100 onto the GL range of 0 to 128: 50 gives 64.
  MaterialList[9] = CoSurfaceGetAttribute(surface, SURFACE_SHININESS) * 1.28f;
  lmdef(DEFMATERIAL, 1, 0, MaterialList);
  lmbind(MATERIAL, 1);
}

void CoSurfaceUndefineMaterial(CoNode*) {
  // With no material bound GL stops lighting, and LMC_COLOR lets colour commands set the drawn
  // colour directly.
  lmbind(MATERIAL, 0);
  lmcolor(LMC_COLOR);
}

void CoSurfaceDrawSetSlots(CoNode* node) {
  // Only the slots named below are replaced; a node without a 3D part is left alone.
  if (!node || !node->node3D) return;
  CoNode3D* slots = node->node3D;
  slots->getLayers = GetLayersSlot;
  slots->setLayers = SetLayersSlot;
  slots->setImages = SetImagesSlot;
  slots->draw = DrawSlot;
  slots->render = RenderSlot;
  slots->drawShadow = DrawShadowSlot;
  slots->renderShadow = RenderShadowSlot;
  slots->pick = PickSlot;
}
