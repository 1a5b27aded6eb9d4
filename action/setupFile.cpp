// The Action setup file: writing the four sections, reading them into scratch state and then
// into the module, the resize to the current frame geometry and the proxy picture.
#include "action/setupFile.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "action/action.h"
#include "action/actionEditor.h"
#include "action/actionLayer.h"
#include "action/actionLayerSetups.h"
#include "action/indirect.h"
#include "action/layerEdit.h"
#include "action/layerImage.h"
#include "action/oldSetup.h"
#include "action/process.h"
#include "action/render.h"
#include "action/setup.h"
#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/chIO.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "channels/vector.h"
#include "desktop/desktop.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "zevezazave/frameGeometry.h"

int32_t ActionSavedWidth = -1, ActionSavedHeight = -1;
float ActionSavedAspect = -1.0f;

namespace {

constexpr int MessageLoading = 293;
constexpr int MessageSaving = 294;
constexpr int ErrorDamaged = 461;
constexpr int ErrorNotLibraryName = 462;
constexpr int ErrorSceneUnwritable = 463;
constexpr int16_t BusyCursor = 0;
// A setup larger than this is not one the program wrote.
constexpr long SetupSizeMax = 256L << 20;

// The order is the token number the settings reader dispatches on.
enum : int {
  KwModule,
  KwAction,
  KwProgram,
  KwVersion,
  KwCreationDate,
  KwFrameHeight,
  KwFrameWidth,
  KwFrameAspectRatio,
  KwCurrentFrame,
  KwMaxFrames,
  KwFieldRenderingMode,
  KwWireframeMode,
  KwShadingMode,
  KwTextureMode,
  KwZBufferMode,
  KwLinetestMode,
  KwBlendMode,
  KwCurrentCamera,
  KwGridMode,
  KwPlayLockMode,
  KwSafeActionMode,
  KwSafeTitleMode,
  KwQuickResolution,
  KwAntiAliasingLevel,
  KwAntiAliasingSoftness,
  KwMotionBlurMode,
  KwMotionBlurShutter,
  KwMotionBlurSamples,
  KwEnd,
};
const char* const SettingsKeywords[] = {
    "Module", "Action", "Program", "Version", "CreationDate", "FrameHeight", "FrameWidth", "FrameAspectRatio",
    "CurrentFrame", "MaxFrames", "FieldRenderingMode", "WireframeMode", "ShadingMode", "TextureMode",
    "ZBufferMode", "LinetestMode", "BlendMode", "CurrentCamera", "GridMode", "PlayLockMode", "SafeActionMode",
    "SafeTitleMode", "QuickResolution", "AntiAliasingLevel", "AntiAliasingSoftness", "MotionBlurMode",
    "MotionBlurShutter", "MotionBlurSamples", "End", nullptr};

const ChFlagTableEntry ZBufferNames[] = {{0, "no"}, {1, "yes"}, {2, "shadowMix"}, {-1, "END_OF_TABLE"}};

const char* Word(int keyword) { return SettingsKeywords[keyword]; }

// ---- the settings block ----

// What a settings block gives: the settings with the menu fields' values, and the geometry.
struct SettingsRead {
  ActionSettings settings;
  int32_t width = -1, height = -1;
  float aspect = -1.0f;
};
SettingsRead* Reading = nullptr;

// The live settings with the values the numeric fields hold.
ActionSettings LiveSettings() {
  ActionSettings s = ActionCurrentSettings;
  ActionSettingsCapture(&s);
  return s;
}

int ReadBoolean(FILE* file, int32_t* value) {
  int32_t v = 0;
  if (!ChGetBoolean(file, &v)) return -1;
  *value = v;
  return 0;
}

int ReadInt(FILE* file, int32_t* value) { return ChGetInt(file, value) ? 0 : -1; }

// A float of a numeric field is held within the field's range; a word that is no number
// (nan) is a damaged block.
int ReadFloatWithin(FILE* file, float* value, const NumericRecord& field) {
  float v = 0;
  if (!ChGetFloat(file, &v) || std::isnan(v)) return -1;
  *value = v < field.FloatMin ? field.FloatMin : v > field.FloatMax ? field.FloatMax : v;
  return 0;
}

int32_t Within(int32_t v, const NumericRecord& field) { return v < field.Min ? field.Min : v > field.Max ? field.Max : v; }

int SettingsRule(FILE* file, int index) {
  SettingsRead& r = *Reading;
  ActionSettings& s = r.settings;
  switch (index) {
    case KwFrameHeight: return ReadInt(file, &r.width);  // the crossed pair of the writer
    case KwFrameWidth: return ReadInt(file, &r.height);
    case KwFrameAspectRatio: return ChGetFloat(file, &r.aspect) ? 0 : -1;
    case KwCurrentFrame: return ReadInt(file, &s.CurrentFrame);
    case KwMaxFrames: return ReadInt(file, &s.MaxFrames);
    case KwFieldRenderingMode: return ReadBoolean(file, &s.FieldRenderingMode);
    case KwWireframeMode: return ReadBoolean(file, &s.WireframeMode);
    case KwShadingMode: return ReadBoolean(file, &s.ShadingMode);
    case KwTextureMode: return ReadBoolean(file, &s.TextureMode);
    case KwZBufferMode: return ChGetMix(file, &s.ZBufferMode, ZBufferNames) ? 0 : -1;
    case KwLinetestMode: return ReadBoolean(file, &s.LinetestMode);
    case KwCurrentCamera: return ReadInt(file, &s.CurrentCamera);
    case KwGridMode: return ReadInt(file, &s.GridMode);
    case KwPlayLockMode: return ReadBoolean(file, &s.PlayLockMode);
    case KwSafeActionMode: return ReadBoolean(file, &s.SafeActionMode);
    case KwSafeTitleMode: return ReadBoolean(file, &s.SafeTitleMode);
    case KwQuickResolution: return ReadInt(file, &s.QuickResolution);
    case KwAntiAliasingLevel: return ReadInt(file, &s.AntiAliasingLevel);
    case KwAntiAliasingSoftness: return ReadFloatWithin(file, &s.AntiAliasingSoftness, ActionSoftnessNumeric);
    case KwMotionBlurMode: return ReadBoolean(file, &s.MotionBlurMode);
    case KwMotionBlurShutter: return ReadFloatWithin(file, &s.MotionBlurShutter, ActionMotionBlurShutterNumeric);
    case KwMotionBlurSamples: return ReadInt(file, &s.MotionBlurSamples);
    case KwEnd: return 1;
    default: return 0;  // header words and BlendMode: their values are skipped as unknown words
  }
}

// The values that index views and frames must lie within them; the counts of the numeric
// fields are held within their fields (motion-blur samples of 0 would divide the shutter by 0).
// An anti-aliasing level no title names renders one sample without jitter, as level 0 does,
// and is taken as 0.
bool SettingsUsable(ActionSettings& s) {
  if (s.MaxFrames < 1 || s.CurrentFrame < 1 || s.CurrentFrame > s.MaxFrames) return false;
  if (s.CurrentCamera < 0 || s.CurrentCamera > 4) return false;
  if (s.AntiAliasingLevel < 0 || s.AntiAliasingLevel > 6) s.AntiAliasingLevel = 0;
  s.QuickResolution = Within(s.QuickResolution, ActionQuickResolutionNumeric);
  s.MotionBlurSamples = Within(s.MotionBlurSamples, ActionMotionBlurStepNumeric);
  return true;
}

// 1 when a whole settings block was read into r, 0 when the file does not begin with the
// text header, -1 for a damaged block.
int32_t ReadSettingsInto(FILE* file, SettingsRead& r) {
  r.width = r.height = -1;
  r.aspect = -1.0f;
  if (!ChGetToken(file, Word(KwModule)) || !ChGetToken(file, Word(KwAction))) return 0;
  r.settings.LinetestMode = 0;  // a file without the keyword leaves it off
  Reading = &r;
  const int ok = ChTokenParseFile(file, SettingsKeywords, SettingsRule);
  Reading = nullptr;
  return ok == 1 && SettingsUsable(r.settings) ? 1 : -1;
}

void ApplySettings(const SettingsRead& r) {
  const int32_t indirect = ActionCurrentSettings.Indirect;
  ActionCurrentSettings = r.settings;
  ActionCurrentSettings.Indirect = indirect;
  ActionSettingsApply(&ActionCurrentSettings);
  ActionSavedWidth = r.width;
  ActionSavedHeight = r.height;
  ActionSavedAspect = r.aspect;
}

// ---- the sections into a target ----

// Where a read puts the sections: the live module or scratch copies of it.
struct Target {
  SettingsRead settings;
  CoEditor* editor;
  ActionLayerList* layers;  // null: the layer section is passed over
};

// A pushed-back word of an earlier read would be taken as the first word of this one.
void ForgetPushedWord() {
  char word[ChPushSize];
  ChGetString(nullptr, word);
}

int32_t ReadScene(FILE* file, CoEditor* editor, int32_t interactive) {
  float version = 0;
  if (!CoNodeReadHeader(file, &version)) return 0;
  CoEditorDoDeleteAll(editor, interactive);
  return CoNodeReadFileOne(file, CoEditorGetDatabase(editor)) ? 1 : 0;
}

// The layer block read into list, which stands in for the module's list meanwhile.
int32_t ReadLayers(FILE* file, ActionLayerList* list) {
  const ActionLayersStandIn in(list);
  return ActionLayerRead(file);
}

int32_t ReadCameraInto(FILE* file, CoEditor* editor) {
  float version = 0;
  if (!ChReadHeader(file, &version)) return 0;
  CoEditorCameraReset(editor, ActionCameraDistance(), 40.0f, 1.0f, 10000.0f);
  return ChReadGroupAscii(file, CoEditorCameraGetChannel(editor)) ? 1 : 0;
}

enum class Outcome { Read, NotSetup, Damaged };

// The sections after the settings block, in file order. Stops at the first damaged one.
Outcome ReadRest(FILE* file, Target& t, int32_t interactive) {
  if (!ReadScene(file, t.editor, interactive)) return Outcome::Damaged;
  if (t.layers ? !ReadLayers(file, t.layers) : !ActionLayerSkipRead(file)) return Outcome::Damaged;
  if (!ReadCameraInto(file, t.editor)) return Outcome::Damaged;
  return Outcome::Read;
}

// A copy of the file's bytes, so that both passes read the same setup.
bool Slurp(FILE* file, std::string& text) {
  char block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) {
    text.append(block, n);
    if (long(text.size()) > SetupSizeMax) return false;
  }
  return !std::ferror(file);
}

