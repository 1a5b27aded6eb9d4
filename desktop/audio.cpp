// The audio device, its parameters and the sample buffer: the configuration keywords, the
// buffer in pinned memory, the one output port, the AudioParams record kept equal to what
// was last applied, its conversions to the Audio menu's fields, and the frame bookkeeping
// of a sample count.
#include "desktop/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "desktop/audio_internal.h"
#include "desktop/desktop.h"
#include "desktop/play.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "base/neighbours.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

// Sets up sound output and keeps one shared record, audioParams, in step with the audio device and
// the Audio menu. Configuration lines choose the device, the buffer length and the rate; AudioInit
// then allocates and pins the buffer, saves the device's own settings and opens the port, and
// AudioUnInit drains the port and puts those settings back. Settings enter through setAudioParams,
// which compares them with audioParams, sends changes to the device and derives the menu indices,
// levels and samples per frame. The menu setters go the other way, from one menu value to the
// record and the device. AudioSetLength turns a sample count into the frame limits of the menu
// fields and relies on the SamplesPerFrame that setAudioParams worked out.
const char* const AudioDevices[3] = {"None", "Sgi", "Aso"};
const char* const AudioRateString[AudioRateCount] = {"8000HZ",  "11025HZ", "16000HZ", "22050HZ",
                                                      "32000HZ", "44100HZ", "48000HZ"};
const int32_t AudioRateParam[AudioRateCount] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
// Device input source for each value of AudioSource. Values 0 and 1 are swapped, and
// setAudioParams spells out the inverse mapping by hand, so the two must change together.
const int32_t AudioSourceParam[3] = {1, 0, 2};
const int32_t AudioChannelParam[2] = {1, 2};

// Until AudioInit applies the device's settings: the defaults of device "None" at 44100 Hz.
AudioParams audioParams{2, 100000, 1, 2, 1.0, 2, 0, 0, 44100, 44100, 255, 255, 0, 0, 0};
int32_t AudioDevice = AudioDeviceNone;
// Zero means that AudioInit allocates no buffer and opens no port, whatever device is configured.
int32_t AudioBufferSeconds = 0;
int32_t AudioBufferSize = 0;
int16_t* AudioBuffer = nullptr;
std::atomic<int32_t> AudioNumSamples{0};
// Counts the samples of all channels together, so a stereo frame at 44100 Hz and 29.97 frames a
// second has 2942, not 1471. Sample counts handed to AudioSetLength use the same unit.
int32_t SamplesPerFrame = 0;
ALconfig audioConfig = nullptr;
ALport outputPort = nullptr;
// The device's parameter list as pairs of parameter and value, taken by GetAudioParams and written
// back at shut-down. The length counts 32-bit words, not pairs.
int32_t* InitialParamsBuffer = nullptr;
int32_t InitialParamsBufferLength = 0;
// These are menu indices, not device values: rate 5 is 44100 Hz in AudioRateParam, channels 1 is
// two channels in AudioChannelParam, and source 1 is device source 0 in AudioSourceParam.
int32_t AudioRate = 5, AudioDefaultRate = 5, AudioChannels = 1, AudioSource = 1, AudioMonitorFlag = 1;
NumericRecord AudioInputLevelNumeric = {{80}, {0}, {100}, 1.0f};
NumericRecord AudioOutputLevelNumeric = {{15}, {0}, {100}, 1.0f};
char AudioDirectory[LibraryPathSize] = "";
char AudioExtension[LibraryExtensionSize] = "aiff";
AudioNeighbourHooks AudioNeighbours;

namespace {
// Set in the audio children: they never draw.
thread_local bool inChild = false;
}  // namespace

// Must be called from within the child itself, since the flag is thread-local and a call made
// elsewhere marks only the caller.
void AudioMarkChild() { inChild = true; }

namespace {

// Parameters read and written as one list: 0 to 6 and 12 to 14.
constexpr int32_t DeviceParams[] = {AL_INPUT_SOURCE,       AL_LEFT_INPUT_ATTEN,    AL_RIGHT_INPUT_ATTEN,
                                    AL_INPUT_RATE,         AL_OUTPUT_RATE,         AL_LEFT_SPEAKER_GAIN,
                                    AL_RIGHT_SPEAKER_GAIN, AL_MONITOR_CTL,         AL_LEFT_MONITOR_ATTEN,
                                    AL_RIGHT_MONITOR_ATTEN};

}  // namespace

