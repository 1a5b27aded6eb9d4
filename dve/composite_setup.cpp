// The composite's setup files: the text setup (settings, both motion paths and the whole
// channel tree in one file, with up to three correction companions and a proxy picture), the
// old 148-byte binary setup with its channel and motion-path companions, and the rescaling of a
// setup made for another frame size.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/chIO.h"
#include "channels/chPath_io.h"
#include "channels/channel_io.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "desktop/desktop.h"
#include "dve/composite.h"
#include "dve/dve.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/bytes/bigendian.h"
#include "render/render.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

int32_t CompSetupFrameWidth = -1, CompSetupFrameHeight = -1;

const char* const CompSetupKeywords[CompSetupKeywordCount + 1] = {
    "Module", "Composite", "Program", "Version", "CreationDate", "FrameHeight", "FrameWidth", "FrameAspectRatio",
    "CurrentFrame", "MaxFrames", "FrontMode", "BackMode", "MatteMode", "FrontLockFrame", "BackLockFrame",
    "FieldRenderingMode", "CropMode", "BlendMode", "LinetestMode", "GridMode", "ShadowMode", "PlayLockMode",
    "SafeActionMode", "SafeTitleMode", "QuickResolution", "AntiAliasingLevel", "AntiAliasingSoftness",
    "TranslationConstraint", "RotationConstraint", "ScalingConstraint", "InvertTranslationConstraint",
    "InvertRotationConstraint", "InvertScalingConstraint", "ObjectPathMode", "CameraPathMode", "End", nullptr};

namespace {

constexpr int MessageCompLoading = 313, MessageCompSaving = 314;
constexpr int ErrorNotSetup = 470, ErrorSetupVersion = 471;
constexpr int ErrorUnreadAnimation = 474;
constexpr int BinarySize = 148;
constexpr uint16_t BinaryMagic = 0xFBF0;
constexpr float BinaryVersion = 3.5f;

enum Keyword : int {
  KwModule, KwComposite, KwProgram, KwVersion, KwCreationDate, KwFrameHeight, KwFrameWidth, KwAspect,
  KwCurrentFrame, KwMaxFrames, KwFrontMode, KwBackMode, KwMatteMode, KwFrontLock, KwBackLock, KwField,
  KwCrop, KwBlend, KwLinetest, KwGrid, KwShadow, KwPlayLock, KwSafeAction, KwSafeTitle, KwQuick, KwAALevel,
  KwSoftness, KwTranslation, KwRotation, KwScaling, KwInvertTranslation, KwInvertRotation, KwInvertScaling,
  KwObjectPath, KwCameraPath, KwEnd
};

// The integer settings of the text setup, by keyword, in the order they are written.
struct IntSetting {
  int keyword;
  int32_t* value;
  bool boolean;
  const NumericRecord* range = nullptr;  // the field whose limits a value read must keep
};
const IntSetting Settings[] = {
    // The frame within the count's limits as read; within the count itself once "End" is in.
    {KwCurrentFrame, &CompFrameNumeric.Value, false, &CompFramesNumeric},
    {KwMaxFrames, &CompFramesNumeric.Value, false, &CompFramesNumeric},
    {KwFrontMode, &CompFrontMode, false},
    {KwBackMode, &CompBackMode, false},
    {KwMatteMode, &CompMatteMode, false},
    {KwFrontLock, &CompFrontLockFrame, false},
    {KwBackLock, &CompBackLockFrame, false},
    {KwField, &CompFieldMode, true},
    {KwCrop, &CompEdgeMode, false},
    {KwBlend, &CompBlendingMode, false},
    {KwGrid, &CompGridMode, true},
    {KwShadow, &CompShadowMode, true},
    {KwPlayLock, &CompPlayLock, true},
    {KwSafeAction, &CompSafeActionMode, true},
    {KwSafeTitle, &CompSafeTitleMode, true},
    {KwQuick, &CompQuickResolutionNumeric.Value, false, &CompQuickResolutionNumeric},
    {KwAALevel, &CompAALevelNumeric.Value, false, &CompAALevelNumeric},
    {KwSoftness, &CompSoftnessNumeric.Value, false, &CompSoftnessNumeric},
    {KwTranslation, &CompTranslationMode, true},
    {KwRotation, &CompRotationMode, true},
    {KwScaling, &CompScalingMode, true},
    {KwInvertTranslation, &CompTranslationModeInvert, true},
    {KwInvertRotation, &CompRotationModeInvert, true},
    {KwInvertScaling, &CompScalingModeInvert, true},
    {KwObjectPath, &CompPathModes[0], true},
    {KwCameraPath, &CompPathModes[1], true},
};

const char* const CorrectionSuffixes[3] = {".f.", ".b.", ".m."};

Correction** correctionOf(int32_t input) {
  static Correction** const corrections[3] = {&CompFrontCorrection, &CompBackCorrection, &CompMatteCorrection};
  return corrections[input];
}

void companion(char* out, size_t size, const char* path, const char* suffix, const char* extension = "") {
  std::snprintf(out, size, "%s%s%s", path, suffix, extension);
}

void correctionCompanion(char* out, size_t size, const char* path, int32_t input) {
  companion(out, size, path, CorrectionSuffixes[input], ColourExtension);
}

void setupPath(const char* name, char* out) { LibraryMakePath(CompDirectory, CompExtension, name, out, LibraryPathSize); }

void lone(FILE* file, const char* word) { ChPutString(file, word); }

// A numeric field's value read from a file, kept within the field's limits.
int32_t clampTo(const NumericRecord& field, int32_t v) { return v < field.Min ? field.Min : v > field.Max ? field.Max : v; }

// What every reader does once the settings and channels are in.
void afterLoad() {
  RenderTouchFront(CompositeRender);
  RenderTouchMatte(CompositeRender);
  RenderTouchPolygons(CompositeRender);
  CompInvalidate();
  CompApplyModes();
  CompRedisplay();
  CompReportUnreadCorrection();
}

}  // namespace

