// The colour picker: nine sliders showing the edited colour in RGB, YUV and HLS, a pick
// from the screen and a palette painted with the paint module's brush.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgproc/colorspace.h"
#include "platform/irisgl/gl.h"
#include "base/eval.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/numeric.h"
#include "shell/pointer.h"

// The edited colour, red in the low byte, then green and blue. After a pick or an RGB change the
// sliders are derived from it; after a YUV or HLS change it is derived from them.
uint32_t ColorPickerColor = 0;
// The caller's colour under edit. Null means that no edit is open, and ColorPickerEnd,
// ColorPickerUpdate and ColorPickerAbort then return at once.
uint32_t* ColorPickerAddress = nullptr;
int32_t* ColorPickerStatus = nullptr;
// Optional. Called with 0 when an edit opens, 1 when it ends and 2 on an update; an abort does not
// call it.
void (*ColorPickerCheckFunction)(int32_t) = nullptr;
int32_t ColorPickerActive = 0;
int32_t ColorPickerMode = 0;
NumericRecord ColorPickerRNumeric = {{0}, {0}, {255}, 1}, ColorPickerGNumeric = {{0}, {0}, {255}, 1},
              ColorPickerBNumeric = {{0}, {0}, {255}, 1}, ColorPickerYNumeric = {{0}, {0}, {255}, 1},
              ColorPickerUNumeric = {{0}, {0}, {255}, 1}, ColorPickerVNumeric = {{0}, {0}, {255}, 1},
              ColorPickerHNumeric = {{0}, {0}, {255}, 1}, ColorPickerLNumeric = {{0}, {0}, {255}, 1},
              ColorPickerSNumeric = {{0}, {0}, {255}, 1};
// Points into PaletteStore and is null until the palette is first drawn, which the painting,
// wiping and reading functions test before they use the rectangle below.
uint8_t* ColorPickerPaletteData = nullptr;
int16_t ColorPickerPaletteLeft = 0, ColorPickerPaletteRight = 0, ColorPickerPaletteBottom = 0,
        ColorPickerPaletteTop = 0;
int32_t ColorPickerInitFlag = 0;
uint32_t ColorProbe = 0xFFFFFF;

namespace {

int32_t PickerDummy = 0;
std::vector<uint8_t> PaletteStore;
std::vector<uint8_t> BrushStore;

// The order is relied on: three records to a colour model, in the argument order of the conversion
// functions, so that index / 3 gives the model and index % 3 the component.
NumericRecord* const Records[9] = {&ColorPickerRNumeric, &ColorPickerGNumeric, &ColorPickerBNumeric,
                                   &ColorPickerYNumeric, &ColorPickerUNumeric, &ColorPickerVNumeric,
                                   &ColorPickerHNumeric, &ColorPickerLNumeric, &ColorPickerSNumeric};

// Red goes in the low byte: pack(255, 128, 0) is 0x0080FF. Each component is masked, not clamped,
// so 256 would become 0.
uint32_t pack(int r, int g, int b) {
  return uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16;
}

void redrawAll() {
  for (NumericRecord* r : Records) MenuUpdate(r, 1);
  MenuUpdate(&ColorPickerColor, 1);
}

// Sets all nine sliders from ColorPickerColor, overwriting whatever they held. The YUV and HLS
// callbacks therefore avoid it and keep the values the user has just set.
void splitColour() {
  const int r = ColorPickerColor & 255, g = ColorPickerColor >> 8 & 255, b = ColorPickerColor >> 16 & 255;
  ColorPickerRNumeric.Value = r;
  ColorPickerGNumeric.Value = g;
  ColorPickerBNumeric.Value = b;
  int y, u, v, h, l, s;
  RgbToYuv(r, g, b, &y, &u, &v);
  RgbToHls(r, g, b, &h, &l, &s);
  ColorPickerYNumeric.Value = y;
  ColorPickerUNumeric.Value = u;
  ColorPickerVNumeric.Value = v;
  ColorPickerHNumeric.Value = h;
  ColorPickerLNumeric.Value = l;
  ColorPickerSNumeric.Value = s;
}

// The slider of `record` drawn as 256 bands over the canvas and its handle.
void displaySlider(const NumericRecord* record) {
  const int16_t left = ButtonCanvasLeft, right = ButtonCanvasRight, bottom = ButtonCanvasBottom,
                top = ButtonCanvasTop;
  // The canvas edges are inclusive pixels, hence the + 1 here and on the right edge of the bands.
  const float h = float(top - bottom + 1);
  bgnqstrip();
  for (int i = 0; i < 256; i++) {
    cpack(ColorPickerBandColor(record, i));
    // Band 0 lies on the bottom edge and band 255 at bottom + h, just past the top row, so the
    // strip fills the whole canvas.
    const float y = bottom + i * h / 255.0f;
    const float a[2] = {float(left), y}, b[2] = {float(right + 1), y};
    v2f(a);
    v2f(b);
  }
  endqstrip();
  const int32_t range = record->Max - record->Min;
  // The handle is 8 pixels high, so its lower edge may rise only to top - 7. With bottom 100, top
  // 227 and a full value of 255, y is 100 + 120 = 220 and the handle covers 220 to 227. An empty
  // range puts it at the bottom instead of dividing by zero.
  const int16_t y = int16_t(bottom + (range ? double(record->Value) / range : 0) * (top - bottom - 7));
  // A negative MenuSliderButton means there is no button to draw the handle with; the bands then
  // stand alone.
  if (MenuSliderButton >= 0)
    MenuDrawItem(uint8_t(MenuSliderButton), 0, left, y, int16_t(right - left + 1), 8, "", 0, 0,
                 0, 0);
}

}  // namespace