bool AudioDeviceActive() { return AudioDevice == AudioDeviceSgi || AudioDevice == AudioDeviceAso; }

// Redraws one menu value, and does nothing in a marked child, so the code that changes values need
// not know which process runs it.
void AudioRedraw(const void* data) {
  if (!inChild) MenuUpdate(data, 0);
}

// Falls back to 29.97 while no video rate is attached. An attached rate is returned as it is, even
// zero, which is why setAudioParams tests for a positive rate before dividing.
float AudioVideoFrameRate() { return PlayVideo.VideoFrameRate ? *PlayVideo.VideoFrameRate : 29.97f; }

int32_t AudioLevelFromAttenuations(int32_t left, int32_t right) { return int32_t((510 - left - right) / 5.08); }
int32_t AudioLevelFromGains(int32_t left, int32_t right) { return int32_t((left + right) / 5.08); }
// Attenuation runs against the level: level 15 is 38.25, cut to 38, so the attenuation is 255 - 38
// = 217. The gain for the same level is 38.
int32_t AudioAttenuationForLevel(int32_t level) { return 255 - int32_t(level * 2.55); }
int32_t AudioGainForLevel(int32_t level) { return int32_t(level * 2.55); }

// ---- Configuration --------------------------------------------------------------------
const ConfigCommand AudioConfigCommands[] = {
    {"AudioDevice", 3, 0, AudioDefine},
    {"Audio", 2, 0, AudioPath},
    {nullptr, 0, 0, nullptr},
};

int AudioConfig(const char* line) { return ConfigParseCommands(line, AudioConfigCommands); }

// Takes the device name, then optionally the seconds and the rate word. An empty optional word
// keeps the value in force, so a line with only a name still has the rate of AudioDefaultRate.
void AudioDefine() {
  const char* name = EvalChar[1] ? EvalChar[1] : "";
  int32_t device = -1;
  for (int i = 0; i < 3; ++i)
    if (strcasecmp(name, AudioDevices[i]) == 0) device = i;
  // The name has to match the table, in any case of letters, because the index is used on
  // AudioDevices below.
  if (device < 0) ErrorFatal(225, name);
  AudioDevice = device;
  if (EvalChar[2] && EvalChar[2][0]) AudioBufferSeconds = EvalToInt32(EvalFloat[2]);
  if (EvalChar[3] && EvalChar[3][0]) {
    // The rate is given as a word of the table, such as 44100HZ, and is stored as its index.
    int32_t rate = -1;
    for (int i = 0; i < AudioRateCount; ++i)
      if (strcasecmp(EvalChar[3], AudioRateString[i]) == 0) rate = i;
    if (rate < 0) ErrorFatal(229, EvalToInt32(EvalFloat[3]));
    AudioDefaultRate = rate;
  }
  AudioRate = AudioDefaultRate;
  // The 4 stands for two channels of two bytes. Ten seconds at 44100HZ are 1764000 bytes, shown as
  // 1.68 MB.
  std::printf("AUDIO      : %s, %d Seconds at %s, %.2f MB\n", AudioDevices[AudioDevice], AudioBufferSeconds,
              AudioRateString[AudioRate],
              double(AudioRateParam[AudioRate]) * AudioBufferSeconds * 4 / 1048576.0);
}

// A missing word stores an empty string rather than keeping the old value, so a line without an
// extension also clears the default "aiff". Words too long for their array are cut.
void AudioPath() {
  std::snprintf(AudioDirectory, sizeof AudioDirectory, "%s", EvalChar[1] ? EvalChar[1] : "");
  std::snprintf(AudioExtension, sizeof AudioExtension, "%s", EvalChar[2] ? EvalChar[2] : "");
}

// ---- Start-up and shut-down -----------------------------------------------------------
namespace {
size_t audioPinned = 0;  // bytes of AudioBuffer: the samples and the last frame's whole blocks
}  // namespace