// ---- writing ----

void CompSaveSettings(FILE* file) {
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutStringToken(file, "Module", "Composite");
  ChPutStringToken(file, "Program", "zelko");
  ChPutStringToken(file, "Version", "4.0.2");
  const time_t now = std::time(nullptr);
  char date[64];
  ctime_r(&now, date);  // ends in its own line end, so an empty line follows
  ChPutStringToken(file, "CreationDate", date);
  // The width goes under "FrameHeight" and the height under "FrameWidth": stored setups hold
  // them so, and the reader maps them back the same way.
  ChPutIntToken(file, "FrameHeight", FrameWidth);
  ChPutIntToken(file, "FrameWidth", FrameHeight);
  ChPutFloatToken(file, "FrameAspectRatio", GraphicsScreenAspectRatio);
  ChPutCR(file);
  ChSetIndentLevel(1);
  for (const IntSetting& s : Settings) {
    if (s.boolean) ChPutBooleanToken(file, CompSetupKeywords[s.keyword], *s.value);
    else ChPutIntToken(file, CompSetupKeywords[s.keyword], *s.value);
  }
  ChSetIndentLevel(0);
  lone(file, "End");
}

// False when a motion path or a channel could not be written: the writers leave an empty block
// for one holding a number no reader takes, and the rest of the animation is still written.
bool CompSaveChannels(FILE* file) {
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  ChPutCR(file);
  for (const char* w : {"#", "# motion paths", "#"}) lone(file, w);
  ChPathWriteHeader(file);
  bool written = ChPathSaveOneAscii(file, CompPaths[0]) != 0;
  written = ChPathSaveOneAscii(file, CompPaths[1]) && written;
  ChPutCR(file);
  for (const char* w : {"#", "# animation channels", "#"}) lone(file, w);
  ChWriteHeader(file);
  return ChSaveGroupAscii(file, CeGetChannel(CompEditor)) != 0 && written;
}

void CompSave(char* name) {
  char path[LibraryPathSize];
  setupPath(name, path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageCompSaving, path);
  DveReplaceSetupFiles(path, CompSaveSettings, CompSaveChannels, CompSaveCorrections);
  LibrarySetPermissions(path);
  // Only once the new files are in place does an input without a correction lose its old one.
  const Correction* const corrections[3] = {*correctionOf(0), *correctionOf(1), *correctionOf(2)};
  DveRemoveInputCorrections(path, corrections, correctionCompanion);
  if (!CompResultBuffer) return;
  if (!CompResultSaved) CompGrabViewer(CompResultBuffer);
  const void* source = CompResultBuffer;
  if (!GraphicsRead24 && IP_Buffer) {
    IP_PixSizeChange_Buffer(CompResultBuffer, IP_Buffer, 32, 24);
    source = IP_Buffer;
  }
  if (!Tiles || CompResultSaved) LibrarySaveProxy(path, source);
  else LibrarySaveProxyTile(path, source);
}

