// The DVE's setup files: the text setup (settings, the fifteen motion paths and the whole
// channel tree in one file, with up to three correction sub-setups and a proxy picture), the
// old 152-byte binary setup with its channel and motion-path companions, the rescaling of a
// setup made for another frame size, and the raw key tables of the current channel.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/chIO.h"
#include "channels/chPath_io.h"
#include "channels/channel_io.h"
#include "colour/colour.h"
#include "desktop/desktop.h"
#include "dve/dve.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/bytes/bigendian.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

int32_t DveSetupWidth = -1, DveSetupHeight = -1;

const char* const DveSetupKeywords[DveSetupKeywordCount + 1] = {
    "Module", "3VEvideri", "Program", "Version", "CreationDate", "FrameHeight", "FrameWidth", "FrameAspectRatio",
    "CurrentFrame", "MaxFrames", "FrontMode", "BackMode", "MatteMode", "FrontLockFrame", "BackLockFrame",
    "FieldRenderingMode", "CropMode", "DisplacementMode", "ShadingMode", "BlendMode", "LinetestMode",
    "CurrentCamera", "GridMode", "ShadowMode", "ShoothShadeMode", "PlayLockMode", "SafeActionMode",
    "SafeTitleMode", "QuickResolution", "AntiAliasingLevel", "AntiAliasingSoftness", "DisplacementOffset",
    "ObjectPathMode", "EyePathMode", "InterestPathMode", "Light1PathMode", "Light2PathMode", "Light3PathMode",
    "Light4PathMode", "Light5PathMode", "Light6PathMode", "Light7PathMode", "Light8PathMode", "Axis1PathMode",
    "Axis2PathMode", "Axis3PathMode", "Axis4PathMode", "End", nullptr};

namespace {

constexpr int MessageDveLoading = 363, MessageDveSaving = 364;
constexpr int ErrorNotSetup = 430, ErrorSetupVersion = 431, ErrorRawRead = 432, ErrorRawWrite = 433;
constexpr int ErrorUnreadAnimation = 435;
constexpr uint16_t BinaryMagic = 0xFAF1;
constexpr float BinaryVersion = 3.5f, OldChannelVersion = 1.2f;

enum Keyword : int {
  KwModule, KwDve, KwProgram, KwVersion, KwCreationDate, KwFrameHeight, KwFrameWidth, KwAspect,
  KwFirstSetting,  // "CurrentFrame"; the settings follow in the order they are written
  KwEnd = DveSetupKeywordCount - 1
};

// One stored setting: its field, whether it is a yes/no word, and the numeric field whose
// limits a value read must keep.
struct Setting {
  int32_t* value;
  bool boolean;
  const NumericRecord* range = nullptr;
};
// In keyword order from "CurrentFrame" to "Axis4PathMode".
const Setting Settings[] = {
    // The frame within the count's limits as read; within the count itself once "End" is in.
    {&DveFrameNumeric.Value, false, &DveFramesNumeric},
    {&DveFramesNumeric.Value, false, &DveFramesNumeric},
    {&DveFrontMode, false},
    {&DveBackMode, false},
    {&DveMatteMode, false},
    {&DveFrontLockFrame, false},
    {&DveBackLockFrame, false},
    {&DveFieldMode, true},
    {&DveEdgeMode, false},
    {&DveDisplacementMode, false},
    {&DveLightingMode, false},
    {&DveBlendingMode, false},
    {&DveLinetestMode, true},
    {&DveCameraType, false},
    {&DveGridType, false},
    {&DveShadowMode, true},
    {&DveSmoothShade, true},
    {&DvePlayLock, true},
    {&DveSafeActionMode, true},
    {&DveSafeTitleMode, true},
    {&DveQuickResolutionNumeric.Value, false, &DveQuickResolutionNumeric},
    {&DveAALevelNumeric.Value, false, &DveAALevelNumeric},
    {&DveSoftnessNumeric.Value, false, &DveSoftnessNumeric},
    {&DveDispOffsetNumeric.Value, false, &DveDispOffsetNumeric},
    {&DvePathModes[0], true}, {&DvePathModes[1], true},  {&DvePathModes[2], true},  {&DvePathModes[3], true},
    {&DvePathModes[4], true}, {&DvePathModes[5], true},  {&DvePathModes[6], true},  {&DvePathModes[7], true},
    {&DvePathModes[8], true}, {&DvePathModes[9], true},  {&DvePathModes[10], true}, {&DvePathModes[11], true},
    {&DvePathModes[12], true}, {&DvePathModes[13], true}, {&DvePathModes[14], true},
};
static_assert(KwFirstSetting + int(std::size(Settings)) == KwEnd, "one setting per keyword");

void setupPath(const char* name, char* out) { LibraryMakePath(DveDirectory, DveExtension, name, out, LibraryPathSize); }
void rawPath(const char* name, char* out) { LibraryMakePath(DveDirectory, DveRawExtension, name, out, LibraryPathSize); }

void companion(char* out, size_t size, const char* path, const char* suffix) {
  std::snprintf(out, size, "%s%s", path, suffix);
}

// Whether a file is there to be read (a companion that is not is no fault).
bool present(const char* path) {
  FILE* file = std::fopen(path, "r");
  if (!file) return false;
  std::fclose(file);
  return true;
}

int32_t clampTo(const NumericRecord& field, int32_t v) { return v < field.Min ? field.Min : v > field.Max ? field.Max : v; }

// What both setup readers do once settings and channels are in.
void afterLoad(const char* path) {
  DveDisposeCorrections();
  DveLoadCorrections(path);
  DveInvalidate();
  DveSetFrame(float(DveFrameNumeric.Value), 1);
  DveApplyModes();
  DveRedraw();
  DveReportUnreadCorrection();
}

}  // namespace