// The colour that the edit would have if this slider stood at `band`: the other two components of
// its model keep their current values. The record is recognised by its address, and one that is
// not among the nine gives 0, black.
uint32_t ColorPickerBandColor(const NumericRecord* record, int band) {
  int c[3];
  int which = 0;
  while (which < 9 && Records[which] != record) which++;
  if (which == 9) return 0;
  // The U slider, for instance, has index 4: model 1, component 1, so c becomes Y, band, V and
  // goes through YuvToRgb.
  const int model = which / 3;
  for (int k = 0; k < 3; k++) c[k] = Records[model * 3 + k]->Value;
  c[which % 3] = band;
  // For model 0 the components are already red, green and blue and pass through unconverted.
  int r = c[0], g = c[1], b = c[2];
  if (model == 1) YuvToRgb(c[0], c[1], c[2], &r, &g, &b);
  else if (model == 2) HlsToRgb(c[0], c[1], c[2], &r, &g, &b);
  return pack(r, g, b);
}

// The plain and the Slider entry of a component share one record, so both show the same value. A
// Slider entry also names the NC function of its own colour model, which must match the record's
// group in Records, or the move would be overwritten from another model.
MenuFunctionRecord ColorPickerMenuFunctions[] = {
    {"ColorPickerColor", MENU_INT, 0x212, &ColorPickerColor, ColorPickerColorWipe, nullptr, 0,
     MenuDrawColor, MenuPickRect, nullptr},
    {"ColorPickerMode", MENU_INT, 0x213, &ColorPickerMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColorPickerPickColor", MENU_INT, 0x2, &PickerDummy, ColorPickerPickColor, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColorPickerPalette", MENU_INT, 0x2, &PickerDummy, ColorPickerPalette, nullptr, 0,
     DisplayColorPickerPalette, MenuPickRect, nullptr},
    {"ColorPickerActive", MENU_TOGGLE, 0, &ColorPickerActive, nullptr, nullptr, 0, nullptr,
     nullptr, nullptr},
    {"ColorPickerR", MENU_INT, 0x22, &ColorPickerRNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColorPickerG", MENU_INT, 0x22, &ColorPickerGNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColorPickerB", MENU_INT, 0x22, &ColorPickerBNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColorPickerSliderR", MENU_INT, 0x206, &ColorPickerRNumeric, ColorPicker_NC_RGB, nullptr, 0,
     ColorPickerDisplayR, MenuPickRect, nullptr},
    {"ColorPickerSliderG", MENU_INT, 0x206, &ColorPickerGNumeric, ColorPicker_NC_RGB, nullptr, 0,
     ColorPickerDisplayG, MenuPickRect, nullptr},
    {"ColorPickerSliderB", MENU_INT, 0x206, &ColorPickerBNumeric, ColorPicker_NC_RGB, nullptr, 0,
     ColorPickerDisplayB, MenuPickRect, nullptr},
    {"ColorPickerY", MENU_INT, 0x22, &ColorPickerYNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColorPickerU", MENU_INT, 0x22, &ColorPickerUNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColorPickerV", MENU_INT, 0x22, &ColorPickerVNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColorPickerSliderY", MENU_INT, 0x206, &ColorPickerYNumeric, ColorPicker_NC_YUV, nullptr, 0,
     ColorPickerDisplayY, MenuPickRect, nullptr},
    {"ColorPickerSliderU", MENU_INT, 0x206, &ColorPickerUNumeric, ColorPicker_NC_YUV, nullptr, 0,
     ColorPickerDisplayU, MenuPickRect, nullptr},
    {"ColorPickerSliderV", MENU_INT, 0x206, &ColorPickerVNumeric, ColorPicker_NC_YUV, nullptr, 0,
     ColorPickerDisplayV, MenuPickRect, nullptr},
    {"ColorPickerH", MENU_INT, 0x22, &ColorPickerHNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColorPickerL", MENU_INT, 0x22, &ColorPickerLNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColorPickerS", MENU_INT, 0x22, &ColorPickerSNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColorPickerSliderH", MENU_INT, 0x206, &ColorPickerHNumeric, ColorPicker_NC_HLS, nullptr, 0,
     ColorPickerDisplayH, MenuPickRect, nullptr},
    {"ColorPickerSliderL", MENU_INT, 0x206, &ColorPickerLNumeric, ColorPicker_NC_HLS, nullptr, 0,
     ColorPickerDisplayL, MenuPickRect, nullptr},
    {"ColorPickerSliderS", MENU_INT, 0x206, &ColorPickerSNumeric, ColorPicker_NC_HLS, nullptr, 0,
     ColorPickerDisplayS, MenuPickRect, nullptr},
    {"ColorProbe", MENU_COLOR, 0x206, &ColorProbe, ColorCursor, nullptr, 0, MenuDrawColor,
     MenuPickRect, nullptr},
    MENU_TABLE_END,
};