void AudioInit() {
  const FrameCodeModes mode = GetDefaultFCM();
  AudioRecFCM = AudioPlayFCM = mode;
  // With no seconds configured, the buffer and the port are skipped, but the parameter record and
  // the menu limits below are still set up.
  if (AudioBufferSeconds != 0) {
    // Worked in 64 bits so that a long buffer is caught by the range check instead of wrapping.
    // The size is always for 16-bit stereo, whatever channel count is set later.
    int64_t bytes = int64_t(AudioRateParam[AudioRate]) * AudioBufferSeconds * 4;
    // Rounds up to whole data frames. With frames of 1036800 bytes, 1764000 bytes become two
    // frames, 2073600 bytes.
    if (FrameByteSize > 0) bytes = (bytes + FrameByteSize - 1) / FrameByteSize * FrameByteSize;
    if (bytes <= 0 || bytes > INT32_MAX) ErrorFatal(226);
    AudioBufferSize = int32_t(bytes);
    MessageDisplay(430, double(AudioBufferSize) / 1048576.0);
    // The samples live in data frames FrameByteSize bytes apart; the last frame's transfer
    // moves its whole disk blocks, past the samples' end.
    const size_t frame = size_t(uint32_t(FrameByteSize));
    // Only the excess of one transfer over one frame is added, since just the last frame can run
    // past the end. AudioBufferSize stays without it, so the frame limits never count these bytes
    // as sound.
    audioPinned = size_t(AudioBufferSize) + (FrameTransferSize() > frame ? FrameTransferSize() - frame : 0);
    AudioBuffer = static_cast<int16_t*>(std::calloc(audioPinned, 1));
    if (!AudioBuffer) ErrorFatal(226);
    if (mpin(AudioBuffer, audioPinned) != 0) ErrorFatal(227);
    if (AudioDeviceActive()) {
      // Taken before anything is sent to the device, so that the list AudioUnInit restores is the
      // one found at start-up.
      GetAudioParams();
      audioConfig = ALnewconfig();
      outputPort = ALopenport("ZELKO output", "w", audioConfig);
      if (!outputPort) Error(228, "ZELKO output");
      ALseterrorhandler(AudioErrorHandler);
      AudioMenu = 1;
    }
  }
  resetAudioParams(&audioParams);
  setAudioParams(&audioParams, 0);
  // Reading back last leaves in the record what an active device reports, which can differ from
  // what was asked for.
  getAudioParams(&audioParams);
  const int32_t standard = NeighbourVideoStandard();
  // Any other standard leaves both limits as they were.
  if (standard == 0 || standard == 1) {
    const int32_t frames = standard == 0 ? 24 : 29;
    AudioRecFramesNumeric.head.Max = AudioPlayFramesNumeric.head.Max = frames;
  }
}

// Releases in dependent order: the port is drained before it is closed, the saved settings are
// written back before their list is freed, and the buffer is unpinned before it is freed. Each
// pointer is cleared, so a second call finds nothing left to release.
void AudioUnInit() {
  if (AudioDeviceActive()) {
    while (outputPort && ALgetfilled(outputPort) > 0) sginap(1);
    // A failure here or at the port is only printed, so the rest of the shut-down still runs.
    if (audioConfig && ALfreeconfig(audioConfig) == -1) std::printf("AUDIO      : ALfreeconfig error! \n");
    audioConfig = nullptr;
    if (outputPort && ALcloseport(outputPort) == -1) std::printf("AUDIO      : ALcloseport error! \n");
    outputPort = nullptr;
    if (InitialParamsBuffer) {
      SetAudioParams();
      std::free(InitialParamsBuffer);
      InitialParamsBuffer = nullptr;
      InitialParamsBufferLength = 0;
    }
  }
  if (AudioBuffer) {
    // Needs the same byte count that was pinned, which is audioPinned and not AudioBufferSize.
    munpin(AudioBuffer, audioPinned);
    std::free(AudioBuffer);
  }
  AudioBuffer = nullptr;
  AudioBufferSize = 0;
  AudioNumSamples = 0;
  AudioMenu = 0;
}

