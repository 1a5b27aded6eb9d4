#include "action/text3d.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "action/action.h"
#include "action/extrude.h"
#include "action/layerDisplay.h"
#include "action/nodes.h"
#include "action/setupFile.h"
#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "channels/chIO.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "platform/irisgl/gl.h"
#include "render/gePHedron.h"
#include "render/gePolygon.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coPHedraList.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "text/font.h"

namespace {
constexpr NumericRecord IntField(int32_t value, int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = value, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}

void StoreString(char* text) {
  if (text && text != ActionTextString) std::snprintf(ActionTextString, sizeof ActionTextString, "%s", text);
}
}  // namespace

char ActionTextString[ActionTextStringSize] = "";
char ActionTextFontName[ActionTextFontNameSize] = "Times-Roman";
TextFieldRecord ActionTextStringField = {ActionTextString, ActionTextStringSize, 0, StoreString};
NumericRecord ActionTextSizeNumeric = IntField(50, 5, 2000), ActionTextKerningNumeric = IntField(0, -1000, 1000),
              ActionTextItalicNumeric = IntField(0, -60, 60), ActionTextDepthNumeric = IntField(0, 0, 10000);
LibraryDescriptor ActionLibraryLoadTextFont = {
    {ActionTextFontName, ActionTextFontNameSize, 0, ActionTextFontPicked}, FontDirectory, FontExtension};
ChannelEditorStruct* ActionTextBevelEditor = nullptr;
int16_t ActionPolyhedraCounter = 1;

namespace {

constexpr int MessageLoading = 293;
constexpr int MessageSaving = 294;
constexpr int ErrorDamaged = 461;
constexpr const char* TextExtension = "atext";
// Two polyhedron faces meeting at a sharper angle than this keep a hard edge.
constexpr float SmoothAngle = 0.712389f;

enum Keyword : int {
  KwModule, KwActionText, KwProgram, KwVersion, KwCreationDate, KwText, KwSize, KwKern,
  KwItalic, KwDepth, KwFont, KwBevel, KwEnd,
};
const char* const Keywords[] = {"Module", "ActionText", "Program", "Version", "CreationDate",
                                "Text", "Size", "Kern", "Italic", "Depth", "Font", "Bevel", "End",
                                nullptr};

int ReadInt(FILE* file, NumericRecord& row) { return ChGetInt(file, &row.Value) ? 0 : -1; }

// A quoted string longer than its buffer fails the read and leaves the buffer as it was.
template <size_t N>
int ReadString(FILE* file, char (&buffer)[N]) {
  char text[N];
  if (!ChGetEscapedString(file, text)) return -1;
  std::memcpy(buffer, text, N);
  return 0;
}

int ReadKeyword(FILE* file, int index) {
  switch (index) {
    case KwText: return ReadString(file, ActionTextString);
    case KwFont: return ReadString(file, ActionTextFontName);
    case KwSize: return ReadInt(file, ActionTextSizeNumeric);
    case KwKern: return ReadInt(file, ActionTextKerningNumeric);
    case KwItalic: return ReadInt(file, ActionTextItalicNumeric);
    case KwDepth: return ReadInt(file, ActionTextDepthNumeric);
    case KwBevel: {
      ChannelStruct* channel = ActionTextBevelChannel();
      return channel && ChReadOneAscii(file, channel) ? 0 : -1;
    }
    case KwEnd: return 1;
    default: return 0;  // the header words: their values are skipped as unknown words
  }
}

// The values of the text rows that a text file gives.
struct TextValues {
  char text[ActionTextStringSize];
  char font[ActionTextFontNameSize];
  int32_t size, kern, italic, depth;

  static TextValues Live() {
    TextValues v;
    std::memcpy(v.text, ActionTextString, sizeof v.text);
    std::memcpy(v.font, ActionTextFontName, sizeof v.font);
    v.size = ActionTextSizeNumeric.Value, v.kern = ActionTextKerningNumeric.Value;
    v.italic = ActionTextItalicNumeric.Value, v.depth = ActionTextDepthNumeric.Value;
    return v;
  }
  void Restore() const {
    std::memcpy(ActionTextString, text, sizeof text);
    std::memcpy(ActionTextFontName, font, sizeof font);
    ActionTextSizeNumeric.Value = size, ActionTextKerningNumeric.Value = kern;
    ActionTextItalicNumeric.Value = italic, ActionTextDepthNumeric.Value = depth;
  }
};

void BevelExpose(ChannelEditorStruct* editor, int32_t show, int32_t) {
  CeDraw(editor);
  if (show) swapbuffers();
}

}  // namespace

// ---- the atext file ----