// Opens an edit of *colour. A null colour changes nothing, not even an edit already open; status
// and notify may be null. The colour must outlive the edit, because the pointer is kept and
// written through later.
void ColorPickerInit(uint32_t* colour, int32_t* status, void (*notify)(int32_t)) {
  if (!colour) return;
  NumericEnd();
  ColorPickerAddress = colour;
  ColorPickerStatus = status;
  ColorPickerCheckFunction = notify;
  // Runs before *colour is read below, so a value the callback stores there is the one that gets
  // edited.
  if (notify) notify(0);
  if (status) *status = 1;
  ColorPickerActive = 1;
  ColorPickerColor = *colour;
  splitColour();
}

// Stores the result and closes the edit. A second call finds the address null and does nothing.
void ColorPickerEnd() {
  if (!ColorPickerAddress) return;
  *ColorPickerAddress = ColorPickerColor;
  if (ColorPickerStatus) *ColorPickerStatus = 0;
  if (ColorPickerCheckFunction) ColorPickerCheckFunction(1);
  // Cleared only after the callback, which can thus still see which colour was being edited.
  ColorPickerAddress = nullptr;
  ColorPickerCheckFunction = nullptr;
  ColorPickerActive = 0;
  MenuReDraw = 1;
}

// Stores the colour as it stands but leaves the address and callback set, so further updates, an
// end or an abort can follow.
void ColorPickerUpdate() {
  if (!ColorPickerAddress) return;
  *ColorPickerAddress = ColorPickerColor;
  if (ColorPickerStatus) *ColorPickerStatus = 0;
  if (ColorPickerCheckFunction) ColorPickerCheckFunction(2);
  MenuUpdate(ColorPickerAddress, 1);
}

// Closes the edit without storing the colour or telling the callback. What an earlier
// ColorPickerUpdate stored stays in the caller's variable.
void ColorPickerAbort() {
  if (!ColorPickerAddress) return;
  if (ColorPickerStatus) *ColorPickerStatus = 0;
  ColorPickerActive = 0;
  ColorPickerAddress = nullptr;
}

// RGB is the form ColorPickerColor is kept in, so packing and splitting it again brings the other
// six sliders into line.
void ColorPicker_NC_RGB() {
  ColorPickerColor = pack(ColorPickerRNumeric.Value, ColorPickerGNumeric.Value, ColorPickerBNumeric.Value);
  splitColour();
  redrawAll();
}

// Converts straight from YUV to both other models and leaves Y, U and V alone. Going through
// splitColour would derive them again from whole-number RGB, and the slider being moved could
// jump.
void ColorPicker_NC_YUV() {
  int r, g, b, h, l, s;
  YuvToRgb(ColorPickerYNumeric.Value, ColorPickerUNumeric.Value, ColorPickerVNumeric.Value, &r, &g, &b);
  YuvToHls(ColorPickerYNumeric.Value, ColorPickerUNumeric.Value, ColorPickerVNumeric.Value, &h, &l, &s);
  ColorPickerColor = pack(r, g, b);
  ColorPickerRNumeric.Value = r;
  ColorPickerGNumeric.Value = g;
  ColorPickerBNumeric.Value = b;
  ColorPickerHNumeric.Value = h;
  ColorPickerLNumeric.Value = l;
  ColorPickerSNumeric.Value = s;
  redrawAll();
}