// ---- writing ----

void DveWriteSettings(FILE* file) {
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  ChPutStringToken(file, "Module", "3VEvideri");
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
  for (int i = 0; i < int(std::size(Settings)); ++i) {
    const Setting& s = Settings[i];
    const char* keyword = DveSetupKeywords[KwFirstSetting + i];
    if (s.boolean) ChPutBooleanToken(file, keyword, *s.value);
    else ChPutIntToken(file, keyword, *s.value);
  }
  ChSetIndentLevel(0);
  ChPutString(file, "End");
  ChSetIndentOffset(0);
}

// False when a motion path or a channel could not be written: the writers leave an empty block
// for one holding a number no reader takes, and the rest of the animation is still written.
bool DveWriteAnimation(FILE* file) {
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  ChPutCR(file);
  for (const char* w : {"#", "# motion paths", "#"}) ChPutString(file, w);
  ChPathWriteHeader(file);
  bool written = true;
  for (ChPathStruct* path : DveMotionPaths) written = ChPathSaveOneAscii(file, path) && written;
  ChPutCR(file);
  for (const char* w : {"#", "# animation channels", "#"}) ChPutString(file, w);
  ChWriteHeader(file);
  return ChSaveGroupAscii(file, CeGetChannel(DveEditor)) != 0 && written;
}

void DveSave(char* name) {
  char path[LibraryPathSize];
  setupPath(name, path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageDveSaving, path);
  DveReplaceSetupFiles(path, DveWriteSettings, DveWriteAnimation, DveSaveCorrections);
  LibrarySetPermissions(path);
  // Only once the new files are in place does an input without a correction lose its old one.
  DveRemoveUncorrected(path);
  if (!DveResultBuffer) return;
  // The proxy shows the setup as it is now: an out-of-date result is rendered first.
  const int32_t valid = DveResultValid;
  if (!valid) DveRenderQuickToBuffer(DveResultBuffer);
  const void* source = DveResultBuffer;
  if (!GraphicsRead24 && IP_Buffer) {
    IP_PixSizeChange_Buffer(DveResultBuffer, IP_Buffer, 32, 24);
    source = IP_Buffer;
  }
  if (!Tiles || valid) LibrarySaveProxy(path, source);
  else LibrarySaveProxyTile(path, source);
}

// ---- reading ----

