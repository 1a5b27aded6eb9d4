// The morph picture: layers, blending, samples, tiles and fields.
#include "warp/morf_render.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "channels/channel.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_filters.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "warp/mesh/mesh_draw.h"
#include "warp/mesh/mesh_grid.h"
#include "warp/mesh/mesh_render.h"
#include "warp/morf.h"
#include "warp/morf_texture.h"
#include "warp/morf_view.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Draws one picture as layers in the back buffer and, for rendered frames, reads it back into
// memory. MorfRenderFrame moves the record to the frame, loads the inputs and picks the hardware
// or software accumulation path; either path prepares once, then calls MorfComposePicture for each
// tile and sample. The interactive path uses the same two steps without a read-back. MorfCurrent,
// MorfRendering and MorfSecondField are shared by these steps, so they must be set before
// composing. Blend, mask and matrix modes carry over from call to call, which makes the order of
// steps matter.
constexpr uint32_t ColourMask = 0x00ffffffu;

// Null stands for no record or an index outside the table. The draw functions then draw nothing
// and the preparation skips the mesh.
MeshMesh* MeshAt(int32_t index) {
  return MorfCurrent != nullptr && index >= 0 && index < MorfMeshCount ? MorfCurrent->Meshes[index] : nullptr;
}

// Both the clip selection and the layer mode must ask for the matte. With ClipSelect 1 and
// MatteLayerMode 1 this is false, and the composition draws the mesh shape instead.
bool MatteOn(const MorfRecord* r) { return (r->ClipSelect == 2 || r->ClipSelect == 3) && r->MatteLayerMode != 0; }
bool BackOn(const MorfRecord* r) { return (r->ClipSelect == 1 || r->ClipSelect == 3) && r->BackLayerMode != 0; }

// One layer warped by the front or back meshes, textured or sampled.
void WarpedLayer(int32_t tile, int32_t alpha, int32_t intensity, int32_t texture, int32_t drawMesh,
                 int32_t textureMesh, const uint8_t* picture, const uint8_t* matte) {
  // The two functions take the mesh indices in opposite orders. All are int32_t, so a swapped pair
  // would compile unnoticed.
  if (MorfTextured()) MorfDrawTextured(alpha, intensity, texture, drawMesh, textureMesh);
  else MorfDrawSampled(tile, alpha, intensity, textureMesh, drawMesh, picture, matte);
}

// A frame-size picture written unwarped over the picture area.
void WriteUnwarped(const void* picture, int32_t tile, int32_t bits) {
  if (MorfRendering) lrectwriteBuffer(picture, int16_t(tile), int16_t(bits));
  else ViewingRectWriteBuffer(picture, tile, bits);
}

// Source times one plus destination times zero, so pixels overwrite. Layers return to this so that
// their blending does not reach the next one.
void Replace() { blendfunction(BF_ONE, BF_ZERO); }

// The tiles a picture is drawn in.
std::initializer_list<int32_t> PictureTiles() {
  // Static storage keeps the arrays behind the lists alive after the return, since copying an
  // initializer_list does not copy its elements.
  static constexpr std::initializer_list<int32_t> quarters = {3, 4, 5, 6}, whole = {0};
  return Tiles && MorfRendering == 1 ? quarters : whole;
}

bool Pressed() { return PointerRead() != 0; }

void RenderEnd() {
  mmode(MSINGLE);
  GraphicsScreen();
}

}  // namespace

// Clamps before the conversion to int, so an extreme channel value cannot overflow it. A value of
// 50 gives 127.5 and so 127; 150 gives 255; no record or no channel gives 0.
int32_t MorfDissolveAlpha() {
  const MorfRecord* r = MorfCurrent;
  const float v = r != nullptr && r->Anim.Dissolve != nullptr ? ChGetCurrentValue(r->Anim.Dissolve) : 0.0f;
  const double d = std::trunc(double(v) / 100.0 * 255.0);
  return int32_t(std::clamp(d, 0.0, 255.0));
}

bool MorfTextured() {
  const MorfRecord* r = MorfCurrent;
  return r != nullptr && (MorfRendering ? r->TextureRender : r->TextureInteract) != 0;
}

// In interaction only the picture's rectangle in the window is filled, and the matrix mode is left
// at MSINGLE. A caller that goes on drawing meshes must call MorfSetView again.
void MorfClearPicture(uint32_t colour) {
  if (MorfRendering) {
    GraphicsFrameMask();
    cpack(colour);
    clear();
    return;
  }
  mmode(MSINGLE);
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ViewingImageToWindow(0, 0, &x0, &y0);
  ViewingImageToWindow(float(FrameWidth), float(FrameHeight), &x1, &y1);
  cpack(colour);
  rectf(x0, y0, x1, y1);
}