FILE* Open(std::string& text) { return fmemopen(text.data(), text.size(), "r"); }

// The scratch pass: every section read into copies of the module's state.
Outcome Verify(std::string& text, bool keepLayers) {
  FILE* file = Open(text);
  if (!file) return Outcome::Damaged;
  ForgetPushedWord();
  Target t{{LiveSettings()}, nullptr, nullptr};
  Outcome outcome = Outcome::Damaged;
  const int32_t settings = ReadSettingsInto(file, t.settings);
  // A settings block that cannot be read is how a setup of another form shows itself.
  if (settings <= 0) outcome = Outcome::NotSetup;
  else {
    ActionScratchScene scratch(!keepLayers);
    t.editor = scratch.editor;
    t.layers = scratch.layers;
    // The node kinds make their nodes in the database being read: the scratch scene here.
    if (scratch.ready()) outcome = ReadRest(file, t, 0);
  }
  std::fclose(file);
  return outcome;
}

// The pass into the module, once the scratch pass read every section.
bool Apply(std::string& text, bool keepLayers, int32_t interactive) {
  FILE* file = Open(text);
  if (!file) return false;
  ForgetPushedWord();
  Target t{{LiveSettings()}, ActionEditor, keepLayers ? nullptr : ActionLayers};
  bool ok = ReadSettingsInto(file, t.settings) > 0;
  if (ok) {
    ApplySettings(t.settings);
    ok = ReadRest(file, t, interactive) == Outcome::Read;
  }
  std::fclose(file);
  return ok;
}

