// The text module: configuration, state and defaults, start-up, entry and exit, the viewer's
// hooks, the layer and attribute rows, and the module's menu table.
#include "text/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "base/tools.h"
#include "desktop/desktop.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "text/doc/txEdit.h"
#include "text/doc/txInput.h"
#include "text/font.h"
#include "text/gfont/gfont.h"
#include "zevezazave/frameGeometry.h"

char TextDirectory[TextBufferSize] = "";
char TextFileName[TextBufferSize] = "";
char TextExtension[TextBufferSize] = "ttg";
char TextExtensionAscii[TextBufferSize] = "txt";
char FontDefaultNameText[TextBufferSize] = "Times-Roman";
char textFontName[TextBufferSize] = "";

TxGen* textGen = nullptr;
ChannelEditorStruct* textChannelEditor = nullptr;
Viewer* textViewer = nullptr;
uint8_t* textBackFrame = nullptr;
uint8_t* textResultFrame = nullptr;

namespace {
constexpr NumericRecord IntField(int32_t value, int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = value, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}
constexpr int32_t Largest = 2147483647;
}  // namespace

// The widths follow the frame size when the defaults are applied.
NumericRecord textFontSize = IntField(50, 1, 2000), textItalic = IntField(0, -60, 60),
              textKerning = IntField(0, -1000, 1000), textLeftIndent = IntField(0, 0, 1000),
              textLeftMargin = IntField(0, 0, 1000), textRightMargin = IntField(0, 1, Largest),
              textLeading = IntField(0, 0, Largest), textSeparation = IntField(0, 0, Largest),
              textDocWidth = IntField(0, 1, Largest), textFillOpacity = IntField(100, 0, 100),
              textOutOpacity = IntField(100, 0, 100), textDropOpacity = IntField(50, 0, 100),
              textGridSize = IntField(50, 2, 1000), textAALevel = IntField(1, 1, 4),
              textFrame = IntField(1, 1, Largest), textFrames = IntField(100, 1, Largest);

int32_t textUpdateMode = 1, textPlayLock = 1, textAutoKey = 1, textFieldMode = 0, textSafeAction = 0,
        textSafeTitle = 0, textGridSnap = 0, textGridOn = 0, textGridRealSize = 1, textLoadMultipleSetup = 0,
        textShowResult = 0, textShowKeyboard = 0, textStyle = TxStyleFill, textUnderline = 0, textOutline = 0,
        textFill = 1, textDropShadow = 0, textJustification = 1, textDocCentre = 0, textParaCentre = 1,
        textDocFrameCentre = 0, textLayering = 0, textCutCopy = 3, TextSubMenuMode = 2, textFirstEntry = 1,
        textInitDone = 0, textQuickDraw = 0, textResultShown = 0;
uint32_t textFillColour = 0xFFFFFF, textOutColour = 0, textDropColour = 0xFFFFFF;

LibraryDescriptor TextFontLibraryLoad = {{textFontName, TextBufferSize, 0, TextLoadFont}, FontDirectory,
                                         FontExtension};

// ---- configuration ----

namespace {
void TextPagePath() {
  if (EvalChar[1]) ConfigCopyArgument(TextDirectory, sizeof TextDirectory, EvalChar[1], "Text", "directory");
}
void FontDefaultText() {
  if (EvalChar[1])
    ConfigCopyArgument(FontDefaultNameText, sizeof FontDefaultNameText, EvalChar[1], "TextDefaultFont", "font name");
}
}  // namespace

const ConfigCommand TextConfigCommands[] = {
    {"Text", 2, 0, TextPagePath}, {"TextDefaultFont", 2, 0, FontDefaultText}, {nullptr, 0, 0, nullptr}};
int TextConfig(const char* line) { return ConfigParseCommands(line, TextConfigCommands); }

// ---- colours and the default font ----

uint32_t TextPackColour(uint32_t colour, int32_t opacity) {
  const int32_t alpha = (std::clamp(opacity, 0, 100) * 255) / 100;
  return colour | (uint32_t(alpha & 0xFF) << 24);
}