// Leaves H, L and S as set, for the same reason as in the YUV case. It matters most for greys: at
// saturation 0 the RGB no longer holds a hue, so H could not be recovered from it.
void ColorPicker_NC_HLS() {
  int r, g, b, y, u, v;
  HlsToRgb(ColorPickerHNumeric.Value, ColorPickerLNumeric.Value, ColorPickerSNumeric.Value, &r, &g, &b);
  HlsToYuv(ColorPickerHNumeric.Value, ColorPickerLNumeric.Value, ColorPickerSNumeric.Value, &y, &u, &v);
  ColorPickerColor = pack(r, g, b);
  ColorPickerRNumeric.Value = r;
  ColorPickerGNumeric.Value = g;
  ColorPickerBNumeric.Value = b;
  ColorPickerYNumeric.Value = y;
  ColorPickerUNumeric.Value = u;
  ColorPickerVNumeric.Value = v;
  redrawAll();
}

// To be called after ColorPickerColor has been set directly; the sliders do not follow it by
// themselves.
void ColorPickerPick() {
  splitColour();
  redrawAll();
}

// Follows the pointer for as long as EntryInput.read() is nonzero, taking the pixel under it on
// each pass, so the sliders change during the drag and the last pixel read remains.
void ColorPickerPickColor() {
  CursorChange(10);
  PointerWaitOn();
  while (EntryInput.read()) {
    uint8_t pixel[4] = {0, 0, 0, 0};
    // Reads what is on display, not the buffer being drawn. The read source and the pixel size are
    // global to the graphics library, so both are put back on every pass.
    readsource(SRC_FRONT);
    pixmode(PM_SIZE, 24);
    lrectread(PointerX, PointerY, PointerX, PointerY, reinterpret_cast<uint32_t*>(pixel));
    pixmode(PM_SIZE, 32);
    readsource(SRC_AUTO);
    // 24-bit pixel memory holds blue, green, red.
    uint32_t colour = pack(pixel[2], pixel[1], pixel[0]);
    // With the left control key held the complement is taken: 0x0080FF becomes 0xFF7F00.
    if (getbutton(LEFTCTRLKEY)) colour ^= 0xFFFFFF;
    ColorPickerColor = colour;
    ColorPickerPick();
    EntryInput.nap(1);
  }
  CursorChange(1);
}

// Notes where the palette lies, for the functions that paint, wipe and read it, and puts the
// stored pixels back on the screen. It has to run before any of them has an effect.
void DisplayColorPickerPalette() {
  ColorPickerPaletteLeft = ButtonCanvasLeft;
  ColorPickerPaletteRight = ButtonCanvasRight;
  ColorPickerPaletteBottom = ButtonCanvasBottom;
  ColorPickerPaletteTop = ButtonCanvasTop;
  // Both edges are inclusive. A width of 10 gives (3 * 11 + 3) / 4 * 4 = 36 bytes a row below,
  // enough for the 32 that a padded row takes.
  const int w = ColorPickerPaletteRight - ColorPickerPaletteLeft + 1;
  const int h = ColorPickerPaletteTop - ColorPickerPaletteBottom + 1;
  if (w <= 0 || h <= 0) return;
  // Rows of 24-bit pixels are padded to 4 bytes.
  const size_t needed = size_t((3 * (w + 1) + 3) / 4 * 4) * size_t(h);
  // Only the first draw fills the palette with white; later ones reuse the store, so paint
  // survives a redraw.
  if (!ColorPickerInitFlag) {
    PaletteStore.assign(needed, 255);
    BrushStore.assign(2700, 0);
    ColorPickerInitFlag = 1;
  } else if (needed > PaletteStore.size()) {
    // The item is drawn larger than the store was made for (resized, or another palette
    // item): grow it, keeping what was painted, so every write and read below fits.
    PaletteStore.resize(needed, 255);
  }
  // Taken again on every draw, since growing the vector may move its storage.
  ColorPickerPaletteData = PaletteStore.data();
  pixmode(PM_SIZE, 24);
  lrectwrite(ColorPickerPaletteLeft, ColorPickerPaletteBottom, ColorPickerPaletteRight,
             ColorPickerPaletteTop, reinterpret_cast<const uint32_t*>(ColorPickerPaletteData));
  pixmode(PM_SIZE, 32);
  cpack(0);
  recti(ColorPickerPaletteLeft, ColorPickerPaletteBottom, ColorPickerPaletteRight, ColorPickerPaletteTop);
}