// After the layer section was read: the clips found again on the desktop, the layer setups
// loaded, the layers brought to the current frame and the current layer shown again.
void LayersLoaded(const char* path) {
  ActionLayerClipFindAll();
  const std::string base = ActionSetupBase(path);
  ActionLayerLoadKeyer(base.c_str());
  ActionLayerLoadCorrect(base.c_str());
  if (ActionServices.layersLoadFrame) ActionServices.layersLoadFrame(ActionFrameNumeric.Value, 1);
  ActionLayerSetCurrent(ActionLayerGetCurrent(), &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
}

// A plain file name: not empty, no directory or host, not hidden.
bool Plain(const char* name) {
  return name[0] != '\0' && name[0] != '.' && !std::strchr(name, '/') && !std::strchr(name, ':');
}

class CursorKept {
 public:
  CursorKept() : previous_(CursorChange(BusyCursor)) {}
  ~CursorKept() { CursorChange(previous_); }
  CursorKept(const CursorKept&) = delete;
  CursorKept& operator=(const CursorKept&) = delete;

 private:
  int16_t previous_;
};

// The temporary name a setup is written under before it replaces the old one.
std::string Temporary(const char* path) { return std::string(path) + ".new"; }

// A new file at the temporary name of path, never through a link planted there.
FILE* CreateTemporary(const char* path) {
  const std::string name = Temporary(path);
  unlink(name.c_str());
  const int fd = LibraryCreate(name.c_str(), false, LibraryPermissions, true);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "w");
  if (!file) {
    close(fd);
    unlink(name.c_str());
  }
  return file;
}