void TextUnpackColour(uint32_t word, uint32_t* colour, int32_t* opacity) {
  if (colour) *colour = word & 0xFFFFFF;
  if (opacity) *opacity = int32_t(float(word >> 24) / 255.0f * 100.0f + 0.5f);
}

void TextDefaultFontUpdate() {
  TxgSetDefaultFont(textFontName, float(textFontSize.Value), float(textItalic.Value), textStyle,
                    TextPackColour(textFillColour, textFillOpacity.Value),
                    TextPackColour(textOutColour, textOutOpacity.Value),
                    TextPackColour(textDropColour, textDropOpacity.Value));
}

namespace {
TxDoc* layer() { return textGen ? textGen->cur : nullptr; }
}  // namespace

// ---- start-up and defaults ----

// The viewer's window spans the screen's width, so that its clear takes the panels beside
// the picture with it: a redraw of the page shows the menus again over it (the viewer first,
// then the channel editor's row), and swaps.
void TextGenDisplay(void*) { TextRedraw(); }

namespace {
// The stack's pointer: each poll of a gesture first lets a replayed script move on (nothing
// waits when the pen is live).
void TextPointer(int16_t* x, int16_t* y, int16_t* pressure) {
  PointerIdle();
  PointerGet(x, y, pressure);
}
}  // namespace

void TextInit() {
  MessageDisplay(TextMessageStart);
  textViewer = ViewingOpen();
  ViewingSetDisplayFunction(TextViewerDisplay);
  ViewingSetPCFunction(nullptr);
  ViewingSetGhostFunction(TextChannelCursor);
  textGen = TxgMake(ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY, ViewingFrameBufferYY);
  TxgSetPointerFunction(TextPointer);
  if (textGen) {
    textGen->display = TextGenDisplay;
    textGen->displayArgument = nullptr;
    textGen->decoration |= TxgDecorationAxis | TxgDecorationAxisDrag;
  }
  TxgSetTextAddingMode(1);
  TextChannelEditorInit();
  if (textGen) textGen->options |= TxgOptionKeyAxisDrag;
  TextApplyDefaults();
  TxgSetChannelEditor(textChannelEditor);
  TxgSetPickCallBack(TextPickDocument);
  textInitDone = 1;
}

// The module's objects live as long as the program.
void TextUnInit() {}

void TextApplyDefaults() {
  const int32_t w = FrameWidth;
  textFontSize.Value = 50, textItalic.Value = 0, textKerning.Value = 0;
  textLeftIndent.Value = 0, textLeftMargin.Value = 0, textRightMargin.Value = w;
  textLeading.Value = 0, textSeparation.Value = 0, textDocWidth.Value = w;
  textFillOpacity.Value = 100, textOutOpacity.Value = 100, textDropOpacity.Value = 50;
  textGridSize.Value = 50, textAALevel.Value = 1;
  textUpdateMode = 1, textPlayLock = 1, textAutoKey = 1, textFieldMode = 0;
  textSafeAction = textSafeTitle = 0, textGridSnap = 0, textGridOn = 0, textGridRealSize = 1;
  textLoadMultipleSetup = 0;
  textStyle = TxStyleFill, textUnderline = 0, textOutline = 0, textFill = 1, textDropShadow = 0;
  textFillColour = 0xFFFFFF, textOutColour = 0, textDropColour = 0xFFFFFF;
  textJustification = 1, textDocCentre = 0, textParaCentre = 1, textDocFrameCentre = 0;
  textLayering = 0, textCutCopy = 3;

  TxgSetDefaultDocWidth(float(w));
  TxgSetDefaultDocHeight(50);
  TxgSetDefaultRightMargin(float(w));
  TxgSetDefaultLeftIndent(0);
  TxgSetDefaultLeftMargin(0);
  TxgSetDefaultCentering(1);
  TxgSetDefaultLeading(0);
  TxgSetDefaultJustification(textJustification);
  TxgSetDefaultSeparation(0);
  TxgSetTextAddingMode(1);
  TxgSetGridSnapMode(textGridSnap);
  TxgSetGridSize(50);

  std::snprintf(textFontName, sizeof textFontName, "%s", FontDefaultNameText);
  FontLoadSilent(textFontName);
  TxgSetDefaultKern(0);
  TextDefaultFontUpdate();
  if (textInitDone) TextResetChannels();
}

