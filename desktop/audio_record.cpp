// Recording into the audio buffer from the device's input port: the Audio menu's record
// loop with its frame counter and clip indicator, the child that records beside a deck
// capture, and the storing of such a capture as the clip's recorded sound track.
#include <sys/select.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "desktop/audio.h"
#include "desktop/audio_internal.h"
#include "imgproc/mp.h"
#include "model/libclip.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/pointer.h"

int32_t AudioPeek = 0;

namespace {

// Lights the clip indicator at the first full-scale sample of a read, clears it after a
// read without one.
void peek(const int16_t* samples, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (samples[i] == 32767 || samples[i] == -32768) {
      if (!AudioPeek) {
        AudioPeek = 1;
        AudioRedraw(&AudioPeek);
      }
      return;
    }
  if (AudioPeek) {
    AudioPeek = 0;
    AudioRedraw(&AudioPeek);
  }
}

void inputRateFollowsOutput() {
  AudioParams p{};
  getAudioParams(&p);
  p.inputRate = p.outputRate;
  setAudioParams(&p, 0);
}

}  // namespace

void AudioRecord() {
  const int32_t savedMonitor = AudioMonitorFlag;
  ALport port = nullptr;
  auto restore = [&] {
    if (port) ALcloseport(port);
    port = nullptr;
    AudioMonitorFlag = savedMonitor;
    AudioRedraw(&AudioMonitorFlag);
    AudioPeek = 0;
    AudioRedraw(&AudioPeek);
    AudioMonitor();
    AudioEnable = 1;
  };
  try {
    inputRateFollowsOutput();
    AudioMonitorFlag = 1;
    AudioRedraw(&AudioMonitorFlag);
    AudioMonitor();
    PointerWaitOff();
    if (AudioDeviceActive() && AudioBuffer && SamplesPerFrame > 0) {
      port = ALopenport("ZELKO input", "r", audioConfig);
      if (!port) Error(228, "ZELKO input");
      AudioRecDurNumeric.Value -= 1;
      const int64_t bufferSamples = AudioBufferSize / int64_t(sizeof(int16_t));
      const int32_t total =
          int32_t(std::min<int64_t>(int64_t(std::max(AudioRecDurNumeric.Value, 0)) * SamplesPerFrame, bufferSamples));
      int32_t taken = 0;
      while (taken < total) {
        const int32_t n = std::min(total - taken, std::max(ALgetfilled(port), int32_t(1000)));
        ALreadsamps(port, AudioBuffer + taken, n);
        peek(AudioBuffer + taken, n);
        taken += n;
        AudioPlayFrameNumeric.Value = taken / SamplesPerFrame;
        AudioRedraw(&AudioPlayFrameNumeric);
        AudioAmendPlayTC();
        if (PointerRead()) break;
      }
      ALcloseport(port);
      port = nullptr;
      // The play position counts the whole frames taken, also when there were none: a duration
      // of 1 keeps nothing of the sound the buffer held before.
      if (const int32_t frames = taken / SamplesPerFrame; AudioPlayFrameNumeric.Value != frames) {
        AudioPlayFrameNumeric.Value = frames;
        AudioRedraw(&AudioPlayFrameNumeric);
        AudioAmendPlayTC();
      }
      AudioNumSamples = AudioPlayFrameNumeric.Value * SamplesPerFrame;
      AudioSetLength(AudioNumSamples);
      static const char* const labels[3] = {"Mic Capture", "Line Capture", "AES Capture"};
      if (AudioSource >= 0 && AudioSource <= 2) std::snprintf(AudioLabel, sizeof AudioLabel, "%s", labels[AudioSource]);
      AudioClipType = 2;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void InputAudioSproc(void* arg) {
  AudioMarkChild();
  auto* control = static_cast<AudioCaptureControl*>(arg);
  if (!AudioDeviceActive() || !control || !AudioBuffer || SamplesPerFrame <= 0) return;
  inputRateFollowsOutput();
  int32_t frames = control->frameCount.load();
  if (frames == -1 || frames > AudioRecDurNumeric.Max) frames = AudioRecDurNumeric.Max;
  if (frames < 0) frames = 0;
  const int32_t total = frames * SamplesPerFrame;
  const int32_t chunkFrames = control->chunkFrames.load();
  const int32_t chunk = chunkFrames > 0 ? chunkFrames * SamplesPerFrame : SamplesPerFrame;
  ALport port = ALopenport("ZELKO input", "r", audioConfig);
  if (!port) Error(228, "ZELKO input");
  std::memset(AudioBuffer, 0, size_t(AudioBufferSize));
  // A capture stopped before its first frame never releases the hold: its end ends the wait
  // too, and nothing is read.
  auto captureEnded = [] { return AudioNeighbours.InputClipSprocExit && AudioNeighbours.InputClipSprocExit->load(); };
  while (control->hold.load() && !captureEnded()) sginap(0);
  int32_t queued = ALgetfilled(port);
  sysmp(MP_MUSTRUN, int(MpAudioProcessor));
  schedctl(NDPRI, 0, MpProcessors >= 3 ? NDPHIMAX : 0);
  // What was queued before the start belongs to no frame of the capture.
  while (queued > 0 && total > 0) {
    const int32_t n = std::min(queued, total);
    ALreadsamps(port, AudioBuffer, n);
    queued -= n;
  }
  const int fd = ALgetfd(port);
  int32_t read = 0;
  while (read < total && !captureEnded()) {
    const int32_t piece = std::min(chunk, total - read);
    ALsetfillpoint(port, piece);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    if (select(fd + 1, &set, nullptr, nullptr, nullptr) < 0) break;
    ALreadsamps(port, AudioBuffer + read, piece);
    if (outputPort) ALwritesamps(outputPort, AudioBuffer + read, piece);
    read += piece;
    if (control->hold.load()) break;
  }
  ALcloseport(port);
  AudioPlayFrameNumeric.Value = std::min(read / SamplesPerFrame, AudioRecDurNumeric.Max);
  AudioNumSamples = AudioPlayFrameNumeric.Value * SamplesPerFrame;
  AudioSetLength(AudioNumSamples);
  std::snprintf(AudioLabel, sizeof AudioLabel, "%s", "VTR Capture");
  AudioClipType.store(2, std::memory_order_release);
}

void AudioEndVtrCapture(ClipRecord* clip, int32_t slip) {
  if (AudioClipType.load() == 0 || !clip || !AudioBuffer) return;
  if (AudioClipType.load() != 2) return;
  AudioParams p{};
  getAudioParams(&p);
  MoClip* source = SoftARecordCreate(&p, AudioLabel);
  if (!source) {
    std::printf("AUDIO      : Error Creating Recorded Soft Audio Clip\n");
    return;
  }
  // A store that cannot take every sample keeps the clip's old track, and the capture pending.
  if (AudioStoreTrack(clip, source, slip, 30)) AudioClipType = 0;
}
