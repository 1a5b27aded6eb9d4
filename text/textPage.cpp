// Text pages ("ttg" in the text page library): a header of the module's settings, then the
// layers as the layer stack writes them; pages of the older binary form are still read. Also
// plain text imported into the current layer, and removal of a page with its proxy and its
// older companion.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>

#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "base/tools.h"
#include "channels/chIO.h"
#include "desktop/desktop.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "text/text.h"
#include "text/textFiles.h"
#include "zevezazave/frameGeometry.h"

LibraryDescriptor TextPageLibraryLoad = {{TextFileName, TextBufferSize, 0, TextLoadSetup}, TextDirectory, "ttg"};
LibraryDescriptor TextAsciiLibraryLoad = {{TextFileName, TextBufferSize, 0, TextLoadAscii}, TextDirectory, "txt"};
LibraryDescriptor TextPageLibrarySave = {{TextFileName, TextBufferSize, 0, TextSaveSetup}, TextDirectory, "ttg"};
LibraryDescriptor TextPageLibraryRemove = {{TextFileName, TextBufferSize, 0, TextRemove}, TextDirectory, "ttg"};

int32_t textSavedWidth = -1, textSavedHeight = -1;
float textSavedAspect = -1.0f;

namespace {

constexpr int ErrorNotPage = 520;

enum Keyword {
  KwModule, KwText, KwProgram, KwVersion, KwCreationDate, KwFrameHeight, KwFrameWidth, KwAspect,
  KwCurrentFrame, KwMaxFrames, KwFieldMode, KwPlayLock, KwSafeAction, KwSafeTitle, KwAALevel,
  KwGridMode, KwGridSize, KwGridDraw, KwGridRealSize, KwEnd,
};

const char* const HeaderKeywords[] = {
    "Module", "Text", "Program", "Version", "CreationDate", "FrameHeight", "FrameWidth", "FrameAspectRatio",
    "CurrentFrame", "MaxFrames", "FieldRenderingMode", "PlayLockMode", "SafeActionMode", "SafeTitleMode",
    "AntiAliasingLevel", "GridMode", "GridSize", "GridDraw", "GridDrawRealSize", "End", nullptr};

int32_t within(const NumericRecord& field, int32_t v) { return std::clamp(v, field.Min, field.Max); }

// An integer value kept within [min, max]; -1 when none could be read.
int32_t readInt(FILE* file, int32_t* into, int32_t min, int32_t max) {
  int32_t v = 0;
  if (!ChGetInt(file, &v)) return -1;
  *into = std::clamp(v, min, max);
  return 0;
}

int32_t readBoolean(FILE* file, int32_t* into) { return ChGetBoolean(file, into) ? 0 : -1; }

// The settings a page header sets, kept to be put back when the page cannot be read.
struct Settings {
  int32_t frame, frames, frameMax, fieldMode, playLock, safeAction, safeTitle, aaLevel, gridSnap, gridOn,
      gridRealSize, gridSize;
  static Settings now() {
    return {textFrame.Value, textFrames.Value, textFrame.Max, textFieldMode, textPlayLock, textSafeAction,
            textSafeTitle, textAALevel.Value, textGridSnap, textGridOn, textGridRealSize, textGridSize.Value};
  }
  void restore() const {
    textFrame.Value = frame, textFrames.Value = frames, textFrame.Max = frameMax, textFieldMode = fieldMode;
    textPlayLock = playLock, textSafeAction = safeAction, textSafeTitle = safeTitle, textAALevel.Value = aaLevel;
    textGridSnap = gridSnap, textGridOn = gridOn, textGridRealSize = gridRealSize, textGridSize.Value = gridSize;
  }
};

// The layers of the stack, taken out of it while a page is read into the emptied stack. Their
// channels stay in the editor ahead of those of the layers read.
struct Layers {
  TxDoc* bottom = nullptr;
  TxDoc* top = nullptr;
  TxDoc* cur = nullptr;
  int32_t count = 0;
};

Layers takeLayers() {
  Layers l{theGen->bottom, theGen->top, theGen->cur, theGen->layerCount};
  theGen->bottom = theGen->top = theGen->cur = nullptr;
  theGen->layerCount = 0;
  return l;
}

void putLayers(const Layers& l) {
  theGen->bottom = l.bottom, theGen->top = l.top, theGen->cur = l.cur, theGen->layerCount = l.count;
}

// The layers taken out freed; the stack keeps what it holds.
void freeLayers(const Layers& l) {
  const Layers kept = takeLayers();
  putLayers(l);
  TxgDocWipeAll();
  putLayers(kept);
}

// The page read: it replaces the layers taken out, or with "TextLoadMultipleSetup" goes on top
// of them.
void keepPage(const Layers& old) {
  if (!textLoadMultipleSetup) {
    freeLayers(old);
    return;
  }
  if (!old.bottom) return;
  if (!theGen->bottom) {
    putLayers(old);
    return;
  }
  old.top->nextLayer = theGen->bottom;
  theGen->bottom->prevLayer = old.top;
  theGen->bottom = old.bottom;
  theGen->layerCount += old.count;
}

// The page could not be read: what it gave is dropped and the layers taken out come back.
void dropPage(const Layers& old) {
  TxgDocWipeAll();
  putLayers(old);
}

void pagePath(const char* name, const char* extension, char* path) {
  LibraryMakePath(TextDirectory, extension, name ? name : "", path, LibraryPathSize);
}

// After a page or a text is read: the frame evaluated, its background, the view, and the
// editor's undo starting from what was read.
void afterRead() {
  TextGoFrame(float(textFrame.Value), textUpdateMode);
  TextLoadBackground(textFrame.Value);
  TextRedraw();
  CeBackupChannel(textChannelEditor);
}

}  // namespace