// ---- entry and exit ----

void TextEnter() {
  if (!ClipSelect(0x21, 2)) ErrorAbort();
  shademodel(FLAT);
  subpixel(TRUE);
  GraphicsMultiSampleOn();
  textResultShown = textShowResult = textQuickDraw = 0;
  textFrame.Value = FrontFrame + 1;
  textFrames.Value = std::max(FrontFrames ? *FrontFrames : 1, 1);
  textFrame.Max = textFrames.Value;
  textBackFrame = FrameA;
  textResultFrame = FrameB;
  ReelReDraw = 1;
  VuSetBuffer(FrameC);
  ViewingSetViewer(textViewer);
  TextLoadBackground(textFrame.Value);
  GraphicsBlankFrameInit();
  CursorChange(1);
  TextPlaceFirstLayer();
}

void TextPlaceFirstLayer() {
  if (!textFirstEntry) return;
  int16_t x = 0, y = 0;
  ViewingImageToWindow(float(FrameWidth) * 0.5f, float(FrameHeight) * 0.5f, &x, &y);
  TxgHandlerPointer(x, y, 50);
  TxgResetCurrentDocPosXY();
  textFirstEntry = 0;
}

namespace {
// The animation page keeps the picture left of its channel editor.
ViewingWindowNarrowing animationPage;
}  // namespace

void TextEnd() {
  animationPage.restore();
  ViewingKeyboardSet(nullptr, nullptr);
  KeyboardClear();
  IdleFunction = nullptr;
  MenuGhostFunction = nullptr;
  shademodel(GOURAUD);
  zbuffer(FALSE);
  zfunction(ZF_LEQUAL);
  GraphicsBlankFrameUnInit();
  GraphicsMultiSampleOff();
}

void TextLoadBackground(int32_t n) {
  const int32_t count = FrontFrames ? *FrontFrames : 0;
  if (count <= 0 || !FrontFramePtr || !textBackFrame) return;
  const int32_t frame = FrontFramePtr[std::clamp(n, 1, count) - 1].No;
  if (frame == CurrentFrontFrame) return;
  ReadFrame(frame, textBackFrame);
  if (!GraphicsRead24 && IP_Buffer) {
    IP_PixSizeChange_Buffer(textBackFrame, IP_Buffer, 24, 32);
    std::memcpy(textBackFrame, IP_Buffer, size_t(FrameBufferSize));
  }
  CurrentFrontFrame = frame;
}

void TextRedraw() {
  readsource(SRC_BACK);
  if (MenuCurrent >= 1) {
    MenuDisplay();
    return;
  }
  ViewingDraw(0);
  TextChannelEditorDraw();
  swapbuffers();
}

// ---- the viewer ----

void TextGhost(int32_t) { CursorChange(1); }

void TextViewerDisplay() {
  // Only the viewer's rectangle is cleared, in the menus' background colour.
  if (ViewingWindowShown()) {
    ViewingGraphicsFrameMask();
    cpack(MenuColors[0].Display);
    clear();
  }
  if (textResultShown || textShowResult) ViewingRectWriteBuffer(textResultFrame, 0, TextFramePixelSize());
  else TextViewerDraw();
  GraphicsScreen();
  MenuGhostFunction = TextGhost;
  ViewingKeyboardSet(TextKeyboard, TextSpecialKey);
}

void TextPictureDisplay() {
  // The page's channel editor stands from 175 right of the screen's centre.
  animationPage.apply(ViewingGetCurrentViewer(), TextSubMenuMode == 1, (GraphicsMaxX + 1) / 2 + 174);
  ViewingDisplay();
}