namespace {
// Copies the palette from the screen into the store. Without it, paint would exist only on the
// screen and the next display would write the old pixels over it.
void readPalette() {
  if (!ColorPickerPaletteData) return;
  pixmode(PM_SIZE, 24);
  lrectread(ColorPickerPaletteLeft, ColorPickerPaletteBottom, ColorPickerPaletteRight,
            ColorPickerPaletteTop, reinterpret_cast<uint32_t*>(ColorPickerPaletteData));
  pixmode(PM_SIZE, 32);
}
}  // namespace

namespace {
// The palette keeps no coverage of its own: its alpha is cleared before and after painting,
// so that the blend of each dab starts from an empty destination alpha.
void clearPaletteAlpha() {
  // The write mask admits only the alpha byte, so the fill with 0 leaves the colours standing. It
  // must be opened again, or later drawing would lose its colour.
  wmpack(0xFF000000u);
  cpack(0);
  rectfi(ColorPickerPaletteLeft, ColorPickerPaletteBottom, ColorPickerPaletteRight, ColorPickerPaletteTop);
  wmpack(0xFFFFFFFFu);
}
}  // namespace

// Paints on the palette with the paint module's brush in the edited colour, until PointerFlow()
// returns zero, then saves the result.
void ColorPickerPalette() {
  if (!ColorPickerPaletteData) return;
  // Keeps dabs near the edge from spilling over the rest of the menu. Both ways out below call
  // GraphicsScreenMask afterwards.
  scrmask(ColorPickerPaletteLeft, ColorPickerPaletteRight, ColorPickerPaletteBottom, ColorPickerPaletteTop);
  // Without entry input nothing is painted; the sliders are just brought into line with
  // ColorPickerColor.
  if (!EntryInput.read()) {
    ColorPickerPick();
    GraphicsScreenMask();
    return;
  }
  const ShellNeighbourHooks& n = ShellNeighbours;
  CursorOff();
  // Strokes go to the visible buffer, so they show without a buffer swap.
  frontbuffer(TRUE);
  // Dabs are laid over the palette by their coverage.
  blendfunction(BF_SA, BF_MSA);
  clearPaletteAlpha();
  // The brush size belongs to the paint module, so it is read first and put back after the
  // strokes. Each hook may be unset and is tested on its own.
  int16_t size = 0;
  if (n.colorPickerGetSize) n.colorPickerGetSize(&size);
  if (n.colorPickerSetSize) n.colorPickerSetSize(30);
  while (PointerFlow()) {
    // A random whole number from 0 to 69 varies the dabs. Dividing by RAND_MAX + 1.0 keeps the
    // fraction below 1, and the floating-point sum cannot overflow; a fraction of 0.5 gives 35.
    if (n.colorPickerSetPressure) n.colorPickerSetPressure(int16_t(70 * (rand() / (RAND_MAX + 1.0))));
    if (n.DrawBrush) n.DrawBrush(ColorPickerColor, 0);
  }
  if (n.colorPickerSetSize) n.colorPickerSetSize(size);
  // One and zero make new pixels replace old ones, which ends the blending for whatever is drawn
  // next.
  blendfunction(BF_ONE, BF_ZERO);
  clearPaletteAlpha();
  frontbuffer(FALSE);
  readPalette();
  GraphicsScreenMask();
  CursorOn();
}

// Fills the whole palette with the edited colour and saves it, so the wipe outlasts a redraw. The
// edited colour itself does not change.
void ColorPickerColorWipe() {
  if (!ColorPickerPaletteData) return;
  cpack(ColorPickerColor);
  rectfi(ColorPickerPaletteLeft, ColorPickerPaletteBottom, ColorPickerPaletteRight, ColorPickerPaletteTop);
  readPalette();
}

void ColorCursor() { CursorChange(1); }

// The menu table takes functions without arguments, so each slider needs a wrapper of its own that
// supplies its record.
void ColorPickerDisplayR() { displaySlider(&ColorPickerRNumeric); }
void ColorPickerDisplayG() { displaySlider(&ColorPickerGNumeric); }
void ColorPickerDisplayB() { displaySlider(&ColorPickerBNumeric); }
void ColorPickerDisplayY() { displaySlider(&ColorPickerYNumeric); }
void ColorPickerDisplayU() { displaySlider(&ColorPickerUNumeric); }
void ColorPickerDisplayV() { displaySlider(&ColorPickerVNumeric); }
void ColorPickerDisplayH() { displaySlider(&ColorPickerHNumeric); }
void ColorPickerDisplayL() { displaySlider(&ColorPickerLNumeric); }
void ColorPickerDisplayS() { displaySlider(&ColorPickerSNumeric); }
