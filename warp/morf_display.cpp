// The morph viewer's display: the chosen picture, the meshes over it (the current one with
// its handles, selection and markers, the others shown plain), the axis widget and the
// move-centre dot, and the radius circle in the overlay planes.
#include <cstdint>

#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "warp/mesh/mesh_draw.h"
#include "warp/mesh/mesh_settings.h"
#include "warp/morf.h"
#include "warp/morf_edit.h"
#include "warp/morf_render.h"
#include "warp/morf_texture.h"
#include "warp/morf_view.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Draws the viewer from the current record: a picture chosen by DisplayMode goes down first, then
// the meshes over it in their own transforms, then the GL state is put back. MorfDisplay runs that
// sequence, and a null picture buffer is skipped while the meshes still appear. Markers set
// through MorfSetMarker wait in MorfMarkers until the next mesh drawing. The radius circle is
// separate, drawn in the popup planes so that it can change without redrawing the picture.
void Show(const uint8_t* buffer) {
  if (buffer != nullptr) ViewingRectWriteBuffer(buffer, int16_t(TileCurrent & 0xffff), 24);
}

// Undoes what the display changes: screen coordinates, frame mask, blending and the write mask.
// Each way out of MorfDisplay that has set these must pass through here, or later menu drawing
// would inherit them.
void Restore() {
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xffffffffu);
}

}  // namespace

void MorfDisplay() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  // The top byte of the mask is alpha, so pictures and meshes write colour only and the alpha
  // planes keep their contents.
  wmpack(0x00ffffffu);
  switch (r->DisplayMode) {
    case 0: Show(MorfFront); break;
    case 1:
      // ClipSelect 1 allows the back picture, 2 the matte and 3 both. With the wrong clip the
      // picture is left out, but the meshes are still drawn.
      if (r->ClipSelect == 1 || r->ClipSelect == 3) Show(MorfBack);
      break;
    case 2:
      if (r->ClipSelect == 2 || r->ClipSelect == 3) Show(MorfMatte);
      break;
    case 3:
      GraphicsScreen();
      ViewingGraphicsFrameMask();
      if (MorfRendering == 0) {
        MorfDrawInteractive();
        break;
      }
      // While processing the viewer shows the frame just rendered, without the overlay.
      blendfunction(BF_ONE, BF_ZERO);
      Show(MorfResult);
      Restore();
      return;
    case 5: {
      GraphicsScreen();
      ViewingGraphicsFrameMask();
      int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      // The image's two corners are converted to window positions, so the background rectangle
      // follows the viewer's zoom and pan.
      ViewingImageToWindow(0, 0, &x0, &y0);
      ViewingImageToWindow(float(FrameWidth), float(FrameHeight), &x1, &y1);
      cpack(r->CompColor);
      rectfi(x0, y0, x1, y1);
      // Adds the front picture to the background times one minus the picture's alpha. Where alpha
      // is 0 CompColor shows in full; where it is 255 the front covers it.
      blendfunction(BF_ONE, BF_MSA);
      Show(MorfFront);
      blendfunction(BF_ONE, BF_ZERO);
      break;
    }
    default: break;  // 4: no picture
  }
  MorfDrawMeshes();
  MenuGhostFunction = MorfGhost;
  Restore();
}

void MorfDrawMeshes() {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr) return;
  MorfViewSetup();
  // The auto mesh is brought up to date only when it will be seen, and before the loop draws it.
  if (r->CurrentMesh == MorfAuto || r->ShowMesh[MorfAuto]) MorfUpdateAutoMesh();
  subpixel(1);
  linesmooth(1);
  // Smoothed lines carry their coverage in alpha, so they need this blend; it is set back to plain
  // replacement below.
  blendfunction(BF_SA, BF_MSA);
  // The copy buffer (mesh 5) is never current and has no show item.
  for (int32_t m = 0; m < MorfCopy; ++m) {
    MeshMesh* mesh = r->Meshes[m];
    if (mesh == nullptr) continue;
    pushmatrix();
    MorfLoadMeshTransform(m);
    if (m == r->CurrentMesh) {
      const bool group = r->GroupSelect[m] != 0;
      // With a group selected the splines are drawn without the picked flag and the tangents are
      // left out, so the vertices alone show the selection.
      MeshDrawAllSplines(mesh, group ? MESH_DRAW_ALL : MESH_DRAW_ALL | MESH_DRAW_PICKED);
      float hx = 0, hy = 0;
      MorfPointSize(m, &hx, &hy);
      MeshSetPointDimension(mesh, hx, hy);
      if (m != MorfAuto) {
        if (!group) MeshDrawAllTangents(mesh, MESH_DRAW_PICKED | MESH_DRAW_TANGENT_LINE);
        MeshDrawAllVertices(mesh, MESH_DRAW_ALL | MESH_DRAW_PICKED);
      }
      // Marker points are in the current mesh's coordinates, so they must be drawn while its
      // matrix is loaded.
      for (const MorfMarker& marker : MorfMarkers) {
        if (!marker.Active) continue;
        cpack(marker.Colour);
        const float point[2] = {marker.X, marker.Y};
        MorfDrawMark(m, point, 1);
      }
      MorfDrawAxisWidget();
      drawmode(NORMALDRAW);
    } else if (r->ShowMesh[m]) {
      MeshDrawAllSplines(mesh, MESH_DRAW_ALL);
    }
    popmatrix();
  }
  // The move centre is kept in image coordinates, so it is drawn after the last mesh matrix has
  // been popped.
  MorfDrawMoveCentre();
  blendfunction(BF_ONE, BF_ZERO);
  linesmooth(0);
  subpixel(0);
  // The selected vertex can have a new image position after a frame or channel change. The fields
  // take it here without being redrawn.
  MorfRefreshPosition(0);
}

// Copies the point and switches the marker on; it appears at the next mesh drawing. A slot outside
// the array is ignored.
void MorfSetMarker(int32_t slot, uint32_t colour, const float point[2]) {
  if (slot < 0 || slot >= int32_t(std::size(MorfMarkers))) return;
  MorfMarkers[slot] = {1, colour, point[0], point[1]};
}

void MorfDrawRadius() {
  // The clear comes before the test, so calling this with the radius switched off erases the old
  // circle.
  MorfClearOverlay();
  const MorfRecord* r = MorfCurrent;
  if (r == nullptr || !r->PropRadiusOn) return;
  drawmode(PUPDRAW);
  color(1);
  linewidth(1);
  setlinestyle(2);
  circ(r->PropCentre[0], r->PropCentre[1], r->PropRadius);
  setlinestyle(0);
  drawmode(NORMALDRAW);
}

void MorfGhost(int32_t) { CursorChange(1); }