void TextViewerPick() {
  TextCameraSetup(1);
  int16_t x = 0, y = 0, pressure = 0;
  PointerGet(&x, &y, &pressure);
  TxgHandlerPointer(x, y, pressure);
  TextRedraw();
}

void TextKeyboard(int16_t key) {
  TxgHandleKeyboard(key);
  TextRedraw();
}

void TextSpecialKey(int16_t code) {
  switch (code) {
    case BACKSPACEKEY:
    case LEFTARROWKEY:
    case DOWNARROWKEY:
    case RIGHTARROWKEY:
    case UPARROWKEY:
      TxgHandleArrowKeys(code);
      TextRedraw();
      break;
    default: break;
  }
}

namespace {
// The current outline font by library name; the manager keeps its own copy.
void makeFontCurrent(const char* name) {
  if (!FontNameIsPlain(name)) return;
  GFont* font = GFontFind(name, nullptr);
  if (!font) return;
  GFontSetCur(font);
  GFontFree(font);
}

void setStyleToggles() {
  textDropShadow = (textStyle & TxStyleDropShadow) ? 1 : 0;
  textOutline = (textStyle & TxStyleOutline) ? 1 : 0;
  textUnderline = (textStyle & TxStyleUnderline) ? 1 : 0;
  textFill = (textStyle & TxStyleFill) ? 1 : 0;
}

// textRightMargin holds the right margin measured from the left one. A layer's values come
// back within their rows' limits: the layer's floats can lie past them (a row at its limit,
// 2147483647, is 2^31 as a float; a layer file, an animated channel or a rescaled setup puts
// them there).
void rightMarginFromLayer(TxDoc* doc) {
  textRightMargin.Value =
      NumericIntegerWithin(std::trunc(double(TxdGetCurRightMargin(doc))) - textLeftMargin.Value, textRightMargin);
}
}  // namespace

void TextPickDocument(TxDoc* doc) {
  if (!doc) return;
  char* name = TxdGetCurFontName(doc);
  const char* picked = name ? name : "";
  const bool changed = std::strcmp(picked, textFontName) != 0;
  std::snprintf(textFontName, sizeof textFontName, "%s", picked);
  std::free(name);
  if (changed) makeFontCurrent(textFontName);
  textFontSize.Value = NumericIntegerWithin(TxdGetCurFontSize(doc), textFontSize);
  textItalic.Value = NumericIntegerWithin(TxdGetCurFontItalicAngle(doc), textItalic);
  textKerning.Value = NumericIntegerWithin(TxdGetCurUserKern(doc), textKerning);
  textLeftIndent.Value = NumericIntegerWithin(TxdGetCurLeftIndent(doc), textLeftIndent);
  textLeftMargin.Value = NumericIntegerWithin(TxdGetCurLeftMargin(doc), textLeftMargin);
  textDocWidth.Value = NumericIntegerWithin(TxdGetCurDocWidth(doc), textDocWidth);
  rightMarginFromLayer(doc);
  textSeparation.Value = NumericIntegerWithin(TxdGetCurSeparation(doc), textSeparation);
  textLeading.Value = NumericIntegerWithin(TxdGetCurLeading(doc), textLeading);
  textJustification = TxdGetCurJustification(doc);
  textStyle = TxdGetCurFontStyle(doc);
  TextUnpackColour(TxdGetCurFillColour(doc), &textFillColour, &textFillOpacity.Value);
  TextUnpackColour(TxdGetCurOutColour(doc), &textOutColour, &textOutOpacity.Value);
  TextUnpackColour(TxdGetCurDropColour(doc), &textDropColour, &textDropOpacity.Value);
  TextDefaultFontUpdate();
  setStyleToggles();
  textDocCentre = doc->xfm.offset ? 0 : 1;
  textParaCentre = doc->curPara && doc->curPara->xfm.offset ? 0 : 1;
  MenuDisplay();
  readsource(SRC_BACK);
}

// ---- attribute rows ----

void TextLoadFont(char* file) {
  char* base = StrBaseName(file ? file : "");
  FontLoad(base ? base : "");
  std::free(base);
  std::snprintf(textFontName, sizeof textFontName, "%s", fontLastNameRead ? fontLastNameRead : "");
  TxdFontDef(layer(), textFontName);
  TextDefaultFontUpdate();
  TextRedraw();
}

