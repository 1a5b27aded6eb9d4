// Action's pictures: the interactive drawing of the current state's scene in the viewer, the
// final render of one frame (anti-aliasing, motion blur, fields, tiles) into a frame buffer,
// and what the viewer shows in each show mode. The scene itself is drawn by the 3D editor and
// the node kinds; this unit sets the camera, the graphics state and the node flags, draws the
// background, drives the accumulation and reads the picture back. Main thread only.
#pragma once

#include <cstdint>

struct ChCameraStruct;
struct CoDatabase;
struct CoNode;

// The entry points the pictures call: the frame update of the layers (ActionLayersLoadFrame,
// the back, then the layers the visible nodes use; tests put an observer in its place), and
// the editor entry points, which the editor installs when the module is set up. Each one
// left null is skipped.
void ActionLayersLoadFrame(int32_t frame, int32_t all);
struct ActionFrameServices {
  void (*layersLoadFrame)(int32_t frame, int32_t all) = ActionLayersLoadFrame;
  void (*channelEditorUpdate)() = nullptr;  // redraw the channel-editor item
  void (*idle)() = nullptr;
  void (*ghost)(int32_t cursor) = nullptr;
  void (*keyboardInput)(int16_t key) = nullptr;
  void (*keyboardEvent)(int16_t device) = nullptr;
};
extern ActionFrameServices ActionServices;

// Node flags the module sets on every node before drawing.
constexpr int32_t ActionNodeTextured = 0x80;
constexpr int32_t ActionNodeMatte = 0x200;

// 0 after an interactive draw, 2 after a final render; the result is written to the viewer
// with dithering off unless it is 2.
extern int32_t ActionResultKind;

// ---- anti-aliasing and motion blur ----
// 1, 2, 4, 6, 8, 12 or 16 for AntiAliasingLevel 0 to 6; any other level counts as 0.
int32_t ActionAntiAliasSampleCount();
// The jitter of sample i in pixels, (position - 0.5) x softness; level 0 gives none. An index
// not below the count is reported on standard output and leaves dx and dy alone.
void ActionAntiAliasSampleOffset(int32_t i, float* dx, float* dy);
// The motion-blur sub-frames of a frame: the number (the samples setting, at least 1) and the
// k-th time for k = 1 .. count, t - shutter + k x shutter / count, raised to 0 when negative.
int32_t ActionMotionSubFrames();
float ActionMotionSubFrame(float t, int32_t k);
// Every surface's motion matrix cleared, or set to carry it from its axis at t to s.
void ActionMotionClear();
void ActionMotionSet(float t, float s);

// ---- time and validity ----
// Result invalid and the editor at time; with update every channel evaluated there and the
// attribute panels reloaded.
void ActionSetTime(float time, int32_t update);

// ---- drawing ----
// viewer non-zero: for the module's viewer; zero: for the screen's frame-buffer area.
void ActionRenderStateSet(int32_t viewer);
void ActionRenderStateRestore();
void ActionCameraSetup(int32_t viewer);
void ActionBackgroundDraw(int32_t viewer, int32_t tile);
void ActionSceneDraw(int32_t final, int32_t quality, int32_t field);
void ActionSafeFramesDraw();
void ActionInteractiveDraw();
// Interactive draw read back into buffer at 24 bits (with tiles only the first quarter).
void ActionGrabInteractive(uint8_t* buffer);
void ActionRedraw();

// ---- tiles ----
// The viewport of a tile on the screen's frame-buffer area; 0 for tile 1, which leaves the
// viewport as it is.
int32_t ActionTileBounds(int32_t tile, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top);
void ActionTileViewport(int32_t tile);
void ActionCameraTile(ChCameraStruct* camera, int32_t tile);

// ---- final rendering: 1 done, 0 stopped by a user interrupt (only with check set) ----
int32_t ActionRenderHardware(int32_t tile, uint8_t* buffer, int32_t quality, int32_t field, int32_t check);
int32_t ActionRenderSoftware(uint8_t* buffer, int32_t quality, int32_t field, int32_t check);
// field -1 the frame, else 0 or 1.
int32_t ActionRenderFrame(uint8_t* buffer, int32_t quality, int32_t field, int32_t check);
// Both fields interlaced into buffer; the time is left half a frame on.
int32_t ActionRenderFields(uint8_t* buffer, int32_t check);
// The current frame into the result buffer; quality 0 full, any other value the line test
// (no anti-aliasing, motion blur or fields).
int32_t ActionRenderResult(int32_t quality, int32_t check);

// ---- the viewer ----
void ActionViewerContents();
void ActionViewerDisplay();