bool Finish(FILE* file) {
  const bool good = std::fflush(file) == 0 && !std::ferror(file);
  return std::fclose(file) == 0 && good;
}

void RemoveCompanion(const char* path, const char* suffix) { std::remove((std::string(path) + suffix).c_str()); }

}  // namespace

// ---- paths ----

int32_t ActionSetupPath(const char* name, const char* extension, char* path, int32_t quiet) {
  bool plain = false;
  try {
    if (name) {
      LibraryMakePath(ActionDirectory, extension, name, path, LibraryPathSize);
      char file[LibraryPathSize];
      std::snprintf(file, sizeof file, "%s", Library_File);
      if (Plain(file)) {
        // A full path is taken as it is only when the plain name gives the same path.
        char again[LibraryPathSize];
        LibraryMakePath(ActionDirectory, extension, file, again, LibraryPathSize);
        plain = std::strcmp(again, path) == 0;
      }
    }
  } catch (const ErrorUnwind& e) {
    if (e.fatal || !quiet) throw;
  }
  if (plain) return 1;
  if (path) path[0] = '\0';
  if (!quiet) Error(ErrorNotLibraryName, name ? name : "");
  return 0;
}

std::string ActionSetupBase(const char* path) {
  std::string base = path;
  const std::string dotted = std::string(".") + ActionExtension;
  if (base.size() > dotted.size() && base.compare(base.size() - dotted.size(), dotted.size(), dotted) == 0)
    base.resize(base.size() - dotted.size());
  return base;
}

// ---- sections ----