void TextFontSizeChanged() {
  TxdFontSize(layer(), float(textFontSize.Value));
  TextDefaultFontUpdate();
  TxgSetDefaultDocHeight(float(textFontSize.Value));
  TextRedraw();
}

void TextItalizeChanged() {
  TxdFontItalize(layer(), float(textItalic.Value));
  TextDefaultFontUpdate();
  TextRedraw();
}

void TextKerningChanged() {
  if (TxDoc* doc = layer(); doc && !TxdUserKern(doc, float(textKerning.Value)))
    TxgSetDefaultKern(float(textKerning.Value));
  TextRedraw();
}

void TextRulerChanged() {
  const float right = float(textLeftMargin.Value) + float(textRightMargin.Value);
  if (TxDoc* doc = layer()) {
    TxdLeading(doc, float(textLeading.Value));
    TxdJustification(doc, textJustification);
    TxdLeftIndent(doc, float(textLeftIndent.Value));
    TxdLeftMargin(doc, float(textLeftMargin.Value));
    TxdRightMargin(doc, right);
    TxgSetDefaultRightMargin(right);
    TxdDocWidth(doc, float(textDocWidth.Value));
    rightMarginFromLayer(doc);
  }
  TxgSetDefaultLeading(float(textLeading.Value));
  TxgSetDefaultJustification(textJustification);
  TxgSetDefaultLeftIndent(float(textLeftIndent.Value));
  TxgSetDefaultLeftMargin(float(textLeftMargin.Value));
  TxgSetDefaultRightMargin(right);
  TxgSetDefaultDocWidth(float(textDocWidth.Value));
  MenuUpdate(&textRightMargin, 0);
  TextRedraw();
}

void TextDocWidthChanged() {
  if (TxDoc* doc = layer()) {
    TxdDocWidth(doc, float(textDocWidth.Value));
    rightMarginFromLayer(doc);
  }
  TxgSetDefaultDocWidth(float(textDocWidth.Value));
  MenuUpdate(&textRightMargin, 0);
  TextRedraw();
}

void TextSeparationChanged() {
  TxdSeparation(layer(), float(textSeparation.Value));
  TxgSetDefaultSeparation(float(textSeparation.Value));
  TextRedraw();
}

void TextStyleChanged(int32_t toggle, int32_t bit) {
  if (toggle) TxdAddFontStyle(layer(), bit);
  else TxdRemoveFontStyle(layer(), bit);
  textStyle = TxdGetCurFontStyle(layer());
  TextDefaultFontUpdate();
  TextRedraw();
}

namespace {
void colourChanged(int32_t (*set)(TxDoc*, uint32_t), uint32_t colour, int32_t opacity) {
  set(layer(), TextPackColour(colour, opacity));
  TextDefaultFontUpdate();
  TextRedraw();
}
}  // namespace

void TextFillColourChanged() { colourChanged(TxdFillColour, textFillColour, textFillOpacity.Value); }
void TextOutColourChanged() { colourChanged(TxdOutColour, textOutColour, textOutOpacity.Value); }
void TextDropColourChanged() { colourChanged(TxdDropColour, textDropColour, textDropOpacity.Value); }

void TextDocCentreChanged() {
  const int32_t centred = textDocCentre == 0 ? 1 : 0;
  TxdDocSetCentred(layer(), centred);
  TxgSetDefaultCentering(centred);
  TextRefreshFrame();
}

void TextDocFrameCentreChanged() {
  if (layer()) {
    if (textDocFrameCentre == 1) TxgResetCurrentDocPosX();
    else if (textDocFrameCentre == 2) TxgResetCurrentDocPosY();
    else TxgResetCurrentDocPosXY();
  }
  TextRefreshFrame();
}

void TextParaCentreChanged() {
  if (TxDoc* doc = layer()) TxdParaSetCentred(doc, textParaCentre == 0 ? 1 : 0);
}