// ---- the header ----

void TextSaveHeader(FILE* file) {
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutStringToken(file, "Module", "Text");
  ChPutStringToken(file, "Program", "zelko");
  ChPutStringToken(file, "Version", "4.0.2");
  const time_t now = std::time(nullptr);
  char date[64] = "";
  ctime_r(&now, date);  // ends in its own line end, so an empty line follows
  ChPutStringToken(file, "CreationDate", date);
  // The width goes under "FrameHeight" and the height under "FrameWidth": stored pages hold
  // them so, and the reader maps them back the same way.
  ChPutIntToken(file, "FrameHeight", FrameWidth);
  ChPutIntToken(file, "FrameWidth", FrameHeight);
  ChPutFloatToken(file, "FrameAspectRatio", GraphicsScreenAspectRatio);
  ChPutCR(file);
  ChSetIndentLevel(1);
  ChPutIntToken(file, "CurrentFrame", textFrame.Value);
  ChPutIntToken(file, "MaxFrames", textFrames.Value);
  ChPutBooleanToken(file, "FieldRenderingMode", textFieldMode);
  ChPutBooleanToken(file, "PlayLockMode", textPlayLock);
  ChPutBooleanToken(file, "SafeActionMode", textSafeAction);
  ChPutBooleanToken(file, "SafeTitleMode", textSafeTitle);
  ChPutIntToken(file, "AntiAliasingLevel", textAALevel.Value);
  ChPutBooleanToken(file, "GridMode", textGridSnap);
  ChPutBooleanToken(file, "GridDraw", textGridOn);
  ChPutBooleanToken(file, "GridDrawRealSize", textGridRealSize);
  ChPutIntToken(file, "GridSize", textGridSize.Value);
  ChSetIndentLevel(0);
  ChPutString(file, "End");
}

int32_t TextHeaderToken(FILE* file, int index) {
  switch (index) {
    case KwModule: case KwText: case KwProgram: case KwVersion: case KwCreationDate: return 0;
    case KwFrameHeight: return ChGetInt(file, &textSavedWidth) ? 0 : -1;
    case KwFrameWidth: return ChGetInt(file, &textSavedHeight) ? 0 : -1;
    case KwAspect: return ChGetFloat(file, &textSavedAspect) ? 0 : -1;
    // The frame is kept within the frame count once the whole header is in.
    case KwCurrentFrame: return readInt(file, &textFrame.Value, textFrame.Min, textFrames.Max);
    case KwMaxFrames: {
      int32_t count = 0;
      if (readInt(file, &count, textFrames.Min, textFrames.Max) < 0) return -1;
      textFrames.Value = std::max(textFrames.Value, count);
      return 0;
    }
    case KwFieldMode: return readBoolean(file, &textFieldMode);
    case KwPlayLock: return readBoolean(file, &textPlayLock);
    case KwSafeAction: return readBoolean(file, &textSafeAction);
    case KwSafeTitle: return readBoolean(file, &textSafeTitle);
    case KwAALevel: return readInt(file, &textAALevel.Value, textAALevel.Min, textAALevel.Max);
    case KwGridMode: return readBoolean(file, &textGridSnap);
    case KwGridDraw: return readBoolean(file, &textGridOn);
    case KwGridRealSize: return readBoolean(file, &textGridRealSize);
    case KwGridSize: return readInt(file, &textGridSize.Value, textGridSize.Min, textGridSize.Max);
    case KwEnd:
      textFrame.Max = textFrames.Value;
      textFrame.Value = within(textFrame, textFrame.Value);
      return 1;
    default: return 0;
  }
}