// ---- The parameter record -------------------------------------------------------------
void resetAudioParams(AudioParams* p) {
  if (!p) return;
  p->channels = 2;
  p->queueSize = 100000;
  p->sampFmt = 1;
  p->width = 2;
  p->floatMax = 1.0;
  if (AudioDevice == AudioDeviceNone) {
    p->inputSource = 2;
    p->leftInputAtten = p->rightInputAtten = 0;
    p->inputRate = p->outputRate = AudioRateParam[AudioDefaultRate];
    p->leftSpeakerGain = p->rightSpeakerGain = 255;
    p->monitorCtl = 0;
    p->leftMonitorAtten = p->rightMonitorAtten = 0;
  } else if (AudioDeviceActive()) {
    p->inputSource = AudioSourceParam[AudioSource];
    p->leftInputAtten = p->rightInputAtten = AudioAttenuationForLevel(AudioInputLevelNumeric.Value);
    p->inputRate = p->outputRate = AudioRateParam[AudioDefaultRate];
    p->leftSpeakerGain = p->rightSpeakerGain = AudioGainForLevel(AudioOutputLevelNumeric.Value);
    // The monitor settings have no configured value here, so the device's own defaults are taken.
    p->monitorCtl = ALgetdefault(AL_DEFAULT_DEVICE, AL_MONITOR_CTL);
    p->leftMonitorAtten = ALgetdefault(AL_DEFAULT_DEVICE, AL_LEFT_MONITOR_ATTEN);
    p->rightMonitorAtten = ALgetdefault(AL_DEFAULT_DEVICE, AL_RIGHT_MONITOR_ATTEN);
  }
}

// Refreshes audioParams from the device and then copies it to the caller. When no device is active
// or the read fails, the caller gets the record as it stood.
void getAudioParams(AudioParams* p) {
  if (!p) return;
  if (AudioDeviceActive()) {
    // Ten pairs of parameter and value, hence the 20 words passed to ALgetparams.
    int32_t pv[2 * 10];
    for (int i = 0; i < 10; ++i) pv[2 * i] = DeviceParams[i];
    if (ALgetparams(AL_DEFAULT_DEVICE, pv, 20) == 0) {
      // The sample format and queue fields belong to the port configuration, not to the device,
      // and keep their values while there is none.
      if (audioConfig) {
        audioParams.channels = ALgetchannels(audioConfig);
        audioParams.queueSize = ALgetqueuesize(audioConfig);
        audioParams.sampFmt = ALgetsampfmt(audioConfig);
        audioParams.width = ALgetwidth(audioConfig);
        audioParams.floatMax = ALgetfloatmax(audioConfig);
      }
      int32_t input = pv[7];
      // The device can answer with a symbol instead of hertz. A digital rate is taken as 48000,
      // and the input is settled first because the output may be defined as following it.
      if (input == AL_RATE_DIGITAL) input = 48000;
      int32_t output = pv[9];
      if (output == AL_RATE_INPUTRATE) output = input;
      else if (output == AL_RATE_DIGITAL) output = 48000;
      audioParams.inputSource = pv[1];
      audioParams.leftInputAtten = pv[3];
      audioParams.rightInputAtten = pv[5];
      audioParams.inputRate = input;
      audioParams.outputRate = output;
      audioParams.leftSpeakerGain = pv[11];
      audioParams.rightSpeakerGain = pv[13];
      audioParams.monitorCtl = pv[15];
      audioParams.leftMonitorAtten = pv[17];
      audioParams.rightMonitorAtten = pv[19];
    }
  }
  if (p != &audioParams) *p = audioParams;
}

// Returns 1 when the slot changed, so that a run of calls can be gathered into one flag.
int32_t testAndSet(int32_t* slot, int32_t value) {
  if (*slot == value) return 0;
  *slot = value;
  return 1;
}

namespace {
// Sends the source, input attenuations and rates: five pairs, 10 words. The speaker gains and the
// monitor switch go out through AudioSetOutputLevel and AudioMonitor.
void sendDeviceParams(const AudioParams& a) {
  const int32_t pv[] = {AL_INPUT_SOURCE, a.inputSource, AL_LEFT_INPUT_ATTEN, a.leftInputAtten,
                        AL_RIGHT_INPUT_ATTEN, a.rightInputAtten, AL_INPUT_RATE, a.inputRate,
                        AL_OUTPUT_RATE, a.outputRate};
  ALsetparams(AL_DEFAULT_DEVICE, pv, 10);
}
}  // namespace