void ActionSaveSettings(FILE* file) {
  const ActionSettings s = LiveSettings();
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  ChPutStringToken(file, Word(KwModule), Word(KwAction));
  ChPutStringToken(file, Word(KwProgram), "zelko");
  ChPutStringToken(file, Word(KwVersion), "4.0.2");
  const std::time_t now = std::time(nullptr);
  char date[64];
  if (!ctime_r(&now, date)) std::strcpy(date, "\n");
  ChPutStringToken(file, Word(KwCreationDate), date);  // the date ends its own line
  // The width goes under "FrameHeight" and the height under "FrameWidth": stored setups hold
  // them so, and the reader maps them back the same way.
  ChPutIntToken(file, Word(KwFrameHeight), FrameWidth);
  ChPutIntToken(file, Word(KwFrameWidth), FrameHeight);
  ChPutFloatToken(file, Word(KwFrameAspectRatio), GraphicsScreenAspectRatio);
  ChPutCR(file);
  ChSetIndentLevel(1);
  ChPutIntToken(file, Word(KwCurrentFrame), s.CurrentFrame);
  ChPutIntToken(file, Word(KwMaxFrames), s.MaxFrames);
  ChPutBooleanToken(file, Word(KwFieldRenderingMode), s.FieldRenderingMode);
  ChPutBooleanToken(file, Word(KwShadingMode), s.ShadingMode);
  ChPutBooleanToken(file, Word(KwTextureMode), s.TextureMode);
  ChPutBooleanToken(file, Word(KwWireframeMode), s.WireframeMode);
  ChPutMixToken(file, Word(KwZBufferMode), s.ZBufferMode, ZBufferNames);
  ChPutBooleanToken(file, Word(KwLinetestMode), s.LinetestMode);
  ChPutIntToken(file, Word(KwCurrentCamera), s.CurrentCamera);
  ChPutIntToken(file, Word(KwGridMode), s.GridMode);
  ChPutBooleanToken(file, Word(KwPlayLockMode), s.PlayLockMode);
  ChPutBooleanToken(file, Word(KwSafeActionMode), s.SafeActionMode);
  ChPutBooleanToken(file, Word(KwSafeTitleMode), s.SafeTitleMode);
  ChPutIntToken(file, Word(KwQuickResolution), s.QuickResolution);
  ChPutIntToken(file, Word(KwAntiAliasingLevel), s.AntiAliasingLevel);
  ChPutFloatToken(file, Word(KwAntiAliasingSoftness), s.AntiAliasingSoftness);
  ChPutBooleanToken(file, Word(KwMotionBlurMode), s.MotionBlurMode);
  ChPutFloatToken(file, Word(KwMotionBlurShutter), s.MotionBlurShutter);
  ChPutIntToken(file, Word(KwMotionBlurSamples), s.MotionBlurSamples);
  ChSetIndentLevel(0);
  ChPutString(file, Word(KwEnd));
  ChSetIndentOffset(0);
}

int32_t ActionReadSettings(FILE* file) {
  SettingsRead r{LiveSettings()};
  if (ReadSettingsInto(file, r) <= 0) return 0;
  ApplySettings(r);
  return 1;
}

int32_t ActionSaveNodes(FILE* file) {
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  ChPutCR(file);
  for (const char* line : {"#", "# node database", "#"}) ChPutString(file, line);
  CoNodeSaveHeader(file);
  const int32_t written = CoNodeSaveFileOne(file, CoDatabaseGetRoot(CoEditorGetDatabase(ActionEditor)));
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  return written;
}

int32_t ActionReadNodes(FILE* file, int32_t interactive) { return ReadScene(file, ActionEditor, interactive); }

// False when a channel could not be written: the channel writer leaves an empty block for a
// channel holding a number no reader takes, and the rest of the group is still written.
bool ActionSaveCamera(FILE* file) {
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  ChPutCR(file);
  for (const char* line : {"#", "# camera channels", "#"}) ChPutString(file, line);
  ChWriteHeader(file);
  const bool written = ChSaveGroupAscii(file, CoEditorCameraGetChannel(ActionEditor)) != 0;
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  return written;
}