// ---- reading ----

int32_t CompSetupKeyword(FILE* file, int index) {
  switch (index) {
    case KwModule: case KwComposite: case KwProgram: case KwVersion: case KwCreationDate: case KwAspect:
    case KwLinetest:
      return 0;
    case KwFrameHeight: return ChGetInt(file, &CompSetupFrameWidth) ? 0 : -1;
    case KwFrameWidth: return ChGetInt(file, &CompSetupFrameHeight) ? 0 : -1;
    case KwEnd:
      // The live field's limit is the previous setup's count: the file's count replaces it.
      CompFrameNumeric.Max = CompFramesNumeric.Value;
      CompFrameNumeric.Value = clampTo(CompFrameNumeric, CompFrameNumeric.Value);
      return 1;
    default: break;
  }
  for (const IntSetting& s : Settings) {
    if (s.keyword != index) continue;
    const int ok = s.boolean ? ChGetBoolean(file, s.value) : ChGetInt(file, s.value);
    if (ok && s.range) *s.value = clampTo(*s.range, *s.value);
    return ok ? 0 : -1;
  }
  return 0;
}

int32_t CompLoadSettings(FILE* file) {
  CompSetupFrameWidth = CompSetupFrameHeight = -1;
  if (!ChGetToken(file, "Module") || !ChGetToken(file, "Composite")) return 0;
  // A file refused part way goes on to the binary reader, which refuses a text file too: the
  // settings taken before the fault are put back, so that a refused file changes nothing.
  int32_t kept[std::size(Settings)];
  for (size_t i = 0; i < std::size(Settings); ++i) kept[i] = *Settings[i].value;
  // A setup without lock lines locks at its own frame, not at the session's lock.
  CompFrontLockFrame = CompBackLockFrame = -1;
  if (ChTokenParseFile(file, CompSetupKeywords, CompSetupKeyword) == 1) return 1;
  for (size_t i = 0; i < std::size(Settings); ++i) *Settings[i].value = kept[i];
  CompSetupFrameWidth = CompSetupFrameHeight = -1;
  return 0;
}

int32_t CompLoadChannels(FILE* file) {
  ChannelStruct* root = CeGetChannel(CompEditor);
  CeChannelReset(CompEditor, root);
  int32_t ok = 0;
  if (ChPathReadOneAscii(file, CompPaths[0]) && ChPathReadOneAscii(file, CompPaths[1])) {
    float version = 0;
    if (ChReadHeader(file, &version)) ok = ChReadGroupAscii(file, root);
  }
  if (SystemScaleSetups) CompScaleSetupIfNeeded();
  return ok;
}

void CompLoad(char* name) {
  char path[LibraryPathSize];
  setupPath(name, path);
  MessageDisplay(MessageCompLoading, path);
  // The corrections go only once a reader has taken the file: a file that cannot be opened or
  // is refused keeps them.
  FILE* file = std::fopen(path, "r");
  if (!file) ErrorUnix("%s", path);
  if (!CompLoadSettings(file)) {
    std::fclose(file);
    CompLoadBinary(name);
    return;
  }
  CompLoadChannels(file);
  std::fclose(file);
  CompDisposeCorrections();
  CompLoadCorrections(path);
  CompSetFrame(float(CompFrameNumeric.Value), 1);
  afterLoad();
}

CompBinarySetup CompDecodeBinary(const uint8_t* b) {
  CompBinarySetup s{};
  s.magic = be::get16(b);
  s.version = be::getf32(b + 4);
  int32_t* const fields[15] = {&s.frame,     &s.frames,    &s.fieldMode,  &s.aaLevel,    &s.softness,
                               &s.quick,     &s.frontMode, &s.backMode,   &s.matteMode,  &s.shadowMode,
                               &s.cropMode,  &s.playLock,  &s.blendMode,  &s.rotation,   &s.scaling};
  for (int i = 0; i < 15; ++i) *fields[i] = int32_t(be::get32(b + 8 + 4 * i));
  return s;
}