// False when the bevel curve could not be written: the channel writer leaves an empty block for
// a channel holding a number no reader takes.
bool ActionTextWrite(FILE* file) {
  bool written = true;
  ChSetIndentLevel(0);
  ChPutStringToken(file, "Module", "ActionText");
  ChPutStringToken(file, "Program", "zelko");
  ChPutStringToken(file, "Version", "4.0.2");
  const time_t now = time(nullptr);
  ChPutStringToken(file, "CreationDate", ctime(&now));
  ChPutEscapedStringToken(file, "Text", ActionTextString);
  ChPutIntToken(file, "Size", ActionTextSizeNumeric.Value);
  ChPutIntToken(file, "Kern", ActionTextKerningNumeric.Value);
  ChPutIntToken(file, "Italic", ActionTextItalicNumeric.Value);
  ChPutIntToken(file, "Depth", ActionTextDepthNumeric.Value);
  ChPutEscapedStringToken(file, "Font", ActionTextFontName);
  ChPutString(file, "Bevel");
  if (ChannelStruct* channel = ActionTextBevelChannel()) written = ChSaveOneAscii(file, channel) != 0;
  // The channel block leaves its own indentation behind.
  ChSetIndentLevel(0);
  ChPutString(file, "End");
  return written;
}

int32_t ActionTextRead(FILE* file) {
  if (!ChGetToken(file, "Module") || !ChGetToken(file, "ActionText")) return 0;
  return ChTokenParseFile(file, Keywords, ReadKeyword) == 1 ? 1 : 0;
}

void ActionTextSaveFile(const char* name) {
  char path[LibraryPathSize];
  if (!ActionSetupPath(name, TextExtension, path, 0)) return;
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageSaving, path);
  FILE* file = LibraryCreateStream(path);
  // A text whose bevel curve could not be written leaves the old file in place.
  if (!ActionTextWrite(file)) {
    LibraryAbandonRefused(file);
    ErrorUnix("%s", path);
  }
  LibraryCloseStream(file, path);
  LibrarySetPermissions(path);
  ActionSaveProxy(path);
}

void ActionTextLoadFile(const char* name) {
  char path[LibraryPathSize];
  if (!ActionSetupPath(name, TextExtension, path, 0)) return;
  MessageDisplay(MessageLoading, path);
  if (ActionTextBevelEditor) CeBackupChannel(ActionTextBevelEditor);
  FILE* file = std::fopen(path, "r");
  if (!file) ErrorUnix("%s", path);
  // A file that cannot be read whole changes nothing: what it gave before the damage is put
  // back, the bevel curve from its backup, and the font it names is not loaded.
  const TextValues before = TextValues::Live();
  const int32_t read = ActionTextRead(file);
  std::fclose(file);
  if (!read) {
    before.Restore();
    if (ActionTextBevelEditor) {
      CeChannelUndo(ActionTextBevelEditor);
      CeBackupChannel(ActionTextBevelEditor);
    }
    Error(ErrorDamaged, path);
  }
  char font[ActionTextFontNameSize];
  std::snprintf(font, sizeof font, "%s", ActionTextFontName);
  ActionTextFontLoad(font, 0);
}

// ---- building ----

int32_t ActionTextBevelSample(ChannelStruct* channel, int32_t n, float* points) {
  if (!channel || !points || n < 2) return 0;
  const float depth = float(ActionTextDepthNumeric.Value);
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float t = float(i) / float(n - 1);
    const float point[2] = {depth * t, ChGetInterpolatedValue(channel, 100.0f * t)};
    // A kept point on the line through the one before it and the new point is replaced.
    if (kept >= 2 && gePolygonColinear(points + 2 * (kept - 2), points + 2 * (kept - 1), point, 0.25f)) --kept;
    points[2 * kept] = point[0];
    points[2 * kept + 1] = point[1];
    ++kept;
  }
  return kept;
}

gePHedron** ActionTextBuild(int32_t* count) {
  *count = 0;
  float profile[2 * ActionTextBevelSamples];
  const int32_t kept = ActionTextBevelSample(ActionTextBevelChannel(), ActionTextBevelSamples, profile);
  // A file's size is kept as it stands, and built as the Size row's largest when beyond it: a
  // size far beyond made caps of thousands of points that the polygon decomposition took hours
  // over. A file's slant is kept as it stands too, and built within the Italic row's range: a
  // slant of 90 (or -90, 270, ...) shears the outlines to infinite or enormous points.
  const int32_t size = std::min(ActionTextSizeNumeric.Value, ActionTextSizeNumeric.Max),
                kern = ActionTextKerningNumeric.Value,
                italic = std::clamp(ActionTextItalicNumeric.Value, ActionTextItalicNumeric.Min,
                                    ActionTextItalicNumeric.Max),
                depth = ActionTextDepthNumeric.Value;
  // A flat profile gives a plain extrusion, whatever its constant offset.
  const bool flat = kept < 2 || (kept == 2 && std::abs(profile[3] - profile[1]) < 0.0001f);
  gePHedron** polyhedra =
      float(depth) < 0.01f || flat
          ? ActionGeomExtrudeText(ActionTextString, size, kern, italic, float(depth), count)
          : ActionGeomBeveledText(ActionTextString, size, kern, italic, profile, kept, count);
  if (!polyhedra) return nullptr;
  for (int32_t i = 0; i < *count; ++i) {
    gePHedronSetSingleMaterial(polyhedra[i], 1);
    gePHedronSetSmoothAngle(polyhedra[i], SmoothAngle);
  }
  return polyhedra;
}