// Tile and sample count only while rendering; the viewer's own view ignores both.
void MorfSetView(int32_t tile, int32_t sample) {
  mmode(MVIEWING);
  if (MorfRendering) MorfTileSetup(tile, MorfCurrent != nullptr ? MorfCurrent->Samples : 1, sample);
  else MorfViewSetup();
}

void MorfDrawTextured(int32_t alpha, int32_t intensity, int32_t texture, int32_t drawMesh, int32_t textureMesh) {
  MeshMesh* draw = MeshAt(drawMesh);
  if (draw == nullptr) return;
  mh3d_matrix matrix;
  mmode(MTEXTURE);
  // The texture matrix comes from the source mesh, while the transform pushed below belongs to the
  // mesh being drawn.
  MorfRenderMatrix(textureMesh, matrix, &MorfTexParam);
  loadmatrix(matrix);
  mmode(MVIEWING);
  pushmatrix();
  MorfLoadMeshTransform(drawMesh);
  if (texture != 0) MorfTexBind(texture);
  const uint32_t a = uint32_t(alpha) & 0xff, i = uint32_t(intensity) & 0xff;
  // Alpha sits in the top byte and the intensity fills the three colours: alpha 127 with intensity
  // 255 packs to 0x7fffffff.
  cpack(a << 24 | i << 16 | i << 8 | i);
  // Depth is cleared for each layer, so folds hide one another within the layer but an earlier
  // layer cannot hide this one.
  zclear();
  zbuffer(1);
  subpixel(1);
  MeshDrawAllPatches(draw, MESH_DRAW_ALL | MESH_DRAW_TEXTURE, MeshAt(textureMesh));
  subpixel(0);
  zbuffer(0);
  MorfTexUnbind();
  popmatrix();
}

void MorfDrawSampled(int32_t tile, int32_t alpha, int32_t intensity, int32_t textureMesh, int32_t drawMesh,
                     const uint8_t* picture, const uint8_t* matte) {
  const MorfRecord* r = MorfCurrent;
  MeshMesh* draw = MeshAt(drawMesh);
  if (r == nullptr || draw == nullptr || picture == nullptr) return;
  shademodel(GOURAUD);
  wmpack(ColourMask);
  mh3d_matrix texture, screen;
  MorfMeshMatrix(textureMesh, texture);
  MorfMeshMatrix(drawMesh, screen);
  mmode(MVIEWING);
  pushmatrix();
  MorfLoadMeshTransform(drawMesh);
  MeshSetPatchRenderPrecision(MorfRendering ? 1.0f : r->TexturePrecision);
  if (tile != 0) {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    MorfTileBounds(tile, &x0, &y0, &x1, &y1);
    float c[4][2];
    const float corners[4][2] = {{float(x0), float(y0)}, {float(x1), float(y0)}, {float(x1), float(y1)},
                                 {float(x0), float(y1)}};
    // The patches are limited in the drawn mesh's own coordinates, so the tile's corners are taken
    // back through its transform. All four are passed because a rotated mesh turns the rectangle.
    for (int k = 0; k < 4; ++k) MorfImageToMesh(drawMesh, corners[k][0], corners[k][1], &c[k][0], &c[k][1]);
    MeshSetPatchRenderLimit(1, c[0], c[1], c[2], c[3]);
  } else {
    MeshSetPatchRenderLimit(0, nullptr, nullptr, nullptr, nullptr);
  }
  MeshSetPatchRenderOperation(r->TextureRepeat ? 1 : 0, r->FieldMode, IP_Field_Parity(MorfSecondField ? 2 : 1));
  MeshSetPatchRenderMode(alpha, intensity, picture, matte, FrameWidth, FrameHeight, &texture[0][0], &screen[0][0]);
  // Fans wholly outside the screen mask would draw nothing: they are not sent.
  MeshSetPatchRenderWindowFromScreen();
  zclear();
  zbuffer(1);
  concave(0);
  subpixel(1);
  MeshDrawAllPatches(draw, MESH_DRAW_ALL | MESH_DRAW_RENDER, MeshAt(textureMesh));
  subpixel(0);
  concave(1);
  zbuffer(0);
  popmatrix();
  // These settings outlive the call, so they are cleared lest a later drawing be cut to this tile.
  MeshSetPatchRenderLimit(0, nullptr, nullptr, nullptr, nullptr);
  MeshSetPatchRenderWindow(nullptr, nullptr, nullptr);
}