void TextLayeringChanged() {
  TxDoc* doc = layer();
  if (!doc) return;
  switch (textLayering) {
    case 0: TxgDocPush(doc); break;
    case 1: TxgDocPop(doc); break;
    case 2: TxgDocPushToBack(doc); break;
    case 3: TxgDocPopToFront(doc); break;
    case 4: TxgDocDelete(doc); break;
    default: break;
  }
}

void TextCutCopyChanged() {
  TxDoc* doc = layer();
  if (!doc) return;
  int32_t done = 0;
  switch (textCutCopy) {
    case 0: done = TxdClipCutChar(doc); break;
    case 1: done = TxdClipCutText(doc); break;
    case 2: done = TxdClipCopyChar(doc); break;
    case 3: done = TxdClipCopyText(doc); break;
    case 4: done = TxdClipCopyStyle(doc); break;
    case 5: done = TxdClipCopyRuler(doc); break;
    default: return;
  }
  if (!done) ringbell();
}

void TextPaste() {
  if (TxDoc* doc = layer(); doc && !TxdClipPaste(doc)) ringbell();
}

void TextDeleteCur() {
  MessageDisplay(TextMessageDeleteConfirm);
  if (!MenuCheckConfirm(nullptr)) return;
  if (TxDoc* doc = layer()) TxgDocDelete(doc);
  CeBackupChannel(textChannelEditor);
}

void TextDeleteAll() {
  MessageDisplay(TextMessageDeleteConfirm);
  if (!MenuCheckConfirm(nullptr)) return;
  TxgDocWipeAll();
  CeBackupChannel(textChannelEditor);
}

void TextPrevDoc() {
  if (TxDoc* doc = TxgGetPrevLayer()) TxgDocSetCur(doc);
}

void TextNextDoc() {
  if (TxDoc* doc = TxgGetNextLayer()) TxgDocSetCur(doc);
}

void TextSetMenuModes() {
  TxgSetTextAddingMode(TextSubMenuMode == 2 ? 1 : 0);
  textChannelEditorShown = TextSubMenuMode == 1 ? 1 : 0;
  TextRedraw();
}

void TextGridSet() {
  TxgSetGridSnapMode(textGridSnap);
  TxgSetGridSize(float(textGridSize.Value));
  TextRedraw();
}

void TextSetupResetAll() {
  MessageDisplay(TextMessageResetConfirm);
  if (!MenuCheckConfirm(nullptr)) return;
  TextApplyDefaults();
  MenuDisplay();
  readsource(SRC_BACK);
}

// ---- menu table ----