void ActionTextCreate() {
  int32_t count = 0;
  gePHedron** polyhedra = ActionTextBuild(&count);
  if (!polyhedra) return;
  if (count > 0) {
    CoNode* axis = ActionCreateAxis();
    const ActionGeneratedName name = ActionNextName("poly%d", ActionPolyhedraCounter);
    if (CoNode* node = CoPHListAllocate(CoEditorGetDatabase(ActionEditor), name.text)) {
      CoPHListAddListPolyhedra(node, polyhedra, count);
      CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
      CoNodeAddChild(axis, node);
    } else {
      for (int32_t i = 0; i < count; ++i) gePHedronDispose(polyhedra[i]);
    }
  }
  std::free(polyhedra);
  ActionResultInvalidate();
}

void ActionTextReplace() {
  CoNode* node = ActionFindNodeOfType(4, 1, nullptr);
  if (!node) return;
  int32_t count = 0;
  if (gePHedron** polyhedra = ActionTextBuild(&count)) {
    if (count > 0) CoPHListSetListPolyhedra(node, polyhedra, count);
    std::free(polyhedra);
  }
  ActionResultInvalidate();
}

// ---- the font ----

void ActionTextFontLoad(const char* name, int32_t silent) {
  if (silent) FontLoadSilent(name);
  else FontLoad(name);
  if (fontLastNameRead && fontLastNameRead[0])
    std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "%s", fontLastNameRead);
}

void ActionTextFontPicked(char* name) { ActionTextFontLoad(name, 0); }

// ---- the bevel curve ----

void ActionTextBevelResetCurve(ChannelStruct* channel) {
  if (!channel) return;
  ChClear(channel);
  ChSetInterpType(channel, ChInterpHermite);
  ChSetEaseInOut(channel, 0);
  ChSetValue(channel, 0.0f);
  for (float frame : {0.0f, 50.0f, 100.0f}) ChKey(channel, frame, 1);
  for (float frame : {0.0f, 100.0f}) {
    if (ChKeyStruct* key = ChGetKeyFromFrame(channel, frame)) {
      ChKeySetFrameLock(key, 1);
      ChKeySetDeleteLock(key, 1);
    }
  }
}

void ActionTextBevelInit() {
  if (ActionTextBevelEditor) return;
  ChannelEditorStruct* editor = CeAllocate();
  ActionTextBevelEditor = editor;
  CeSetPointerFunction(editor, PointerGet);
  CeSetExposeCallback(editor, BevelExpose, nullptr);
  const int32_t editorFlags[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 0}};
  for (const auto& f : editorFlags) CeSetPrefFlag(editor, f[0], f[1]);
  CeSetCurrentFrame(editor, 100000.0f);
  CanvasStruct* canvas = CeGetCurrentCanvas(editor);
  CcSetClipping(canvas, 1, 0.0f, 100.0f, -5.0f, 5.0f);
  CcSetXGridStep(canvas, 5.0f);
  CcSetYGridStep(canvas, 0.5f);
  const int32_t canvasFlags[] = {0, 0, 1, 0, 1, 1, 1};
  for (int32_t i = 0; i < 7; ++i) CcSetPrefFlag(canvas, i, canvasFlags[i]);
  ChannelStruct* channel = ChAllocate("BevelCurve");
  CeAddChannel(editor, channel);
  ActionTextBevelResetCurve(channel);
  CeSelectChannel(editor, channel);
  ChSetFrameClipping(channel, 1, 0.0f, 100.0f);
  CeSetEditMode(editor, 0);
  CeBackupChannel(editor);
}

ChannelStruct* ActionTextBevelChannel() {
  return ActionTextBevelEditor ? ChGetChild(CeGetChannel(ActionTextBevelEditor)) : nullptr;
}

// ---- the bevel rows ----

void ActionTextBevelDisplay() {
  ChannelEditorStruct* editor = ActionTextBevelEditor;
  if (!editor) return;
  if (CeGetFirstTimeFlag(editor, 1)) {
    CcSetOrtho(CeGetCurrentCanvas(editor), -25.0f, 125.0f, -7.0f, 7.0f);
    CeSetFontHandle(editor, MenuCurrentFont);
  }
  CeSetViewport(editor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  if (editor->font) fmsetfont(editor->font);
  CeDraw(editor);
  GraphicsScreen();
}

void ActionTextBevelPress() {
  if (ActionTextBevelEditor) CeHandlePointerPress(ActionTextBevelEditor);
}

void ActionTextFrameAll() {
  if (ActionTextBevelEditor) CeFrameCanvas(ActionTextBevelEditor, 0);
}

void ActionTextUndo() {
  if (ActionTextBevelEditor) CeUndoChannel(ActionTextBevelEditor);
}

void ActionTextReset() {
  ChannelStruct* channel = ActionTextBevelChannel();
  if (!channel) return;
  CeResetChannel(ActionTextBevelEditor, channel);
  ActionTextBevelResetCurve(channel);
}