int32_t TextLoadHeader(FILE* file) {
  textSavedWidth = textSavedHeight = -1;
  textSavedAspect = -1.0f;
  if (!ChGetToken(file, "Module") || !ChGetToken(file, "Text")) return 0;
  return ChTokenParseFile(file, HeaderKeywords, TextHeaderToken) == 1 ? 1 : 0;
}

void TextRescaleSetup() {
  // A saved size or aspect of 0 or less, or an aspect that is not finite, is as good as none.
  if (textSavedWidth <= 0 || textSavedHeight <= 0 || !std::isfinite(textSavedAspect) || !(textSavedAspect > 0)) return;
  const float aspect = GraphicsScreenAspectRatio;
  if (textSavedWidth == FrameWidth && textSavedHeight == FrameHeight && std::fabs(textSavedAspect - aspect) < 0.0001f)
    return;
  const float factors[2] = {float(FrameHeight) * aspect / (float(textSavedHeight) * textSavedAspect),
                            float(FrameHeight) / float(textSavedHeight)};
  TxgScaleAll(factors);
}

// ---- the library callbacks ----

void TextLoadSetup(char* name) {
  if (!theGen) return;
  char path[LibraryPathSize];
  pagePath(name, "ttg", path);
  MessageDisplay(TextMessageLoading, path);
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), std::fclose);
  if (!file) ErrorUnix("%s", path);
  // The page is read into an emptied stack, so that one that cannot be read, or a read cut
  // short by an error, loses nothing.
  struct Reading {
    Settings settings = Settings::now();
    Layers old = takeLayers();
    bool read = false;
    ~Reading() {
      if (read) return;
      dropPage(old);
      settings.restore();
    }
  } reading;
  if (TextLoadHeader(file.get())) {
    reading.read = TxgLoad(file.get()) != 0;
    file.reset();
    if (reading.read && SystemScaleSetups) TextRescaleSetup();
  } else {
    file.reset();
    reading.settings.restore();
    reading.read = TxgRead(path) != 0;
  }
  if (!reading.read) Error(ErrorNotPage, path);
  keepPage(reading.old);
  TxgSetGridSnapMode(textGridSnap);
  TxgSetGridSize(float(textGridSize.Value));
  TextDefaultFontUpdate();
  afterRead();
}

void TextSaveSetup(char* name) {
  char path[LibraryPathSize];
  pagePath(name, "ttg", path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(TextMessageSaving, path);
  FILE* file = LibraryCreateStream(path);
  TextSaveHeader(file);
  // A stack that could not be saved leaves the page file as it was. A failed write is told by
  // its own errno; contents refused on a sound stream (no stack, a channel holding no finite
  // number) by EINVAL, not by whatever an earlier call left.
  if (!TxgSave(file)) {
    if (std::ferror(file)) LibraryAbandonFile(file);
    else LibraryAbandonRefused(file);
    ErrorUnix("%s", path);
  }
  if (!LibraryCloseFile(file)) ErrorUnix("%s", path);
  LibrarySetPermissions(path);
  if (!textResultFrame) return;
  // The proxy is rendered with one sample a pixel.
  struct Level {
    int32_t kept = textAALevel.Value;
    Level() { textAALevel.Value = 1; }
    ~Level() { textAALevel.Value = kept; }
  } level;
  TextRenderFrame(textResultFrame);
  if (!GraphicsRead24 && IP_Buffer) {
    IP_PixSizeChange_Buffer(textResultFrame, IP_Buffer, 32, 24);
    LibrarySaveProxy(path, IP_Buffer);
  } else {
    LibrarySaveProxy(path, textResultFrame);
  }
}

void TextLoadAscii(char* name) {
  char path[LibraryPathSize];
  pagePath(name, "txt", path);
  MessageDisplay(TextMessageLoading, path);
  if (!TxgCurImportAscii(path)) ErrorUnix("%s", path);
  afterRead();
}

void TextRemove(char* name) {
  char path[LibraryPathSize];
  pagePath(name, "ttg", path);
  LibraryRemoveAll(name);
  // The older page's animation beside it, where there is one.
  char* base = StrStripSuffix(path);
  if (base) {
    const std::string companion = std::string(base) + ".atg";
    std::remove(companion.c_str());
  }
  std::free(base);
}