// The caller's record is not only read: its outputRate is overwritten with the rate the device
// reports. With force set, the values are sent even if none differs from audioParams.
void setAudioParams(AudioParams* p, int32_t force) {
  if (!p) return;
  // A channel count the player cannot play (a track's stored settings) is refused before
  // anything is taken: the settings in force stay good for the next clip.
  if (p->channels != 1 && p->channels != 2) Error(231, p->channels);
  // So is an input rate outside the rate table: it sizes a frame's samples, and a damaged
  // one leaves every play silent.
  if (std::find(AudioRateParam, AudioRateParam + AudioRateCount, p->inputRate) == AudioRateParam + AudioRateCount)
    Error(229, p->inputRate);
  AudioParams& a = audioParams;
  // Kept for the refusal further down, which can only be decided after the device has been given
  // the new rate.
  const AudioParams before = a;
  testAndSet(&a.channels, p->channels);
  testAndSet(&a.queueSize, p->queueSize);
  testAndSet(&a.sampFmt, p->sampFmt);
  testAndSet(&a.width, p->width);
  a.floatMax = p->floatMax;
  int32_t changed = 0;
  // The results are joined with |= because a short-circuiting || would skip the remaining stores
  // after the first change.
  changed |= testAndSet(&a.inputSource, p->inputSource);
  changed |= testAndSet(&a.leftInputAtten, p->leftInputAtten);
  changed |= testAndSet(&a.rightInputAtten, p->rightInputAtten);
  changed |= testAndSet(&a.inputRate, p->inputRate);
  changed |= testAndSet(&a.outputRate, p->outputRate);
  changed |= testAndSet(&a.leftSpeakerGain, p->leftSpeakerGain);
  changed |= testAndSet(&a.rightSpeakerGain, p->rightSpeakerGain);
  changed |= testAndSet(&a.monitorCtl, p->monitorCtl);
  changed |= testAndSet(&a.leftMonitorAtten, p->leftMonitorAtten);
  changed |= testAndSet(&a.rightMonitorAtten, p->rightMonitorAtten);
  if (AudioDeviceActive() && (changed || force)) sendDeviceParams(a);
  if (AudioDevice != AudioDeviceNone) {
    // Asks the device what it really runs at, which resolves symbolic rates into hertz for the
    // table lookup.
    const int32_t rate = getOutputRate(AL_DEFAULT_DEVICE);
    int32_t index = -1;
    for (int i = 0; i < AudioRateCount; ++i)
      if (AudioRateParam[i] == rate) index = i;
    // A rate the player has no entry for (a track's stored rate, or one the device was left
    // at) is refused with the previous settings put back in force and on the device: the
    // next clip plays with them.
    if (index < 0) {
      a = before;
      if (AudioDeviceActive()) sendDeviceParams(a);
      Error(229, rate);
    }
    p->outputRate = rate;
    AudioRate = index;
  }
  AudioChannels = p->channels == 1 ? 0 : 1;
  // The inverse of AudioSourceParam; another source leaves the menu choice alone.
  if (p->inputSource == 0) AudioSource = 1;
  else if (p->inputSource == 1) AudioSource = 0;
  else if (p->inputSource == 2) AudioSource = 2;
  if (p->monitorCtl == 0 || p->monitorCtl == 1) AudioMonitorFlag = p->monitorCtl;
  AudioRedraw(&AudioMonitorFlag);
  AudioMonitor();
  const float videoRate = AudioVideoFrameRate();
  if (a.channels > 0 && videoRate > 0.0f) {
    // The count is cut to an integer and then raised to a multiple of the channels, so a frame
    // never ends between left and right. At 22050 Hz stereo and 29.97 frames a second, 1471.47 is
    // cut to 1471 and raised to 1472.
    const int32_t raw = int32_t(double(a.inputRate) * a.channels / double(videoRate));
    SamplesPerFrame = (raw + a.channels - 1) / a.channels * a.channels;
  }
  if (SamplesPerFrame > 0 && a.width > 0) {
    // Whole frames that fit in the buffer: 2073600 bytes at 2942 samples of 2 bytes give 352.
    // Without a buffer the limit is 0.
    AudioRecDurNumeric.Max = AudioBufferSize / (SamplesPerFrame * a.width);
    if (AudioRecDurNumeric.Value > AudioRecDurNumeric.Max) {
      AudioRecDurNumeric.Value = AudioRecDurNumeric.Max;
      AudioRedraw(&AudioRecDurNumeric);
    }
  }
  AudioInputLevelNumeric.Value = AudioLevelFromAttenuations(a.leftInputAtten, a.rightInputAtten);
  AudioOutputLevelNumeric.Value = AudioLevelFromGains(a.leftSpeakerGain, a.rightSpeakerGain);
  AudioSetOutputLevel();
}