void MorfComposePicture(int32_t tile, int32_t sample) {
  const MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  const bool matteOn = MatteOn(r), backOn = BackOn(r);
  frontbuffer(0);
  backbuffer(1);
  zbuffer(0);
  wmpack(ColourMask);
  MorfClearPicture(0);
  MorfSetView(tile, sample);
  // The two weights always add up to 255: d of 64 leaves e of 191.
  const int32_t d = MorfDissolveAlpha(), e = 255 - d;
  const int32_t frontDst = r->MapFrontDst, frontSrc = r->MapFrontSrc;

  // The front under everything: the matte (or the mesh shape, or a plain grey) times the
  // unwarped front.
  if (r->FrontLayerMode == 2) {
    Replace();
    if (matteOn) {
      WarpedLayer(tile, 255, e, MorfTexMatte, frontDst, frontSrc, FrameC, nullptr);
    } else if (r->MatteLayerMode == 1) {
      MorfDrawTextured(255, e, 0, frontDst, frontSrc);
    } else {
      MorfClearPicture(0xff000000u | uint32_t(e) * 0x010101u);
      // The clear may have changed the matrix mode, so the view is set up again.
      MorfSetView(tile, sample);
    }
    // Each incoming pixel is multiplied by the one already there: a front value of 200 over a grey
    // of 128 gives about 100.
    blendfunction(BF_DC, BF_ZERO);
    WriteUnwarped(FrameA, tile, 24);
    Replace();
  }

  if (backOn) {
    Replace();
    if (r->BackLayerMode == 1) {
      if (r->FrontLayerMode == 2) blendfunction(BF_SA, BF_MSA);
      WarpedLayer(tile, d, 255, MorfTexBack, r->MapBackDst, r->MapBackSrc, FrameB, nullptr);
    } else if (r->FrontLayerMode == 2) {
      // The dissolve of two unwarped pictures.
      if (GraphicsVersion == 5) {
        blendcolor(0, 0, 0, float(d) / 255.0f);
        blendfunction(BF_CA, BF_MCA);
        WriteUnwarped(FrameB, tile, 24);
      } else if (FrameF != nullptr && FrameB != nullptr) {
        // Built in a work buffer of the module's own: the software render collects its tiles in
        // IP_Buffer, which a picture built there would overwrite.
        uint8_t* out = FrameF;
        const uint8_t* in = FrameB;
        for (int32_t p = 0; p < FramePixelSize; ++p, in += 3, out += 4) {
          out[0] = uint8_t(d);
          out[1] = in[0], out[2] = in[1], out[3] = in[2];
        }
        // The front below already carries the weight e, so the back is added with weight d. With d
        // 64, a front of 200 and a back of 100 give about 150 + 25 = 175.
        blendfunction(BF_SA, BF_ONE);
        WriteUnwarped(FrameF, tile, 32);
      }
    } else {
      WriteUnwarped(FrameB, tile, 24);
    }
    Replace();
  }

  if (r->FrontLayerMode == 1) {
    // The front covers what lies below with weight e and leaves it the rest, so a back written at
    // full strength shows with weight d.
    blendfunction(BF_SA, BF_MSA);
    if (matteOn) WarpedLayer(tile, e, 255, MorfTexFrontMatte, frontDst, frontSrc, FrameA, FrameC);
    else WarpedLayer(tile, e, 255, MorfTexFront, frontDst, frontSrc, FrameA, nullptr);
    Replace();
  } else if (r->FrontLayerMode == 0) {
    if (matteOn) {
      // With no front picture, the matte is added to the back, or to black, with weight e.
      blendfunction(BF_SA, BF_ONE);
      WarpedLayer(tile, e, 255, MorfTexMatte, frontDst, frontSrc, FrameC, nullptr);
      Replace();
    } else if (r->MatteLayerMode == 1) {
      Replace();
      MorfDrawTextured(255, e, 0, frontDst, frontSrc);
    }
  }
}

// Runs once per render, after the record has moved to its frame and before the first composition.
// Textures are loaded only for the textured path, as the sampled one reads the frame buffers
// directly.
void MorfPreparePicture() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  if (MorfTextured()) MorfTexLoadNeeded(&MorfTexParam);
  const auto decimate = [](int32_t index) {
    if (MeshMesh* mesh = MeshAt(index)) MeshDecimateAllPatches(mesh);
  };
  if (r->FrontLayerMode == 1 || MatteOn(r)) decimate(r->MapFrontDst), decimate(r->MapFrontSrc);
  if (r->BackLayerMode == 1) decimate(r->MapBackDst), decimate(r->MapBackSrc);
  decimate(MorfAuto);
  wmpack(ColourMask);
  frontbuffer(0);
  backbuffer(1);
  zdraw(0);
  readsource(SRC_AUTO);
}