int32_t DveReadSetting(FILE* file, int index) {
  switch (index) {
    case KwModule: case KwDve: case KwProgram: case KwVersion: case KwCreationDate: case KwAspect:
      return 0;
    case KwFrameHeight: return ChGetInt(file, &DveSetupWidth) ? 0 : -1;
    case KwFrameWidth: return ChGetInt(file, &DveSetupHeight) ? 0 : -1;
    case KwEnd:
      // The live field's limit is the previous setup's count: the file's count replaces it.
      DveFrameNumeric.Max = DveFramesNumeric.Value;
      DveFrameNumeric.Value = clampTo(DveFrameNumeric, DveFrameNumeric.Value);
      return 1;
    default: break;
  }
  if (index < KwFirstSetting || index >= KwEnd) return 0;
  const Setting& s = Settings[index - KwFirstSetting];
  int32_t v = 0;
  const int ok = s.boolean ? ChGetBoolean(file, &v) : ChGetInt(file, &v);
  if (!ok) return -1;
  *s.value = s.range ? clampTo(*s.range, v) : v;
  return 0;
}

int32_t DveReadSettings(FILE* file) {
  DveSetupWidth = DveSetupHeight = -1;
  if (!ChGetToken(file, "Module") || !ChGetToken(file, "3VEvideri")) return 0;
  // A file refused part way goes on to the binary reader, which refuses a text file too: the
  // settings taken before the fault are put back, so that a refused file changes nothing.
  int32_t kept[std::size(Settings)];
  for (size_t i = 0; i < std::size(Settings); ++i) kept[i] = *Settings[i].value;
  // A setup without lock lines locks at its own frame, not at the session's lock.
  DveFrontLockFrame = DveBackLockFrame = -1;
  if (ChTokenParseFile(file, DveSetupKeywords, DveReadSetting) == 1) return 1;
  for (size_t i = 0; i < std::size(Settings); ++i) *Settings[i].value = kept[i];
  DveSetupWidth = DveSetupHeight = -1;
  return 0;
}

void DveReadAnimation(FILE* file) {
  CeBackupChannel(DveEditor);
  int32_t read = 0;
  while (read < DvePathCount && ChPathReadOneAscii(file, DveMotionPaths[read])) ++read;
  bool whole = false;
  if (read == DvePathCount) {
    float version = 0;
    whole = ChReadHeader(file, &version) && ChReadGroupAscii(file, CeGetChannel(DveEditor));
  }
  // The rescale adapts the file's positions to this frame size. A setup cut short leaves the
  // session's own keys in the tree or the paths, which were never the file's: nothing is
  // scaled, so that loading such a file again changes nothing more.
  if (whole && SystemScaleSetups) DveRescaleSetup();
}

void DveLoad(char* name) {
  char path[LibraryPathSize];
  setupPath(name, path);
  MessageDisplay(MessageDveLoading, path);
  FILE* file = std::fopen(path, "r");
  if (!file) ErrorUnix("%s", path);
  if (!DveReadSettings(file)) {
    std::fclose(file);
    DveLoadBinary(name);
    return;
  }
  DveReadAnimation(file);
  std::fclose(file);
  afterLoad(path);
}

DveBinarySetup DveDecodeBinary(const uint8_t* b) {
  DveBinarySetup s{};
  s.magic = be::get16(b);
  s.version = be::getf32(b + 4);
  int32_t* const fields[16] = {&s.frame,        &s.frames,       &s.fieldMode,  &s.aaLevel,
                               &s.softness,     &s.quick,        &s.frontMode,  &s.backMode,
                               &s.matteMode,    &s.displacementMode, &s.lightingMode, &s.shadowMode,
                               &s.edgeMode,     &s.smoothShade,  &s.playLock,   &s.blendingMode};
  for (int i = 0; i < 16; ++i) *fields[i] = int32_t(be::get32(b + 8 + 4 * i));
  return s;
}