// ---- Effective rates ------------------------------------------------------------------
int32_t getInputRate(int32_t device) {
  int32_t pv[] = {AL_INPUT_RATE, 0, AL_INPUT_SOURCE, 0, AL_DIGITAL_INPUT_RATE, 0};
  if (ALgetparams(device, pv, 6) != 0) return AudioRateUnknown;
  if (pv[1] == AL_RATE_DIGITAL || pv[3] == 2)
    return ALgetdefault(device, AL_DIGITAL_INPUT_RATE) < 0 ? AudioRateUnknown : pv[5];
  return pv[1] > 0 ? pv[1] : AudioRateUnknown;
}

// A positive answer is already hertz. The symbolic ones are followed to the digital input's rate
// or, when the output is tied to the input, through getInputRate.
int32_t getOutputRate(int32_t device) {
  int32_t pv[] = {AL_OUTPUT_RATE, 0, AL_DIGITAL_INPUT_RATE, 0};
  if (ALgetparams(device, pv, 4) != 0) return AudioRateUnknown;
  if (pv[1] > 0) return pv[1];
  if (pv[1] == AL_RATE_DIGITAL) return ALgetdefault(device, AL_DIGITAL_INPUT_RATE) == 0 ? AudioRateUnknown : pv[3];
  if (pv[1] == AL_RATE_INPUTRATE) return getInputRate(device);
  return AudioRateUnknown;
}

// ---- Frame bookkeeping ----------------------------------------------------------------
void AudioSetLength(int64_t n) {
  const int64_t perFrame = SamplesPerFrame > 0 ? SamplesPerFrame : 1;
  // A long clip's sample count passes 32 bits; the frames it covers are held to 32 bits.
  const int32_t frames = int32_t(std::clamp<int64_t>(n / perFrame + 1, INT32_MIN, INT32_MAX));
  AudioRecDurNumeric.Value = frames;
  const AudioParams& a = audioParams;
  // Bytes of sound in a second, 2 * 44100 * 2 = 176400 for 16-bit stereo. The buffer size times
  // the frame rate, divided by this, is the number of frames the buffer can hold.
  const int64_t divisor = int64_t(a.channels) * a.outputRate * a.width;
  const int32_t maxFrames =
      divisor > 0 ? int32_t(int64_t(double(AudioBufferSize) * double(AudioVideoFrameRate())) / divisor) : 0;
  AudioRecDurNumeric.Max = AudioPlayFrameNumeric.Max = maxFrames;
  if (AudioPlayFrameNumeric.Value > maxFrames) {
    AudioPlayFrameNumeric.Value = maxFrames;
    AudioRedraw(&AudioPlayFrameNumeric);
  }
  if (AudioRecDurNumeric.Value > maxFrames) AudioRecDurNumeric.Value = maxFrames;
  AudioPlayFrameNumeric.Max = AudioRecDurNumeric.Value;
  // Uses the uncut frame count, so the slip can reach the end of a clip that is longer than the
  // buffer.
  AudioSlipNumeric.Max = frames;
  if (AudioSlipNumeric.Value > AudioSlipNumeric.Max) {
    AudioSlipNumeric.Value = AudioSlipNumeric.Max;
    AudioRedraw(&AudioSlipNumeric);
  }
  // Lets the slip go back by the clip's whole length. Without a clip the previous minimum stays.
  if (AudioClipPtr) AudioSlipNumeric.Min = -AudioClipPtr->Frames;
  if (AudioSlipNumeric.Value < AudioSlipNumeric.Min) {
    AudioSlipNumeric.Value = AudioSlipNumeric.Min;
    AudioRedraw(&AudioSlipNumeric);
  }
}