int32_t ActionReadCamera(FILE* file) {
  float version = 0;
  if (!ChReadHeader(file, &version)) return 0;
  ActionCameraReset();
  return ChReadGroupAscii(file, CoEditorCameraGetChannel(ActionEditor)) ? 1 : 0;
}

// ---- saving ----

void ActionSaveAll(const char* name, int32_t ask) {
  char path[LibraryPathSize];
  ActionSetupPath(name, ActionExtension, path, 0);
  if (ask && !LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageSaving, path);
  // The new setup is complete before anything of the old one is removed: a failed write
  // leaves the old setup and its companions as they were.
  FILE* file = CreateTemporary(path);
  if (!file) ErrorUnix("%s", path);
  ActionSaveSettings(file);
  const bool scene = ActionSaveNodes(file) != 0;
  const bool layers = ActionLayerSave(file) != 0;
  const bool camera = ActionSaveCamera(file);
  const std::string temporary = Temporary(path);
  // A setup without its scene would read back as damaged: the old one stays.
  if (!scene) {
    Finish(file);
    unlink(temporary.c_str());
    Error(ErrorSceneUnwritable, path);
  }
  // Nor one whose channels could not all be written. The stream is sound then, so errno names
  // no fault of its own.
  if (!layers || !camera) {
    Finish(file);
    unlink(temporary.c_str());
    errno = EINVAL;
    ErrorUnix("%s", path);
  }
  if (!Finish(file) || std::rename(temporary.c_str(), path) != 0) {
    const int e = errno;
    unlink(temporary.c_str());
    errno = e;
    ErrorUnix("%s", path);
  }
  // While Action edits a setup for another module, that setup takes the name it was saved
  // under: the caller refers to this file once the edit ends.
  ActionTotalSetupSetName(ActionIndirectSetup(), path);
  RemoveCompanion(path, ".nodes");
  RemoveCompanion(path, ".camera");
  const std::string base = ActionSetupBase(path);
  LibrarySetPermissions(path);
  // Every layer file that can be written is; the first that could not fails the save. Each
  // replaces its file whole, so one that could not be written leaves the previous save's;
  // only the files of what the layers no longer carry go, once the others are written.
  std::string failed = ActionLayerSaveKeyer(base.c_str());
  int error = errno;
  const std::string corrections = ActionLayerSaveCorrect(base.c_str());
  if (failed.empty()) failed = corrections, error = errno;
  ActionLayerRemoveUnsaved(base.c_str());
  if (!failed.empty()) {
    errno = error;
    ErrorUnix("%s", failed.c_str());
  }
  ActionSaveProxy(path);
}

void ActionSaveProxy(const char* path) {
  if (!ActionResultBuffer) return;
  const int32_t valid = ActionResultIsValid();
  // The proxy shows the setup as it is on display when no valid render is at hand.
  if (!valid) ActionGrabInteractive(ActionResultBuffer);
  const void* source = ActionResultBuffer;
  if (!GraphicsRead24 && IP_Buffer) {
    IP_PixSizeChange_Buffer(ActionResultBuffer, IP_Buffer, 32, 24);
    source = IP_Buffer;
  }
  if (Tiles && !valid) LibrarySaveProxyTile(path, source);
  else LibrarySaveProxy(path, source);
}

// ---- loading ----

ActionScratchScene::ActionScratchScene(bool withLayers) : editor(ActionEditorAllocate()), withLayers_(withLayers) {
  if (!withLayers || !(layers = ActionLayersAllocate())) return;
  ActionLayersInit(layers, 1);
  ActionLayerChannelsInit(layers);
}

ActionScratchScene::~ActionScratchScene() {
  ActionLayersDispose(&layers);
  CoEditorDispose(&editor);
}

ActionLayersStandIn::ActionLayersStandIn(ActionLayerList* list) : live_(ActionLayers) { ActionLayers = list; }
ActionLayersStandIn::~ActionLayersStandIn() { ActionLayers = live_; }