namespace {

constexpr uint32_t Button = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT;

template <int32_t Bit, int32_t* Flag>
void styleRow() {
  TextStyleChanged(*Flag, Bit);
}

std::vector<MenuFunctionRecord> rows() {
  auto own = [](void (*f)()) { return reinterpret_cast<void*>(f); };
  auto field = [](const char* name, NumericRecord* data, void (*changed)()) {
    return MenuFunctionRecord{name, Int, 0x226, data, changed, nullptr, 0, nullptr, nullptr, nullptr};
  };
  auto cycle = [](const char* name, int32_t* data, void (*changed)()) {
    return MenuFunctionRecord{name, Int, 0x21b, data, changed, nullptr, 0, nullptr, nullptr, nullptr};
  };
  auto command = [](const char* name, void (*action)()) {
    return MenuFunctionRecord{name, Button, 0x21a, nullptr, action, nullptr, 0, nullptr, nullptr, nullptr};
  };
  auto flag = [](const char* name, uint32_t attributes, int32_t* data, void (*changed)()) {
    return MenuFunctionRecord{name, Toggle, attributes, data, changed, nullptr, 1, nullptr, nullptr, nullptr};
  };
  auto choice = [](const char* name, int32_t* data, int32_t value, void (*changed)()) {
    // Both choices of a pair stay shown and pickable, the current one highlighted.
    return MenuFunctionRecord{name, Toggle, 0x213, data, changed, nullptr, value, nullptr, nullptr, nullptr};
  };
  auto colour = [](const char* name, uint32_t* data, void (*changed)()) {
    return MenuFunctionRecord{name, MENU_COLOR, 0x206, data, changed, nullptr, 0, MenuDrawColor, nullptr, nullptr};
  };
  auto library = [](const char* name, LibraryDescriptor* descriptor) {
    return MenuFunctionRecord{name, MENU_STRING, 0x28e, descriptor, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr};
  };
  auto nav = [](const char* name, void (*action)(), uint32_t attributes) {
    return MenuFunctionRecord{name, Button, attributes, &textFrame, action, nullptr, 0, nullptr, nullptr, nullptr};
  };
  std::vector<MenuFunctionRecord> r = {
      {"Text", Button, 0x29a, nullptr, TextEnter, nullptr, 0, nullptr, nullptr, nullptr},
      {"TextEnd", Button, 0x29a, nullptr, TextEnd, nullptr, 0, nullptr, nullptr, nullptr},
      {"TextDisplay", Button, 0, nullptr, TextViewerPick, nullptr, 0, TextPictureDisplay, ViewingMenuPickBuffer,
       [](int32_t) { ViewingGhost(); }},
      flag("TextShowKeyboard", 0x213, &textShowKeyboard, nullptr),
      {"TextSetMenu", Int, 0x213, &TextSubMenuMode, TextSetMenuModes, nullptr, 0, nullptr, nullptr, nullptr},
      {"TextFontLoad", MENU_STRING, 0x9a, &TextFontLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr},
      field("TextFontSize", &textFontSize, TextFontSizeChanged),
      field("TextItalize", &textItalic, TextItalizeChanged),
      field("TextKerning", &textKerning, TextKerningChanged),
      field("TextLeftIndent", &textLeftIndent, TextRulerChanged),
      field("TextLeftMargin", &textLeftMargin, TextRulerChanged),
      field("TextRightMargin", &textRightMargin, TextRulerChanged),
      field("TextLeading", &textLeading, TextRulerChanged),
      cycle("TextJustification", &textJustification, TextRulerChanged),
      field("TextSeparation", &textSeparation, TextSeparationChanged),
      field("TextDocWidth", &textDocWidth, TextDocWidthChanged),
      cycle("TextDocCentre", &textDocCentre, TextDocCentreChanged),
      cycle("TextParaCentre", &textParaCentre, TextParaCentreChanged),
      cycle("TextLayering", &textLayering, TextLayeringChanged),
      cycle("TextCutCopy", &textCutCopy, TextCutCopyChanged),
      cycle("TextDocFrameCentre", &textDocFrameCentre, TextDocFrameCentreChanged),
      command("TextPaste", TextPaste),
      command("TextDeleteCur", TextDeleteCur),
      command("TextDeleteAll", TextDeleteAll),
      command("TextPrevDoc", TextPrevDoc),
      command("TextNextDoc", TextNextDoc),
      command("TextSetupResetAll", TextSetupResetAll),
      flag("TextDropShadow", 0x20b, &textDropShadow, styleRow<TxStyleDropShadow, &textDropShadow>),
      flag("TextUnderline", 0x20b, &textUnderline, styleRow<TxStyleUnderline, &textUnderline>),
      flag("TextOutline", 0x20b, &textOutline, styleRow<TxStyleOutline, &textOutline>),
      flag("TextFill", 0x20b, &textFill, styleRow<TxStyleFill, &textFill>),
      colour("TextFillColour", &textFillColour, TextFillColourChanged),
      colour("TextDropColour", &textDropColour, TextDropColourChanged),
      colour("TextOutColour", &textOutColour, TextOutColourChanged),
      field("TextFillOpacity", &textFillOpacity, TextFillColourChanged),
      field("TextOutOpacity", &textOutOpacity, TextOutColourChanged),
      field("TextDropOpacity", &textDropOpacity, TextDropColourChanged),
      flag("TextAutoKeyMode", 0x20b, &textAutoKey, nullptr),
      flag("TextUpdateMode", 0x20b, &textUpdateMode, nullptr),
      flag("TextPlayLock", 0x213, &textPlayLock, nullptr),
      field("TextAALevel", &textAALevel, nullptr),
      // Rendering, processing and the page files.
      {"TextProcess", Button, 0x1a, nullptr, TextProcess, nullptr, 0, nullptr, nullptr, nullptr},
      {"TextResult", Toggle, 0x213, &textShowResult, nullptr, TextPreview, 1, nullptr, nullptr, nullptr},
      library("LoadText", &TextPageLibraryLoad),
      library("LoadTextAscii", &TextAsciiLibraryLoad),
      library("SaveText", &TextPageLibrarySave),
      library("RemoveText", &TextPageLibraryRemove),
      choice("TextFrameMode", &textFieldMode, 0, nullptr),
      choice("TextFieldMode", &textFieldMode, 1, nullptr),
      flag("TextSafeActionMode", 0x213, &textSafeAction, nullptr),
      flag("TextSafeTitleMode", 0x213, &textSafeTitle, nullptr),
      flag("TextLoadMultipleSetup", 0x213, &textLoadMultipleSetup, nullptr),
      flag("TextGridSnap", 0x20b, &textGridSnap, TextGridSet),
      field("TextGridSize", &textGridSize, TextGridSet),
      choice("TextGridOff", &textGridOn, 0, TextGridSet),
      choice("TextGridOn", &textGridOn, 1, TextGridSet),
      // The animation controls.
      {"TextChannelEdit", Button, 0x29a, own(TextChannelEditorPress), TextChannelEditorPress, nullptr, 0,
       TextChannelEditorDisplay, nullptr, [](int32_t) { TextChannelCursor(); }},
      cycle("TextChannelMode", &textChannelMode, TextChannelModeSet),
      command("TextSetKey", TextSetKey),
      command("TextRemoveKey", TextRemoveKey),
      command("TextUndo", TextUndo),
      command("TextToggleViews", TextToggleViews),
      command("TextFrameAll", TextFrameAll),
      command("TextFrameSelection", TextFrameSelection),
      command("TextResetSelected", TextResetSelected),
      command("TextResetAll", TextResetAll),
      cycle("TextInterpType", &textInterpType, TextInterpTypeSet),
      cycle("TextExtrapType", &textExtrapType, TextExtrapTypeSet),
      command("TextCopyChannel", TextCopyChannel),
      command("TextPasteChannel", TextPasteChannel),
      {"TextTimeLine", Button, 0x212, &textFrame, TextTimeLine, nullptr, 0, TextTimeLineDraw, nullptr, nullptr},
      {"TextFrame", Int, 0x236, &textFrame, TextFrameKeypad, nullptr, 0, nullptr, nullptr, nullptr},
      {"TextFrames", Int, 0x236, &textFrames, TextFramesKeypad, nullptr, 0, nullptr, nullptr, nullptr},
      nav("TextBackward", TextBackward, 0x1a),
      nav("TextForward", TextForward, 0x1a),
      nav("TextFirst", TextFirst, 0x21a),
      nav("TextPreviousKey", TextPreviousKey, 0x21a),
      nav("TextStepBackward", TextStepBackward, 0x21a),
      nav("TextStepForward", TextStepForward, 0x21a),
      nav("TextNextKey", TextNextKey, 0x21a),
      nav("TextLast", TextLast, 0x21a),
  };
  for (MenuFunctionRecord& row : r)
    if (!row.Pick) row.Pick = MenuPickRect;
  r.push_back(MENU_TABLE_END);
  return r;
}

}  // namespace

// Room for every row of the module and the closing row.
constexpr int TextMenuRows = 96;
MenuFunctionRecord TextMenuFunctions[TextMenuRows] = {};
namespace {
const bool TextRowsFilled = [] {
  std::vector<MenuFunctionRecord> r = rows();
  for (size_t i = 0; i < r.size() && i < size_t(TextMenuRows); ++i) TextMenuFunctions[i] = r[i];
  return true;
}();
}  // namespace