// Builds the defaults in a separate record, so that setAudioParams can compare them with
// audioParams and send what differs.
void AudioSetParams() {
  AudioParams p{};
  resetAudioParams(&p);
  setAudioParams(&p, 0);
}

// The parameters go first because AudioSetLength works from the SamplesPerFrame and rates they
// leave.
void AudioResetNoAudio() {
  AudioSetParams();
  AudioNumSamples = 0;
  AudioSetLength(0);
}

// Scales the given rate for the video standard: under standard 1, 44100 becomes 44055.9. Standards
// other than -1, 0 and 1 give 0.0, so a caller that divides by the result must check it.
double getEffectiveFrameRate(int32_t rate) {
  const int32_t standard = NeighbourVideoStandard();
  if (standard == -1 || standard == 0) return rate;
  if (standard == 1) return rate * 0.999;
  return 0.0;
}

// ---- The device's own parameter list --------------------------------------------------
void GetAudioParams() {
  const int32_t n = ALqueryparams(AL_DEFAULT_DEVICE, nullptr, 0);
  if (n <= 0) return;
  std::free(InitialParamsBuffer);
  InitialParamsBuffer = static_cast<int32_t*>(std::calloc(size_t(n), sizeof(int32_t)));
  if (!InitialParamsBuffer) return;
  ALqueryparams(AL_DEFAULT_DEVICE, InitialParamsBuffer, n);
  ALgetparams(AL_DEFAULT_DEVICE, InitialParamsBuffer, n);
  InitialParamsBufferLength = n;
}

// Does nothing when no list was saved.
void SetAudioParams() {
  if (InitialParamsBuffer && InitialParamsBufferLength > 0)
    ALsetparams(AL_DEFAULT_DEVICE, InitialParamsBuffer, InitialParamsBufferLength);
}

// ---- Menu setters ---------------------------------------------------------------------
void AudioSetRate() {
  if (AudioRate < 0 || AudioRate >= AudioRateCount) return;
  audioParams.outputRate = AudioRateParam[AudioRate];
  if (AudioDeviceActive()) {
    const int32_t pv[] = {AL_OUTPUT_RATE, audioParams.outputRate, AL_INPUT_RATE, audioParams.outputRate};
    ALsetparams(AL_DEFAULT_DEVICE, pv, 4);
  }
  // The frames that fit depend on the rate: going from 22050 to 44100 Hz halves them.
  AudioSetLength(AudioNumSamples);
  AudioAmendRecDur();
}

void AudioSetSource() {
  if (AudioSource < 0 || AudioSource > 2) return;
  audioParams.inputSource = AudioSourceParam[AudioSource];
  if (AudioDeviceActive()) {
    const int32_t pv[] = {AL_INPUT_SOURCE, audioParams.inputSource};
    ALsetparams(AL_DEFAULT_DEVICE, pv, 2);
  }
}

// Acts on reasons 0 and 1 only. The record is updated even without an active device.
void AudioInputLevelNC(int32_t reason) {
  if (reason != 0 && reason != 1) return;
  audioParams.leftInputAtten = audioParams.rightInputAtten = AudioAttenuationForLevel(AudioInputLevelNumeric.Value);
  if (AudioDeviceActive()) {
    const int32_t pv[] = {AL_LEFT_INPUT_ATTEN, audioParams.leftInputAtten, AL_RIGHT_INPUT_ATTEN,
                          audioParams.rightInputAtten};
    ALsetparams(AL_DEFAULT_DEVICE, pv, 4);
  }
}

void AudioSetOutputLevel() {
  audioParams.leftSpeakerGain = audioParams.rightSpeakerGain = AudioGainForLevel(AudioOutputLevelNumeric.Value);
  if (AudioDeviceActive()) {
    const int32_t pv[] = {AL_LEFT_SPEAKER_GAIN, audioParams.leftSpeakerGain, AL_RIGHT_SPEAKER_GAIN,
                          audioParams.rightSpeakerGain};
    ALsetparams(AL_DEFAULT_DEVICE, pv, 4);
  }
}