void DveLoadBinary(char* name) {
  char path[LibraryPathSize];
  setupPath(name, path);
  MessageDisplay(MessageDveLoading, path);
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) ErrorUnix("%s", path);
  uint8_t bytes[DveBinarySetupSize] = {};
  ssize_t got = 0;
  while (got < DveBinarySetupSize) {
    const ssize_t r = ::read(fd, bytes + got, size_t(DveBinarySetupSize - got));
    if (r <= 0) break;
    got += r;
  }
  ::close(fd);
  // A short file holds no whole record: none of its fields is taken.
  const DveBinarySetup s = DveDecodeBinary(bytes);
  if (got < DveBinarySetupSize || s.magic != BinaryMagic) Error(ErrorNotSetup, path);
  if (s.version != BinaryVersion) Error(ErrorSetupVersion, path);
  DveFramesNumeric.Value = clampTo(DveFramesNumeric, s.frames);
  DveFrameNumeric.Max = DveFramesNumeric.Value;
  DveFrameNumeric.Value = clampTo(DveFrameNumeric, s.frame);
  DveFieldMode = s.fieldMode;
  DveAALevelNumeric.Value = clampTo(DveAALevelNumeric, s.aaLevel);
  DveSoftnessNumeric.Value = clampTo(DveSoftnessNumeric, s.softness);
  DveQuickResolutionNumeric.Value = clampTo(DveQuickResolutionNumeric, s.quick);
  DveFrontMode = s.frontMode;
  DveBackMode = s.backMode;
  DveMatteMode = s.matteMode;
  DveDisplacementMode = s.displacementMode;
  DveLightingMode = s.lightingMode;
  DveShadowMode = s.shadowMode;
  DveEdgeMode = s.edgeMode;
  DveSmoothShade = s.smoothShade;
  DvePlayLock = s.playLock;
  DveBlendingMode = s.blendingMode;
  const std::string unread = DveReadCompanions(path);
  // The binary setup holds no lock frames: a locked input locks at the loaded frame.
  DveFrontLockFrame = DveBackLockFrame = -1;
  afterLoad(path);
  if (!unread.empty()) Error(ErrorUnreadAnimation, unread.c_str());
}

std::string DveReadSetupCompanions(ChannelEditorStruct* editor, const char* path, ChPathStruct** paths, int32_t count,
                                   int32_t (*channels)(const char* file, float version)) {
  char channelFile[LibraryPathSize + 16], pathFile[LibraryPathSize + 16];
  companion(channelFile, sizeof channelFile, path, ".channel");
  companion(pathFile, sizeof pathFile, path, ".motionpath");
  CeBackupChannel(editor);
  float version = 0;
  if (!ChReadVersionAscii(channelFile, &version)) return {};
  const char* unread = nullptr;
  if (present(pathFile) && !ChPathArrayReadAscii(pathFile, paths, count)) unread = pathFile;
  else if (!channels(channelFile, version)) unread = channelFile;
  if (!unread) return {};
  // The backup holds the tree as it was and, through their timing channels, the paths: undo
  // trades them for the half-read ones, and a new backup keeps a later undo from bringing
  // those back.
  CeChannelUndo(editor);
  CeBackupChannel(editor);
  return unread;
}

std::string DveReadCompanions(const char* path) {
  const auto channels = [](const char* file, float version) {
    if (version == OldChannelVersion) return DveReadOldChannels(file);
    return ChReadAscii(file, CeGetChannel(DveEditor));
  };
  return DveReadSetupCompanions(DveEditor, path, DveMotionPaths, DvePathCount, channels);
}

int32_t DveReadOldChannels(const char* channels) {
  ChannelStruct* root = CeGetChannel(DveEditor);
  ChSetSelected(root, 1);
  // Files of that version hold no blocks for these: they are not read, and keep their keys
  // across the read, which starts from a reset tree.
  static const char* const absent[4] = {"object/shear", "object/shadow/scale", "object/shadow/shear",
                                        "object/material/blur"};
  ChannelStruct* kept[4] = {};
  for (int i = 0; i < 4; ++i) {
    ChannelStruct* c = ChGetFromFullName(root, absent[i]);
    ChSetSelected(c, 0);
    kept[i] = ChCopy(c);
  }
  const int32_t read = ChReadAsciiSelected(channels, root);
  for (int i = 0; i < 4; ++i) {
    ChCopyInnarsNoCB(kept[i], ChGetFromFullName(root, absent[i]));
    ChDispose(&kept[i]);
  }
  ChSetSelected(root, 0);
  if (DveCurrentChannel) ChSetSelected(DveCurrentChannel, 1);
  return read;
}

