/*
 * Keeps a few display and mode settings in a small fixed-size record in the clip directory. Saving
 * gathers the live values, encodes them and writes them through a LibraryReplacement; loading
 * reads the record, decodes it and hands each value that passes its range check back to its owner.
 * Many of the owners are reached through the hooks in ShellNeighbours. A file that can't be opened
 * or decoded leaves the settings alone, while trouble in saving is reported through ErrorUnix.
 * Both directions do nothing without a clip directory.
 */
#include "shell/status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/bytes/bigendian.h"
#include "base/error.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "base/home.h"
#include "shell/neighbours.h"
#include "zevezazave/frameGeometry.h"

char StatusDirectory[1024] = {};
const char StatusFileName[] = ".status";

namespace {

constexpr uint16_t StatusMagic = 0xFAF8;
constexpr float StatusVersion = 1.0f;
constexpr int32_t ImageFileTypes = 9;

// StatusDirectory is copied afresh from ClipDirectory on each call, so the path follows a change
// of clip directory.
void statusPath(char* out) {
  snprintf(StatusDirectory, sizeof StatusDirectory, "%s", ClipDirectory);
  LibraryMakePath(StatusDirectory, "", StatusFileName, out);
}

// The initialiser is positional and must keep the order of StatusValues; two int32_t values
// swapped here would compile and be saved in each other's place. Absent delay or frame-rate hooks
// give 0.
StatusValues current() {
  const ShellNeighbourHooks& m = ShellNeighbours;
  return StatusValues{NeighbourValue(m.ClipDisplayMode),
                      NeighbourValue(m.ReelMenu),
                      NeighbourValue(m.ImageFileType),
                      NeighbourValue(m.ImageCompression),
                      HelpMode,
                      NeighbourValue(m.ProxyType),
                      NeighbourValue(m.ProxyAspectEnable),
                      m.clipMgtGetAutoSaveDelay ? m.clipMgtGetAutoSaveDelay() : 0,
                      NeighbourValue(m.VideoFieldDominance),
                      m.FramesPerSecondNumeric ? m.FramesPerSecondNumeric->Value : 0,
                      PointerRateNumeric.Value,
                      PointerThresholdNumeric.Value,
                      GraphicsMultiSampleEnable,
                      NeighbourValue(m.SystemScaleSetups)};
}

bool within(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// A label mode the System menu can make: name bits 0-1, and timecode bits 2-4 holding none,
// frame numbers, one timecode or both.
bool displayModeKnown(int32_t mode) {
  // Mode 0x1B has timecode bits 0x18 and passes; 0x0D has 0x0C, which is not in the list, and
  // fails. The test against ~0x1F also refuses negative modes, whose high bits are set.
  const int32_t timecode = mode & 0x1C;
  return (mode & ~0x1F) == 0 &&
         (timecode == 0 || timecode == 0x4 || timecode == 0x8 || timecode == 0x10 || timecode == 0x18);
}

}  // namespace

// The sizes add up to StatusFileSize: 2 + 2 + 4 bytes of head, 14 fields of 4 bytes, and a closing
// zero word, 68 in all. A field added here must also go into StatusDecode, in the same place, and
// changes that size.
std::vector<uint8_t> StatusEncode(const StatusValues& v) {
  be::Writer w;
  w.u16(StatusMagic);
  w.u16(0);
  w.f32(StatusVersion);
  for (int32_t field : {v.ClipDisplayMode, v.ReelMenu, v.ImageFileType, v.ImageCompression,
                        v.HelpMode, v.ProxyType, v.ProxyAspectEnable, v.AutoSaveDelay,
                        v.VideoFieldDominance, v.FramesPerSecond, v.PointerRate,
                        v.PointerThreshold, v.GraphicsMultiSampleEnable, v.SystemScaleSetups})
    w.i32(field);
  w.i32(0);
  return w.take();
}

// The head is checked before any field is stored, so a refused size, magic or version leaves *v as
// it was. The closing word is not looked at.
bool StatusDecode(const uint8_t* bytes, size_t size, StatusValues* v, const char** why) {
  if (size < size_t(StatusFileSize)) {
    *why = "Can not Read";
    return false;
  }
  // A longer file is accepted, but just its first 68 bytes are read.
  be::Reader r(bytes, size_t(StatusFileSize));
  if (r.u16() != StatusMagic) {
    *why = "Bad Magic";
    return false;
  }
  r.u16();
  // An exact comparison works because 1.0 has an exact float form.
  if (r.f32() != StatusVersion) {
    *why = "Wrong Version";
    return false;
  }
  int32_t* fields[] = {&v->ClipDisplayMode, &v->ReelMenu, &v->ImageFileType,
                       &v->ImageCompression, &v->HelpMode, &v->ProxyType,
                       &v->ProxyAspectEnable, &v->AutoSaveDelay, &v->VideoFieldDominance,
                       &v->FramesPerSecond, &v->PointerRate, &v->PointerThreshold,
                       &v->GraphicsMultiSampleEnable, &v->SystemScaleSetups};
  for (int32_t* f : fields) *f = r.i32();
  return r.ok();
}

void StatusLoad() {
  char path[LibraryPathSize];
  if (!ClipDirectory[0]) return;
  statusPath(path);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (Debug) printf("STATUS     : %s (Ignoring. Can not Open)\n", path);
    return;
  }
  uint8_t bytes[StatusFileSize];
  ssize_t got = 0;
  // read may return fewer bytes than asked, so it is repeated until the record is full. End of
  // file or an error stops the loop, and StatusDecode then refuses the short count.
  while (got < StatusFileSize) {
    ssize_t n = read(fd, bytes + got, size_t(StatusFileSize - got));
    if (n <= 0) break;
    got += n;
  }
  close(fd);
  StatusValues v{};
  const char* why = "";
  if (!StatusDecode(bytes, size_t(got < 0 ? 0 : got), &v, &why)) {
    if (Debug) printf("STATUS     : %s (Ignoring. %s)\n", path, why);
    return;
  }
  if (Debug) printf("STATUS     : %s\n", path);
  // A value out of its range keeps the program's default.
  ShellNeighbourHooks& m = ShellNeighbours;
  // The menu switches are derived from the label mode, so a refused mode leaves both as they are.
  if (displayModeKnown(v.ClipDisplayMode)) {
    NeighbourSet(m.ClipDisplayMode, v.ClipDisplayMode);
    if (m.SystemRestoreDisplayVariables) m.SystemRestoreDisplayVariables(v.ClipDisplayMode);
  }
  if (within(v.ReelMenu, 0, 1)) NeighbourSet(m.ReelMenu, v.ReelMenu);
  if (within(v.ImageFileType, 0, ImageFileTypes - 1)) NeighbourSet(m.ImageFileType, v.ImageFileType);
  if (within(v.HelpMode, 0, 2)) HelpMode = v.HelpMode;
  if (within(v.ImageCompression, 0, 1)) NeighbourSet(m.ImageCompression, v.ImageCompression);
  if (within(v.ProxyType, 0, 3)) NeighbourSet(m.ProxyType, v.ProxyType);
  if (within(v.ProxyAspectEnable, 0, 1)) NeighbourSet(m.ProxyAspectEnable, v.ProxyAspectEnable);
  if (within(v.VideoFieldDominance, 0, 1)) NeighbourSet(m.VideoFieldDominance, v.VideoFieldDominance);
  // The limits come from the numeric's own record, so the file can't push it past what that record
  // allows.
  if (NumericRecord* fps = m.FramesPerSecondNumeric; fps && within(v.FramesPerSecond, fps->Min, fps->Max))
    fps->Value = v.FramesPerSecond;
  if (within(v.PointerRate, PointerRateNumeric.Min, PointerRateNumeric.Max))
    PointerRateNumeric.Value = v.PointerRate;
  if (within(v.PointerThreshold, PointerThresholdNumeric.Min, PointerThresholdNumeric.Max))
    PointerThresholdNumeric.Value = v.PointerThreshold;
  if (within(v.GraphicsMultiSampleEnable, 0, 1))
    GraphicsMultiSampleEnable = v.GraphicsMultiSampleEnable;
  if (within(v.SystemScaleSetups, 0, 1)) NeighbourSet(m.SystemScaleSetups, v.SystemScaleSetups);
  // The delay has just a lower bound here; negative values are dropped.
  if (v.AutoSaveDelay >= 0 && m.clipMgtSetAutoSaveDelay) m.clipMgtSetAutoSaveDelay(v.AutoSaveDelay);
}

void StatusSave() {
  // Without a clip directory there is no partition to keep settings for.
  if (!ClipDirectory[0]) return;
  char path[LibraryPathSize];
  statusPath(path);
  LibraryReplacement file(path);
  if (file.fd() < 0) ErrorUnix("%s", path);
  const std::vector<uint8_t> bytes = StatusEncode(current());
  const ssize_t n = write(file.fd(), bytes.data(), bytes.size());
  if (n != ssize_t(bytes.size())) {
    // A short write does not set errno, so EIO is supplied to keep the message from showing a
    // stale cause.
    if (n >= 0) errno = EIO;
    ErrorUnix("%s", path);
  }
  // The commit comes after the write, once the whole record is in the replacement.
  if (!file.commit()) ErrorUnix("%s", path);
}