void AudioOutputLevelNC(int32_t reason) {
  if (reason == 0 || reason == 1) AudioSetOutputLevel();
}

void AudioSetChannels() {
  if (AudioChannels < 0 || AudioChannels > 1) return;
  // An unchanged choice is skipped; a changed one alters the buffer's capacity in frames, since
  // mono needs half the bytes of stereo.
  if (AudioChannelParam[AudioChannels] != audioParams.channels) {
    audioParams.channels = AudioChannelParam[AudioChannels];
    AudioSetLength(AudioNumSamples);
  }
}

void AudioMonitor() {
  if (!AudioDeviceActive()) return;
  // Any nonzero flag is sent as 1.
  const int32_t pv[] = {AL_MONITOR_CTL, AudioMonitorFlag ? 1 : 0};
  ALsetparams(AL_DEFAULT_DEVICE, pv, 2);
}

void AudioMonitorSet(int32_t flag) {
  AudioMonitorFlag = flag;
  AudioMonitor();
}

// ---- Diagnostics ----------------------------------------------------------------------
void AudioErrorHandler(long, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, "outputPort = %p = %d\n", static_cast<void*>(outputPort), outputPort ? 1 : 0);
  std::fprintf(stderr, "audioConfig = %p = %d\n", static_cast<void*>(audioConfig), audioConfig ? 1 : 0);
  const AudioParams& a = audioParams;
  std::fprintf(stderr, "audioParams = {\n");
  std::fprintf(stderr, "\tlong channels = %ld;\n", long(a.channels));
  std::fprintf(stderr, "\tlong queueSize = %ld;\n", long(a.queueSize));
  std::fprintf(stderr, "\tlong sampFmt = %ld;\n", long(a.sampFmt));
  std::fprintf(stderr, "\tlong width = %ld;\n", long(a.width));
  std::fprintf(stderr, "\tdouble floatMax = %f;\n", a.floatMax);
  std::fprintf(stderr, "\tlong inputSource = %ld;\n", long(a.inputSource));
  std::fprintf(stderr, "\tlong leftInputAtten = %ld;\n", long(a.leftInputAtten));
  std::fprintf(stderr, "\tlong rightInputAtten = %ld;\n", long(a.rightInputAtten));
  std::fprintf(stderr, "\tlong inputRate = %ld;\n", long(a.inputRate));
  std::fprintf(stderr, "\tlong outputRate = %ld;\n", long(a.outputRate));
  std::fprintf(stderr, "\tlong inputRate = %ld;\n", long(a.inputRate));
  std::fprintf(stderr, "\tlong leftSpeakerGain = %ld;\n", long(a.leftSpeakerGain));
  std::fprintf(stderr, "\tlong rightSpeakerGain = %ld;\n", long(a.rightSpeakerGain));
  std::fprintf(stderr, "\tlong monitorCtl = %ld;\n", long(a.monitorCtl));
  std::fprintf(stderr, "\tlong leftMonitorAtten = %ld;\n", long(a.leftMonitorAtten));
  std::fprintf(stderr, "\tlong rightMonitorAtten = %ld;\n", long(a.rightMonitorAtten));
  std::fprintf(stderr, "}\n");
}

// Prints each device parameter with its value, using a list of its own so that the one saved for
// shut-down is untouched.
void StoolAudioParams() {
  const int32_t n = ALqueryparams(AL_DEFAULT_DEVICE, nullptr, 0);
  if (n <= 0) return;
  auto* pv = static_cast<int32_t*>(std::calloc(size_t(n), sizeof(int32_t)));
  if (!pv) return;
  ALqueryparams(AL_DEFAULT_DEVICE, pv, n);
  ALgetparams(AL_DEFAULT_DEVICE, pv, n);
  std::printf("AUDIO      : Number of audio params = %d\n", n / 2);
  // Steps by pairs, so the printed numbers are positions in the list: 0, 2, 4. The i + 1 test
  // keeps the value's read inside the list.
  for (int32_t i = 0; i + 1 < n; i += 2) {
    const char* name = ALgetname(AL_DEFAULT_DEVICE, pv[i]);
    std::printf("AUDIO      : Param %d name is %s, current value is %d\n", i, name ? name : "?", pv[i + 1]);
  }
  std::free(pv);
}
