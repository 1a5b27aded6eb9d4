// The Audio menu: a clip's sound track read into the buffer and stored back after
// confirmation, and AIFF files loaded into and saved from the buffer.
#include <audiofile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <libgen.h>

#include "desktop/audio.h"
#include "desktop/audio_internal.h"
#include "desktop/desktop.h"
#include "desktop/play.h"
#include "model/libclip.h"
#include "base/error.h"
#include "base/numeric_record.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/library.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "frames/frames.h"
#include "frames/memory.h"

ClipRecord* AudioClipPtr = nullptr;
char AudioLabel[32] = "";
std::atomic<int32_t> AudioClipType{0};
int32_t AudioEnable = 0, AudioDisplayEnable = 1, AudioMenu = 0;
NumericRecord AudioWindowNumeric = {{30}, {1}, {300}, 1.0f};
NumericRecord AudioSlipNumeric = {{-300}, {0}, {300}, 1.0f};
NumericRecord AudioRecDurNumeric = {{300}, {1}, {1800}, 1.0f};
NumericRecord AudioPlayFrameNumeric = {{300}, {-30}, {1800}, 1.0f};
FrameCodeModes AudioRecFCM = FCM_25, AudioPlayFCM = FCM_25;

#define AUDIO_TC_FIELD(group, max)                                                                     \
  {{{0}, {0}, {max}, 1.0f}, &Audio##group##HoursNumeric.head, &Audio##group##MinutesNumeric.head,     \
   &Audio##group##SecondsNumeric.head, &Audio##group##FramesNumeric.head, &Audio##group##FCM}
NumericTcStruct AudioRecHoursNumeric = AUDIO_TC_FIELD(Rec, 23);
NumericTcStruct AudioRecMinutesNumeric = AUDIO_TC_FIELD(Rec, 59);
NumericTcStruct AudioRecSecondsNumeric = AUDIO_TC_FIELD(Rec, 59);
NumericTcStruct AudioRecFramesNumeric = AUDIO_TC_FIELD(Rec, 24);
NumericTcStruct AudioPlayHoursNumeric = AUDIO_TC_FIELD(Play, 23);
NumericTcStruct AudioPlayMinutesNumeric = AUDIO_TC_FIELD(Play, 59);
NumericTcStruct AudioPlaySecondsNumeric = AUDIO_TC_FIELD(Play, 59);
NumericTcStruct AudioPlayFramesNumeric = AUDIO_TC_FIELD(Play, 24);
#undef AUDIO_TC_FIELD
int32_t AudioPlayStartHours = 0, AudioPlayStartMinutes = 0, AudioPlayStartSeconds = 0, AudioPlayStartFrames = 0;

char AudioFileName[LibraryPathSize] = "";
namespace {
void audioRemove(char* name) { LibraryRemoveAll(name); }
}  // namespace
LibraryDescriptor AudioLibraryLoad = {{AudioFileName, LibraryPathSize, 0, AudioLoad}, AudioDirectory, AudioExtension};
LibraryDescriptor AudioLibrarySave = {{AudioFileName, LibraryPathSize, 0, AudioSave}, AudioDirectory, AudioExtension};
LibraryDescriptor AudioLibraryRemove = {
    {AudioFileName, LibraryPathSize, 0, audioRemove}, AudioDirectory, AudioExtension};
TextFieldRecord AudioExtensionString = {AudioExtension, LibraryExtensionSize - 1, 0, AudioExtensionEdit};
TextFieldRecord AudioLabelString = {AudioLabel, 32, 0, AudioLabelEdit};

// ---- Menu rows ------------------------------------------------------------------------
MenuFunctionRecord AudioMenuFunctions[] = {
    {"AudioSelect", MENU_BUTTON, 0x1a, nullptr, AudioSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioStart", MENU_BUTTON, 0x1a, nullptr, AudioStart, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioExit", MENU_BUTTON, 0x1a, nullptr, AudioExit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioEnable", MENU_TOGGLE, 0x20b, &AudioEnable, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"AudioDisplayEnable", MENU_TOGGLE, 0x20b, &AudioDisplayEnable, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"AudioMenu", MENU_TOGGLE, 0x20b, &AudioMenu, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"AudioRecord", MENU_BUTTON, 0x1a, nullptr, AudioRecord, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioPeek", MENU_TOGGLE, 0x20b, &AudioPeek, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"AudioMonitor", MENU_TOGGLE, 0x20b, &AudioMonitorFlag, nullptr, AudioMonitor, 1, nullptr, MenuPickRect,
     nullptr},
    {"AudioWindow", MENU_INT, 0x226, &AudioWindowNumeric, AudioWindowNC, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioSlip", MENU_INT, 0x226, &AudioSlipNumeric, AudioSlipNC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioOutputLevel", MENU_INT, 0x226, &AudioOutputLevelNumeric, AudioOutputLevelNC, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioInputLevel", MENU_INT, 0x226, &AudioInputLevelNumeric, AudioInputLevelNC, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioRate", MENU_INT, 0x213, &AudioRate, AudioSetRate, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioChannels", MENU_INT, 0x213, &AudioChannels, AudioSetChannels, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioSource", MENU_INT, 0x213, &AudioSource, AudioSetSource, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioLabel", MENU_STRING, 0x616, &AudioLabelString, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"AudioPlayDisplayLeft", MENU_BUTTON, 0x2, &AudioPlayStripItems, nullptr, nullptr, 0, AudioPlayDisplayLeft, nullptr,
     nullptr},
    {"AudioPlayDisplayRight", MENU_BUTTON, 0x2, &AudioPlayStripItems, nullptr, nullptr, 0, AudioPlayDisplayRight, nullptr,
     nullptr},
    {"AudioLeft", MENU_BUTTON, 0x2, &AudioStripItems, AudioLeftPC, nullptr, 0, AudioLeftDisplay, MenuPickRect, nullptr},
    {"AudioRight", MENU_BUTTON, 0x2, &AudioStripItems, AudioRightPC, nullptr, 0, AudioRightDisplay, MenuPickRect, nullptr},
    {"AudioRecDuration", MENU_INT, 0x226, &AudioRecDurNumeric, AudioAmendRecTC, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioRecHours", MENU_TIMECODE, 0x226, &AudioRecHoursNumeric, AudioAmendRecDur, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioRecMinutes", MENU_TIMECODE, 0x226, &AudioRecMinutesNumeric, AudioAmendRecDur, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioRecSeconds", MENU_TIMECODE, 0x226, &AudioRecSecondsNumeric, AudioAmendRecDur, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioRecFrames", MENU_TIMECODE, 0x226, &AudioRecFramesNumeric, AudioAmendRecDur, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioPlayFrame", MENU_INT, 0x226, &AudioPlayFrameNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioPlayHours", MENU_TIMECODE, 0x226, &AudioPlayHoursNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioPlayMinutes", MENU_TIMECODE, 0x226, &AudioPlayMinutesNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioPlaySeconds", MENU_TIMECODE, 0x226, &AudioPlaySecondsNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"AudioPlayFrames", MENU_TIMECODE, 0x226, &AudioPlayFramesNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioLoad", MENU_STRING, 0x29e, &AudioLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioSave", MENU_STRING, 0x69e, &AudioLibrarySave, AudioLibraryFileInit, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioRemove", MENU_STRING, 0x29e, &AudioLibraryRemove, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioExtension", MENU_STRING, 0x616, &AudioExtensionString, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"AudioFileName", MENU_TEXT, 0x2, AudioFileName, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    MENU_TABLE_END,
};

namespace {

constexpr int HostByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? AF_BYTEORDER_LITTLEENDIAN : AF_BYTEORDER_BIGENDIAN;

// The track's samples into the buffer, behind message 415 and the busy cursor.
void readTrack(MoClip* track) {
  if (AudioBuffer) {
    MessageDisplay(415);
    CursorBusy();
    // A source of one-byte samples counts one a byte: never more than the 16-bit buffer holds.
    AudioNumSamples = int32_t(std::min<long>(SoftAudioRead(track, AudioBuffer, AudioBufferSize), AudioBufferSize / 2));
    CursorChange(1);
  } else {
    AudioNumSamples = 0;
  }
}

void applyTrackParams(MoClip* track) {
  AudioParams p{};
  getSoftAudioParams(track, &p);
  setAudioParams(&p, 0);
}

void takeStartTimecode(const ClipRecord* clip) {
  if (clip && clip->Frames > 1 && clip->Frame) {
    const uint8_t* b = clip->Frame[1].Bytes;
    AudioPlayStartHours = b[0], AudioPlayStartMinutes = b[1], AudioPlayStartSeconds = b[2],
    AudioPlayStartFrames = b[3];
  } else {
    AudioPlayStartHours = AudioPlayStartMinutes = AudioPlayStartSeconds = AudioPlayStartFrames = 0;
  }
}

}  // namespace

// ---- Clip sound tracks ----------------------------------------------------------------
int32_t AudioSetup(ClipRecord* clip, int32_t frame) {
  MoClip* track = clip && clip->SoftClip ? getSoftAudioClip(clip->SoftClip) : nullptr;
  if (track) {
    // The track's settings are applied first: a track they refuse leaves the menu on the
    // clip it had, with that clip's slip, window, label and sync.
    applyTrackParams(track);
    AudioClipPtr = clip;
    AudioSlipNumeric.Value = int32_t(getSoftAudioSlip(clip->SoftClip));
    // A stored window comes from a file: take it into the field's bounds.
    AudioWindowNumeric.Value = NumericIntegerWithin(double(getSoftAudioWindow(clip->SoftClip)), AudioWindowNumeric);
    const char* label = getSoftAudioLabel(clip->SoftClip);
    std::snprintf(AudioLabel, sizeof AudioLabel, "%s", label ? label : "");
    AudioSync = getSoftAudioSync(clip->SoftClip);
    AudioPlayFrameNumeric.Value = frame + 1;
    readTrack(track);
    AudioSetLength(AudioNumSamples);
    takeStartTimecode(clip);
  } else {
    setAudioParams(&audioParams, 0);
    AudioClipPtr = clip;
    AudioSlipNumeric.Value = 0;
    AudioWindowNumeric.Value = 30;
    AudioSync = 0;
    AudioLabel[0] = 0;
    if (AudioBuffer) std::memset(AudioBuffer, 0, size_t(AudioBufferSize));
    AudioPlayFrameNumeric.Value = frame + 1;
    AudioNumSamples = 0;
    AudioSetLength((int64_t(clip ? clip->Frames : 0) + 1) * SamplesPerFrame);
  }
  AudioAmendPlayTC();
  return AudioDevice != AudioDeviceNone && AudioNumSamples > 0 ? 1 : 0;
}

// The settings in force are the clip's only when its set-up took them: a clip whose track
// was refused keeps its own.
void AudioUpdateTrack(ClipRecord* clip) {
  if (!clip || !clip->SoftClip || clip != AudioClipPtr) return;
  MoClip* track = getSoftAudioClip(clip->SoftClip);
  if (!track) return;
  setSoftAudioLabel(clip->SoftClip, AudioLabel);
  setSoftAudioSlip(clip->SoftClip, AudioSlipNumeric.Value);
  setSoftAudioWindow(clip->SoftClip, AudioWindowNumeric.Value);
  setSoftAudioSync(clip->SoftClip, AudioSync);
  AudioParams p{};
  getAudioParams(&p);
  setSoftAudioParams(track, &p);
}

void _AudioUpdateTrack(ClipRecord* clip) {
  if (!clip || !clip->SoftClip) return;
  MoClip* track = getSoftAudioClip(clip->SoftClip);
  if (!track) return;
  const char* label = getSoftAudioLabel(clip->SoftClip);
  std::snprintf(AudioLabel, sizeof AudioLabel, "%s", label ? label : "");
  setSoftAudioSlip(clip->SoftClip, AudioSlipNumeric.Value);
  setSoftAudioWindow(clip->SoftClip, AudioWindowNumeric.Value);
  setSoftAudioSync(clip->SoftClip, AudioSync);
  applyTrackParams(track);
  readTrack(track);
  AudioSetLength(AudioNumSamples);
}

// ---- Menu buttons ---------------------------------------------------------------------
void AudioSelect() {
  if (!ClipSelect(1, 2)) ErrorAbort();
  AudioEnable = AudioSetup(FrontClipPtr, FrontFrame);
  AudioTimelineReset();
  AudioSetTimeline();
  AudioAmendRecTC();
  CursorChange(1);
}

void AudioStart() {
  AudioPlayFrameNumeric.Value = PlayFrameNumeric.Value + 1;
  AudioSetTimeline();
  AudioAmendRecTC();
  AudioAmendPlayTC();
}

// The buffer as the clip's new sound track. The old track stays attached until the new
// source holds every sample (setSoftAudioClip then replaces it): a full store, whose error
// comes from inside the write, or a failed write leaves the clip as it was, and the new
// source goes with its record and frames.
bool AudioStoreTrack(ClipRecord* clip, MoClip* source, int32_t slip, int32_t window) {
  struct Held {
    MoClip* clip;
    explicit Held(MoClip* c) : clip(c) { SoftClipRef(clip); }
    ~Held() { SoftClipUnRef(clip); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
  } held(source);
  MessageDisplay(437);
  if (SoftAudioWrite(source, AudioBuffer, AudioNumSamples) < 0) {
    std::printf("AUDIO      : Error Writing Soft Audio Clip\n");
    return false;
  }
  setSoftAudioClip(clip->SoftClip, source, AudioLabel, slip, window);
  return true;
}

namespace {

void storeTrack(ClipRecord* clip) {
  AudioParams p{};
  getAudioParams(&p);
  MoClip* source = nullptr;
  if (AudioClipType.load() == 1) {
    source = SoftAFileCreate(&p, AudioFileName);
    if (!source) std::printf("AUDIO      : Error Creating Disk File Soft Audio Clip\n");
  } else if (AudioClipType.load() == 2) {
    source = SoftARecordCreate(&p, AudioLabel);
    if (!source) std::printf("AUDIO      : Error Creating Recorded Soft Audio Clip\n");
  }
  if (source) AudioStoreTrack(clip, source, AudioSlipNumeric.Value, AudioWindowNumeric.Value);
}

}  // namespace

void AudioExit() {
  // The menu's own state is cleared on the way out, an error of the store's included.
  const auto leave = [] {
    AudioClipType = 0;
    if (AudioNeighbours.TimeLineClearCallback) AudioNeighbours.TimeLineClearCallback();
    timelineSet = 0;
    AudioMonitorFlag = 0;
    AudioRedraw(&AudioMonitorFlag);
    AudioMonitor();
  };
  ClipRecord* clip = AudioClipPtr;
  try {
    if (AudioClipType.load() != 0 && AudioBuffer && clip && clip->SoftClip) {
      const bool hadTrack = getSoftAudioClip(clip->SoftClip) != nullptr;
      MessageDisplay(hadTrack ? 436 : 435);
      if (MenuCheckConfirm(nullptr)) storeTrack(clip);
      else _AudioUpdateTrack(clip);
    }
  } catch (...) {
    leave();
    throw;
  }
  leave();
}

// ---- AIFF files -----------------------------------------------------------------------
namespace {
// A file's samples read as the buffer holds them: 16-bit, in the host's byte order.
void readAsBufferSamples(AFfilehandle file) {
  afSetVirtualSampleFormat(file, AF_DEFAULT_TRACK, AF_SAMPFMT_TWOSCOMP, 16);
  afSetVirtualByteOrder(file, AF_DEFAULT_TRACK, HostByteOrder);
}

constexpr AFframecount ReadChunk = 64;

// Frames `from` up to `to` of the file, frame f stored at base + f x channels; the frame
// reached comes back. The file library counts none of a read that runs past the end of the
// data, and reads nothing more after it, so a file cut short of its header's count is read
// in small chunks and keeps the chunks that came back whole.
AFframecount readFrames(AFfilehandle file, const char* path, int16_t* base, AFframecount from, AFframecount to,
                        int channels) {
  AFframecount got = from, unread = 0;
  while (got < to) {
    const AFframecount n = std::min(ReadChunk, to - got);
    const AFframecount back = afReadFrames(file, AF_DEFAULT_TRACK, base + got * channels, int(n));
    if (back > 0) got += back;
    if (back != n) {
      unread = n - std::max<AFframecount>(back, 0);
      break;
    }
  }
  // The handle gives nothing after the short chunk, so the frames of it the file does hold are
  // read on a fresh handle, one at a time up to the first one missing.
  if (unread > 0) {
    AFfilehandle tail = afOpenFile(path, "r", nullptr);
    if (tail != AF_NULL_FILEHANDLE) {
      readAsBufferSamples(tail);
      if (afSeekFrame(tail, AF_DEFAULT_TRACK, got) == got)
        for (; unread > 0 && afReadFrames(tail, AF_DEFAULT_TRACK, base + got * channels, 1) == 1; --unread) ++got;
      afCloseFile(tail);
    }
  }
  return got;
}
}  // namespace

void AudioLoad(char* name) {
  if (!AudioBuffer || !name) return;
  AudioParams p{};
  getAudioParams(&p);
  char path[LibraryPathSize];
  LibraryMakePath(AudioDirectory, AudioExtension, name, path);
  MessageDisplay(431, Library_File);
  AFfilehandle file = afOpenFile(path, "r", nullptr);
  if (file == AF_NULL_FILEHANDLE) {
    errno = errno ? errno : ENOENT;
    ErrorUnix("%s", path);
  }
  struct Closer {
    AFfilehandle f;
    ~Closer() { afCloseFile(f); }
  } closer{file};
  const double fileRate = afGetRate(file, AF_DEFAULT_TRACK);
  // A rate the file gives as no number, or past 32 bits, is no rate of the board's.
  const int32_t rate = fileRate >= 0 && fileRate <= double(INT32_MAX) ? int32_t(fileRate) : 0;
  bool known = false;
  for (int i = 0; i < AudioRateCount; ++i) known |= AudioRateParam[i] == rate && double(rate) == fileRate;
  if (!known) Error(229, rate);
  p.inputRate = p.outputRate = rate;
  int format = 0, bits = 0;
  afGetSampleFormat(file, AF_DEFAULT_TRACK, &format, &bits);
  if (bits > 24) Error(230, bits);
  // Every width is read as 16-bit samples, the buffer's own format, so the buffer bound and
  // the parameters count 2 bytes a sample whatever the file holds.
  readAsBufferSamples(file);
  p.width = 2;
  const int channels = afGetChannels(file, AF_DEFAULT_TRACK);
  if (channels != 1 && channels != 2) Error(231, channels);
  p.channels = channels;
  const AFframecount inFile = afGetFrameCount(file, AF_DEFAULT_TRACK);
  // A file whose sound data chunk is missing still gives its header's frame count, and would
  // read its own header as samples: it holds no frames.
  AFframecount count = inFile < 0 || afGetTrackBytes(file, AF_DEFAULT_TRACK) <= 0 ? 0 : inFile;
  if (int64_t(count) * channels * 2 > AudioBufferSize) count = AudioBufferSize / (channels * 2);
  // The first chunk is read aside before anything is changed: a file that yields no samples
  // leaves the buffer, its length and the settings as they were.
  int16_t first[ReadChunk * 2];
  const AFframecount head = std::min(ReadChunk, count);
  AFframecount got = readFrames(file, path, first, 0, head, channels);
  if (got <= 0) {
    std::printf("AUDIO      : Read Error\n");
    errno = EIO;
    ErrorUnix("%s", path);
  }
  setAudioParams(&p, 0);
  const int32_t perFrame = SamplesPerFrame > 0 ? SamplesPerFrame : 1;
  MessageDisplay(432, Library_File, int32_t(count * channels / perFrame), int32_t(inFile * channels / perFrame));
  std::copy(first, first + got * channels, AudioBuffer);
  if (got == head) got = readFrames(file, path, AudioBuffer, got, count, channels);
  AudioNumSamples = int32_t(got * channels);
  AudioSetLength(AudioNumSamples);
  char copy[LibraryPathSize];
  std::snprintf(copy, sizeof copy, "%s", path);
  std::snprintf(AudioLabel, sizeof AudioLabel, "%s", basename(copy));
  AudioClipType = 1;
  AudioEnable = 1;
  AudioPlayFrameNumeric.Value = 1;
}

void AudioSave(char* name) {
  AudioParams p{};
  getAudioParams(&p);
  if (!AudioBuffer || !name) return;
  char path[LibraryPathSize];
  LibraryMakePath(AudioDirectory, AudioExtension, name, path);
  if (!LibraryCheckOverwrite(path)) return;
  const int channels = audioParams.channels > 0 ? audioParams.channels : 2;
  AFfilesetup setup = afNewFileSetup();
  afInitFileFormat(setup, AF_FILE_AIFF);
  afInitChannels(setup, AF_DEFAULT_TRACK, channels);
  afInitSampleFormat(setup, AF_DEFAULT_TRACK, AF_SAMPFMT_TWOSCOMP, 16);
  afInitRate(setup, AF_DEFAULT_TRACK, AudioRateParam[AudioRate]);
  // The file handle closes a descriptor of its own; the replacement puts the file in place.
  LibraryReplacement replacement(path);
  const int fd = replacement.duplicate();
  AFfilehandle file = fd < 0 ? AF_NULL_FILEHANDLE : afOpenFD(fd, "w", setup);
  if (file == AF_NULL_FILEHANDLE) {
    const int saved = errno ? errno : EIO;
    if (fd >= 0) close(fd);
    afFreeFileSetup(setup);
    errno = saved;
    ErrorUnix("%s", path);
  }
  MessageDisplay(433, Library_File);
  afSetVirtualByteOrder(file, AF_DEFAULT_TRACK, HostByteOrder);
  const int frames = int(AudioNumSamples / channels);
  const bool written = afWriteFrames(file, AF_DEFAULT_TRACK, AudioBuffer, frames) == frames;
  int error = errno;  // the reason of the first failure
  const bool closed = afCloseFile(file) == 0;
  if (written) error = errno;
  afFreeFileSetup(setup);
  if (!written || !closed) {
    errno = error ? error : EIO;
    ErrorUnix("%s", path);
  }
  if (!replacement.commit()) ErrorUnix("%s", path);
  LibrarySetPermissions(path);
  // The browser picture is the front clip's current frame, as the image export takes it.
  if (FrontFramePtr && FrontFrames && FrameA && FrontFrame >= 0 && FrontFrame < *FrontFrames) {
    ReadFrame(FrontFramePtr[FrontFrame].No, FrameA);
    LibrarySaveProxy(path, FrameA);
  }
}

void AudioExtensionEdit(char*) { LibraryScanFiles(AudioDirectory, AudioExtension, LibraryFilter); }
void AudioLabelEdit(char*) {}
void AudioLibraryFileInit() { LibraryFileInit(); }
void AudioDisplayPC() {}
void AudioLeftPC() {}
void AudioRightPC() {}