int32_t ActionLoadAll(const char* name, int32_t quiet) {
  const bool keepLayers = !quiet && ActionSetupMode == 1;
  char path[LibraryPathSize];
  if (!ActionSetupPath(name, ActionExtension, path, quiet)) return 0;
  if (!quiet) MessageDisplay(MessageLoading, path);
  FILE* file = std::fopen(path, "r");
  if (!file) {
    if (quiet) return 0;
    ErrorUnix("%s", path);
  }
  std::string text;
  const bool whole = Slurp(file, text);
  std::fclose(file);
  const Outcome outcome = whole ? Verify(text, keepLayers) : Outcome::Damaged;
  // Not a text setup: it may be one of the older binary form, whose reader reports (or, quiet,
  // answers 0 for) a file that is neither.
  if (outcome == Outcome::NotSetup) return ActionLoadOld(path, quiet ? 0 : 1);
  if (outcome != Outcome::Read) {
    if (quiet) return 0;
    Error(ErrorDamaged, path);
  }

  // The file is whole: only now does the module's state give way to it.
  CursorKept cursor;
  ActionBackupChannels();
  // Every layer's keyer, corrections, crop, blur, locks and slips start again from the file.
  ActionLayerReset(-1);
  if (ActionChannelEditor) CeSetCurrentChannel(ActionChannelEditor, nullptr);
  const bool applied = Apply(text, keepLayers, quiet ? 0 : 1);
  if (!keepLayers) LayersLoaded(path);
  ActionCameraTypeApply();
  if (SystemScaleSetups) ActionScaleSetup();
  if (!applied) {
    if (quiet) return 0;
    Error(ErrorDamaged, path);
  }
  return 1;
}

void ActionLoadFinish() {
  ActionTextureModeChange();
  ActionLayerUpdateNodes(CoEditorGetDatabase(ActionEditor), -1);
  ActionEditorModesApply();
  ActionGotoFrame();
  ActionResultInvalidate();
}

// ---- resize ----

void ActionScaleSetup() {
  if (ActionSavedWidth <= 0 || ActionSavedHeight <= 0 || !std::isfinite(ActionSavedAspect) || ActionSavedAspect <= 0.0f)
    return;
  if (ActionSavedWidth == FrameWidth && ActionSavedHeight == FrameHeight &&
      std::fabs(GraphicsScreenAspectRatio - ActionSavedAspect) < 0.0001f)
    return;
  // The camera distance that fills the height grows with the height, so the depth factor
  // equals the vertical one.
  const float v[3] = {float(FrameWidth) / float(ActionSavedWidth), float(FrameHeight) / float(ActionSavedHeight),
                      float(FrameHeight) / float(ActionSavedHeight)};
  const float r = (float(FrameHeight) * GraphicsScreenAspectRatio) / (float(ActionSavedHeight) * ActionSavedAspect);
  CoDatabase* database = CoEditorGetDatabase(ActionEditor);
  for (int32_t i = 0, n = CoDatabaseGetSize(database); i < n; ++i)
    CoNodeScaleAnimation(CoDatabaseGetNode(database, i), r, v[1], v[2]);
  ChannelStruct* camera = CoEditorCameraGetChannel(ActionEditor);
  for (const char* vector : {"position", "interest"}) {
    ChannelStruct* group = ChGetFromFullName(camera, vector);
    if (!group) continue;
    ChannelStruct* leaves[3] = {ChVectorGetX(group), ChVectorGetY(group), ChVectorGetZ(group)};
    // The keys are scaled by the channel library; a value that is not animated is scaled too.
    for (int a = 0; a < 3; ++a) {
      if (!leaves[a]) continue;
      ChScaleValues(leaves[a], 0.0f, v[a]);
      ChSetValue(leaves[a], ChGetCurrentValue(leaves[a]) * v[a]);
    }
  }
  ActionLayerScaleAnimation(v);
}
