// Reading setups of the older binary form: the header record and its companions.
#include "action/oldSetup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "action/action.h"
#include "action/actionEditor.h"
#include "action/actionLayer.h"
#include "action/layerEdit.h"
#include "action/layerImage.h"
#include "action/process.h"
#include "action/render.h"
#include "action/setup.h"
#include "action/setupFile.h"
#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "platform/bytes/bigendian.h"
#include "scene/coEditor.h"
#include "scene/coNodeIO.h"

namespace {

constexpr int MessageLoading = 293;
constexpr int ErrorDamaged = 461;

// Field offsets of the header record; the bytes between them and after the last are not read.
constexpr size_t AtMagic = 0, AtVersion = 4, AtCurrentFrame = 8, AtFrames = 12, AtLevel = 16, AtSoftness = 20,
                 AtQuickResolution = 24, AtPlayLock = 28, AtMotionBlur = 32, AtSamples = 36, AtShutter = 40;

int32_t Signed(const uint8_t* bytes, size_t at) { return int32_t(be::get32(bytes + at)); }

bool Flag(int32_t v) { return v == 0 || v == 1; }

float Within(float v, const NumericRecord& field) {
  return v < field.FloatMin ? field.FloatMin : v > field.FloatMax ? field.FloatMax : v;
}
int32_t Within(int32_t v, const NumericRecord& field) { return v < field.Min ? field.Min : v > field.Max ? field.Max : v; }

// Up to size bytes of the file; fewer only at its end or on a read error.
size_t ReadUpTo(int fd, uint8_t* bytes, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

std::string Companion(const char* path, const char* suffix) { return std::string(path) + suffix; }

// A companion that is not there holds nothing; one that is there must be read whole.
bool Absent(const std::string& file) { return access(file.c_str(), F_OK) != 0 && errno == ENOENT; }

// Whether every companion of the setup at path that is there reads whole, read into scratch
// copies; the layers file only when withLayers.
bool CompanionsRead(const char* path, bool withLayers) {
  const ActionScratchScene scratch(withLayers);
  if (!scratch.ready()) return false;
  // The node kinds make their nodes in the database being read: the scratch scene here.
  const std::string nodes = Companion(path, ".nodes"), camera = Companion(path, ".camera");
  if (!CoNodeReadFile(nodes.c_str(), CoEditorGetDatabase(scratch.editor)) && !Absent(nodes)) return false;
  if (!ChReadAscii(camera.c_str(), CoEditorCameraGetChannel(scratch.editor)) && !Absent(camera)) return false;
  if (!withLayers) return true;
  const ActionLayersStandIn in(scratch.layers);
  return ActionLayerReadOld(path) || Absent(Companion(path, ".layers"));
}

}  // namespace

// ---- the header record ----

int32_t ActionOldHeaderDecode(const uint8_t* bytes, size_t size, ActionOldHeader* header) {
  if (bytes == nullptr || size < ActionOldHeaderSize || be::get16(bytes + AtMagic) != ActionOldMagic)
    return ActionOldHeaderNotSetup;
  if (be::getf32(bytes + AtVersion) != ActionOldVersion) return ActionOldHeaderBadVersion;
  if (header == nullptr) return ActionOldHeaderRead;
  header->currentFrame = Signed(bytes, AtCurrentFrame);
  header->frames = Signed(bytes, AtFrames);
  header->antiAliasingLevel = Signed(bytes, AtLevel);
  header->antiAliasingSoftness = Signed(bytes, AtSoftness);
  header->quickResolution = Signed(bytes, AtQuickResolution);
  header->playLock = Signed(bytes, AtPlayLock);
  header->motionBlur = Signed(bytes, AtMotionBlur);
  header->motionBlurSamples = Signed(bytes, AtSamples);
  header->motionBlurShutter = be::getf32(bytes + AtShutter);
  return ActionOldHeaderRead;
}

void ActionOldHeaderApply(const ActionOldHeader& h) {
  ActionSettings& s = ActionCurrentSettings;
  // The frame count bounds the current frame, so it is taken first.
  if (h.frames >= 1) {
    ActionFramesNumeric.Value = h.frames;
    ActionFrameNumeric.Max = h.frames;
  }
  const int32_t frames = ActionFramesNumeric.Value;
  ActionFrameNumeric.Value = h.currentFrame < 1 ? 1 : h.currentFrame > frames ? frames : h.currentFrame;
  // The level indexes the anti-aliasing tables and the row's titles.
  if (h.antiAliasingLevel >= 0 && h.antiAliasingLevel <= 6) s.AntiAliasingLevel = h.antiAliasingLevel;
  ActionSoftnessNumeric.FloatValue = Within(float(h.antiAliasingSoftness), ActionSoftnessNumeric);
  ActionQuickResolutionNumeric.Value = Within(h.quickResolution, ActionQuickResolutionNumeric);
  if (Flag(h.playLock)) s.PlayLockMode = h.playLock;
  if (Flag(h.motionBlur)) s.MotionBlurMode = h.motionBlur;
  if (h.motionBlurSamples >= ActionMotionBlurStepNumeric.Min && h.motionBlurSamples <= ActionMotionBlurStepNumeric.Max)
    ActionMotionBlurStepNumeric.Value = h.motionBlurSamples;
  // A shutter that is no number fails both tests.
  if (h.motionBlurShutter >= ActionMotionBlurShutterNumeric.FloatMin &&
      h.motionBlurShutter <= ActionMotionBlurShutterNumeric.FloatMax)
    ActionMotionBlurShutterNumeric.FloatValue = h.motionBlurShutter;
  ActionSettingsCapture(&s);
}

// ---- loading ----

int32_t ActionLoadOld(const char* name, int32_t interactive) {
  char path[LibraryPathSize];
  if (!ActionSetupPath(name, ActionExtension, path, interactive ? 0 : 1)) return 0;
  MessageDisplay(MessageLoading, path);

  const int fd = open(path, O_RDONLY);
  if (fd < 0) {
    if (!interactive) return 0;
    ErrorUnix("%s", path);
  }
  uint8_t record[ActionOldHeaderSize];
  const size_t got = ReadUpTo(fd, record, sizeof record);
  close(fd);
  ActionOldHeader header{};
  // The header, and then the companions, are checked whole before any of the module's state
  // changes.
  const int32_t fault = ActionOldHeaderDecode(record, got, &header);
  if (fault != ActionOldHeaderRead) {
    if (!interactive) return 0;
    Error(fault, path);
  }
  const bool withLayers = ActionSetupMode == 0;
  if (!CompanionsRead(path, withLayers)) {
    if (!interactive) return 0;
    Error(ErrorDamaged, path);
  }
  ActionOldHeaderApply(header);

  ActionBackupChannels();
  ActionLayerReset(-1);
  bool read = true;
  if (withLayers) {
    if (ActionLayerReadOld(path)) {
      ActionLayerClipFindAll();
      if (ActionServices.layersLoadFrame != nullptr) ActionServices.layersLoadFrame(ActionFrameNumeric.Value, 1);
    } else {
      read = Absent(Companion(path, ".layers"));
    }
  }
  read = ActionReadOldNodes(path, interactive) && read;
  read = ActionReadOldCamera(path) && read;

  ActionEditorModesApply();
  ActionGotoFrame();
  ActionResultInvalidate();
  ActionRedraw();
  // A companion that read above and not now: it changed meanwhile.
  if (!read) {
    if (!interactive) return 0;
    Error(ErrorDamaged, path);
  }
  return 1;
}

int32_t ActionReadOldNodes(const char* path, int32_t interactive) {
  CoDatabase* database = CoEditorGetDatabase(ActionEditor);
  CoEditorDoDeleteAll(ActionEditor, interactive);
  const std::string nodes = Companion(path, ".nodes");
  // A scene that cannot be read whole is not kept in part.
  const bool read = CoNodeReadFile(nodes.c_str(), database) != 0;
  if (!read) CoEditorDoDeleteAll(ActionEditor, 0);
  ActionLayerUpdateNodes(database, -1);
  ActionGotoFrame();
  return read || Absent(nodes) ? 1 : 0;
}

int32_t ActionReadOldCamera(const char* path) {
  ChannelStruct* camera = CoEditorCameraGetChannel(ActionEditor);
  ActionCameraReset();
  const std::string file = Companion(path, ".camera");
  // A camera file that cannot be read whole leaves the camera as the reset made it.
  const bool read = ChReadAscii(file.c_str(), camera) != 0;
  if (!read) ActionCameraReset();
  ChCallUpdateCallback(camera, float(ActionFrameNumeric.Value));
  return read || Absent(file) ? 1 : 0;
}