void CompLoadBinary(char* name) {
  char path[LibraryPathSize];
  setupPath(name, path);
  MessageDisplay(MessageCompLoading, path);
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) ErrorUnix("%s", path);
  uint8_t bytes[BinarySize] = {};
  ssize_t got = 0;
  while (got < BinarySize) {
    const ssize_t r = ::read(fd, bytes + got, size_t(BinarySize - got));
    if (r <= 0) break;
    got += r;
  }
  ::close(fd);
  // A short file is no setup: its fields would come from bytes never read.
  const CompBinarySetup s = CompDecodeBinary(bytes);
  if (got < BinarySize || s.magic != BinaryMagic) Error(ErrorNotSetup, path);
  if (s.version != BinaryVersion) Error(ErrorSetupVersion, path);
  CompFramesNumeric.Value = clampTo(CompFramesNumeric, s.frames);
  CompFrameNumeric.Max = CompFramesNumeric.Value;
  CompFrameNumeric.Value = clampTo(CompFrameNumeric, s.frame);
  CompFieldMode = s.fieldMode;
  CompAALevelNumeric.Value = clampTo(CompAALevelNumeric, s.aaLevel);
  CompSoftnessNumeric.Value = clampTo(CompSoftnessNumeric, s.softness);
  CompQuickResolutionNumeric.Value = clampTo(CompQuickResolutionNumeric, s.quick);
  CompFrontMode = s.frontMode;
  CompBackMode = s.backMode;
  CompMatteMode = s.matteMode;
  CompShadowMode = s.shadowMode;
  CompEdgeMode = s.cropMode;
  CompPlayLock = s.playLock;
  CompBlendingMode = s.blendMode;
  CompRotationMode = s.rotation;
  CompScalingMode = s.scaling;
  const std::string unread = CompReadCompanions(path);
  CompDisposeCorrections();
  CompLoadCorrections(path);
  // The binary setup holds no lock frames: a locked input locks at the loaded frame.
  CompFrontLockFrame = CompBackLockFrame = -1;
  afterLoad();
  if (!unread.empty()) Error(ErrorUnreadAnimation, unread.c_str());
}

std::string CompReadCompanions(const char* path) {
  const auto channels = [](const char* file, float) { return ChReadAscii(file, CeGetChannel(CompEditor)); };
  return DveReadSetupCompanions(CompEditor, path, CompPaths, 2, channels);
}

void CompRemoveCompanions(const char* path) {
  char name[LibraryPathSize + 16];
  for (const char* suffix : {".channel", ".motionpath"}) {
    companion(name, sizeof name, path, suffix);
    std::remove(name);
  }
}

// ---- correction companions ----

void CompSaveCorrections(const char* path) {
  Correction* const corrections[3] = {*correctionOf(0), *correctionOf(1), *correctionOf(2)};
  DveSaveInputCorrections(path, corrections, correctionCompanion);
}

void CompLoadCorrections(const char* path) {
  Correction** const corrections[3] = {correctionOf(0), correctionOf(1), correctionOf(2)};
  if (DveLoadInputCorrections(path, corrections, CompCorrection, correctionCompanion)) CompLoadInputs();
}

void CompRemoveCorrections(const char* path) {
  const Correction* const none[3] = {};
  DveRemoveInputCorrections(path, none, correctionCompanion);
}

// The setup itself goes first, once the removal is confirmed: a declined one keeps its
// companions and correction sub-setups too.
void CompRemove(char* name) {
  char path[LibraryPathSize];
  setupPath(name, path);
  LibraryRemoveAll(name);
  CompRemoveCompanions(path);
  CompRemoveCorrections(path);
}

// ---- rescaling ----

void CompScaleSetupIfNeeded() {
  if (CompSetupFrameWidth == -1 || CompSetupFrameHeight == -1) return;
  if (CompSetupFrameWidth == FrameWidth && CompSetupFrameHeight == FrameHeight) return;
  if (CompSetupFrameWidth <= 0 || CompSetupFrameHeight <= 0) return;
  CompScaleSetup(float(FrameWidth) / float(CompSetupFrameWidth), float(FrameHeight) / float(CompSetupFrameHeight));
}

void CompScaleSetup(float sx, float sy) {
  const CompNamedChannels& n = CompChannel;
  for (ChannelStruct* c : {n.cameraX, n.x, n.offsetX, n.shearX, n.shadowX, n.shadowShearX, n.cropLeft, n.cropRight,
                           n.tracker1X, n.tracker2X})
    ChScaleValues(c, 0, sx);
  for (ChannelStruct* c : {n.cameraY, n.y, n.offsetY, n.shearY, n.shadowY, n.shadowShearY, n.cropBottom, n.cropTop,
                           n.tracker1Y, n.tracker2Y})
    ChScaleValues(c, 0, sy);
  const float factors[3] = {sx, sy, 1};
  ChPathScale(CompPaths[0], factors);
  ChPathScale(CompPaths[1], factors);
}