void DveRemoveCompanions(const char* path) {
  char name[LibraryPathSize + 16];
  for (const char* suffix : {".channel", ".motionpath"}) {
    companion(name, sizeof name, path, suffix);
    std::remove(name);
  }
}

// The setup itself goes first, once the removal is confirmed: a declined one keeps its
// companions and correction sub-setups too.
void DveRemove(char* name) {
  char path[LibraryPathSize];
  setupPath(name, path);
  LibraryRemoveAll(name);
  DveRemoveCompanions(path);
  DveRemoveCorrections(path);
}

// ---- rescaling ----

void DveRescaleSetup() {
  if (DveSetupWidth == -1 || DveSetupHeight == -1) return;
  if (DveSetupWidth == FrameWidth && DveSetupHeight == FrameHeight) return;
  if (DveSetupWidth <= 0 || DveSetupHeight <= 0) return;
  const float sx = float(FrameWidth) / float(DveSetupWidth);
  const float sy = float(FrameHeight) / float(DveSetupHeight);
  const float sz = DveCameraDistance(FrameHeight) / DveCameraDistance(DveSetupHeight);
  DveScaleChannels(sx, sy, sz);
}

void DveScaleChannels(float sx, float sy, float sz) {
  ChannelStruct* root = CeGetChannel(DveEditor);
  const float factors[3] = {sx, sy, sz};
  const auto scaleGroup = [&](const char* group) {
    static const char* const axes[3] = {"/x", "/y", "/z"};
    char name[96];
    for (int a = 0; a < 3; ++a) {
      std::snprintf(name, sizeof name, "%s%s", group, axes[a]);
      if (ChannelStruct* c = ChGetFromFullName(root, name)) ChScaleValues(c, 0, factors[a]);
    }
  };
  for (const char* group : {"camera/position", "camera/interest", "object/translate", "object/offset", "object/shear",
                            "object/shadow/translate", "object/shadow/shear", "object/displacement"})
    scaleGroup(group);
  char name[96];
  for (int n = 1; n <= 8; ++n)
    for (const char* part : {"position", "direction"}) {
      std::snprintf(name, sizeof name, "lights/light%d/%s", n, part);
      scaleGroup(name);
    }
  for (int n = 1; n <= 4; ++n) {
    std::snprintf(name, sizeof name, "axes/axis%d/translate", n);
    scaleGroup(name);
  }
  const DveNamedChannels& c = DveChannel;
  ChScaleValues(c.cropLeft, 0, sx);
  ChScaleValues(c.cropRight, 0, sx);
  ChScaleValues(c.cropBottom, 0, sy);
  ChScaleValues(c.cropTop, 0, sy);
  for (ChPathStruct* path : DveMotionPaths) ChPathScale(path, factors);
}

// ---- raw key tables ----

void DveRawLoad(char* name) {
  ChannelStruct* current = CeGetCurrentChannel(DveEditor);
  if (!current) return;
  char path[LibraryPathSize];
  rawPath(name, path);
  MessageDisplay(MessageDveLoading, path);
  CeBackupChannel(DveEditor);
  if (!ChReadRawKeys(path, current)) Error(ErrorRawRead, "dve", path);
  DveInvalidate();
  DveSetFrame(float(DveFrameNumeric.Value), 1);
  DveRedraw();
}

void DveRawSave(char* name) {
  ChannelStruct* current = CeGetCurrentChannel(DveEditor);
  if (!current) return;
  char path[LibraryPathSize];
  rawPath(name, path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageDveSaving, path);
  if (!ChWriteRawKeys(path, current, 1.0f, float(DveFramesNumeric.Value), 1.0f)) Error(ErrorRawWrite, "dve", path);
  LibrarySetPermissions(path);
}

void DveRawRemove(char* name) {
  char path[LibraryPathSize];
  rawPath(name, path);
  std::remove(path);
}