void MorfDrawInteractive() {
  MorfPreparePicture();
  // Tile 0 is the whole picture; the sample number has no effect in interaction.
  MorfComposePicture(0, 1);
  mmode(MSINGLE);
}

// Finishes all samples of a tile before the next, as the accumulation buffer holds one screen area
// at a time. Four samples are added at weight 1 and returned at 0.25; a single sample skips
// accumulation and is read directly.
int32_t MorfRenderAcbuf(uint8_t* result) {
  const int32_t n = MorfCurrent != nullptr ? MorfCurrent->Samples : 1;
  MorfPreparePicture();
  for (int32_t tile : PictureTiles()) {
    if (n >= 2) acbuf(AC_CLEAR, 0.0f);
    for (int32_t i = 0; i < n; ++i) {
      GraphicsScreen();
      MorfComposePicture(tile, i);
      readsource(SRC_AUTO);
      GraphicsFrameMask();
      if (n >= 2) acbuf(AC_ACCUMULATE, 1.0f);
      else lrectreadBuffer(result, int16_t(tile), 24);
      // Checked after each sample, so a press waits for one composition at most.
      if (Pressed()) {
        RenderEnd();
        return 0;
      }
    }
    if (n >= 2) {
      acbuf(AC_RETURN, 1.0f / float(n));
      lrectreadBuffer(result, int16_t(tile), 24);
    }
  }
  RenderEnd();
  return 1;
}

// Loops the other way round from MorfRenderAcbuf: the tiles of one sample are gathered in
// IP_Buffer, then the whole frame is accumulated.
int32_t MorfRenderSoftware(uint8_t* result) {
  const int32_t n = MorfCurrent != nullptr ? MorfCurrent->Samples : 1;
  MorfPreparePicture();
  if (n >= 2) IP_acbuf(IP_AC_CLEAR, 0.0f, nullptr);
  const bool blanked = !GraphicsRGB;
  // Must run on the interrupted exit as well as the normal one, or the frame would stay blanked.
  const auto unblank = [blanked] {
    if (!blanked) return;
    GraphicsUnBlankFrame();
    GraphicsScreen();
    GraphicsFrameMask();
  };
  if (blanked) {
    GraphicsBlankFrame();
    GraphicsScreen();
    GraphicsFrameMask();
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t tile : PictureTiles()) {
      GraphicsScreen();
      MorfComposePicture(tile, i);
      readsource(SRC_AUTO);
      GraphicsFrameMask();
      lrectreadBuffer(IP_Buffer, int16_t(tile), 32);
      if (Pressed()) {
        unblank();
        RenderEnd();
        return 0;
      }
    }
    // With several samples, result is only a carrier for each one until the final return writes
    // their mean into it.
    IP_PixSizeChange_Buffer(IP_Buffer, result, 32, 24);
    if (n >= 2) IP_acbuf(IP_AC_ACCUMULATE, 1.0f, result);
  }
  if (n >= 2) IP_acbuf(IP_AC_RETURN, 1.0f / float(n), result);
  unblank();
  RenderEnd();
  return 1;
}

int32_t MorfRenderFrame(uint8_t* result, uint8_t* secondResult) {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return 0;
  const auto render = [](uint8_t* into) { return GraphicsAcbuf ? MorfRenderAcbuf(into) : MorfRenderSoftware(into); };
  MorfSecondField = 0;
  MorfGotoFrame(float(MorfFrameNumeric.Value));
  MorfLoadInputs();
  int32_t done = render(result);
  if (done == 1 && r->FieldMode == 1) {
    MorfSecondField = 1;
    // The second field lies half a frame later: frame 10 is drawn again at 10.5. The record stays
    // there afterwards, so callers go back to the whole frame themselves.
    MorfGotoFrame(float(MorfFrameNumeric.Value) + 0.5f);
    done = render(secondResult);
    // The result is both first field and output, so an interrupted second field leaves the first
    // one in it and returns 0.
    if (done == 1) IP_Interlace_Buffer(result, secondResult, result, 24);
  }
  // Gives the field choice back to interaction, whether or not the render was interrupted.
  MorfSecondField = r->FieldInteract;
  return done;
}
