// The audio time line: single frames heard as the operator steps, the two play loops paced
// by the screen, the duration and play timecodes, and the waveform strips with frame marks.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "desktop/audio.h"
#include "desktop/audio_internal.h"
#include "desktop/play.h"
#include "platform/irisgl/gl.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"

// Set by AudioSetTimeline and not cleared in this code; until then updateTimeLine does nothing, so
// timecode edits made earlier do not reach the time line callback.
int32_t timelineSet = 0;
int32_t AudioDisplayLeft = 0, AudioDisplayRight = 0, AudioDisplayBottom = 0, AudioDisplayTop = 0,
        AudioDisplayWidth = 0, AudioDisplayHeight = 0;
uint32_t AudioDisplayForeground = 0xFF000000, AudioDisplayBackground = 0xFF000000;

// Only the addresses matter here: they tell AudioRedraw which group of items to redraw.
int32_t AudioStripItems = 0, AudioPlayStripItems = 0;

namespace {

// The duration AudioPlayOneFrame saw last. That callback also runs for duration edits, and this
// comparison is how it tells them from a step.
int32_t lastDuration = 0;
int32_t lastPlayed = 0;
bool firstCall = true;

constexpr uint32_t Red = 0xFF0000FF, Green = 0xFF00FF00, Black = 0xFF000000;

// Redraws the menu-strip items and the play-display items.
void redrawStrips() { AudioRedraw(&AudioStripItems); }
void redrawPlayStrips() { AudioRedraw(&AudioPlayStripItems); }

struct Tc {
  int32_t h = 0, m = 0, s = 0, f = 0;
};

// The installed hook does the sum when there is one; mode counts only in the fallback, which goes
// through a plain frame count and back.
Tc addFrames(const Tc& a, int32_t frames, FrameCodeModes mode) {
  Tc r;
  if (AudioNeighbours.VtrTimeCodeAdd) {
    AudioNeighbours.VtrTimeCodeAdd(&r.h, &r.m, &r.s, &r.f, a.h, a.m, a.s, a.f, 0, 0, 0, frames);
  } else {
    int h, m, s, f;
    TCFramesToInts(TCIntsToFrames(a.h, a.m, a.s, a.f, mode) + frames, &h, &m, &s, &f, mode);
    r = {h, m, s, f};
  }
  return r;
}

int32_t framesTo(const Tc& b, FrameCodeModes mode) {
  if (AudioNeighbours.VtrTimeCodeDuration) return AudioNeighbours.VtrTimeCodeDuration(0, 0, 0, 0, b.h, b.m, b.s, b.f);
  return int32_t(TCIntsToFrames(b.h, b.m, b.s, b.f, mode));
}

// Stores a timecode in a group's four fields, redrawing those whose value changed.
void setGroup(NumericTcStruct& hours, NumericTcStruct& minutes, NumericTcStruct& seconds, NumericTcStruct& frames,
              const Tc& tc) {
  NumericTcStruct* fields[4] = {&hours, &minutes, &seconds, &frames};
  const int32_t values[4] = {tc.h, tc.m, tc.s, tc.f};
  for (int i = 0; i < 4; ++i)
    if (fields[i]->head.Value != values[i]) {
      fields[i]->head.Value = values[i];
      AudioRedraw(fields[i]);
    }
}

void updateTimeLine() {
  if (timelineSet && AudioNeighbours.TimeLineUpdate) AudioNeighbours.TimeLineUpdate();
}

// One frame of samples takes a swap of this many retraces.
class SwapPacing {
 public:
  // A missing rate pointer gives code -1, which maps to 0 and leaves the swap interval alone. The
  // destructor puts the interval back to 1 on every way out of a play loop, a break included.
  SwapPacing() {
    const int32_t code = PlayVideo.VideoHiresRate ? *PlayVideo.VideoHiresRate : -1;
    if (int32_t n = AudioSwapIntervalFor(code)) swapinterval(short(n));
  }
  ~SwapPacing() { swapinterval(1); }
};

}  // namespace

int32_t AudioSwapIntervalFor(int32_t code) {
  switch (code) {
    case 0:
    case 1:
    case 3:
    case 4: return 2;
    case 6:
    case 7: return 3;
    default: return 0;
  }
}

// The next AudioPlayOneFrame then adopts the current duration instead of taking it for an edit,
// and a first step to a positive frame counts as forwards.
void AudioTimelineReset() {
  firstCall = true;
  lastPlayed = 0;
}

void AudioSetTimeline() {
  if (AudioNeighbours.TimeLineSetCallback)
    AudioNeighbours.TimeLineSetCallback(nullptr, nullptr, AudioPlayOneFrame, AudioPlayAllBackward, AudioPlayAll,
                                        AudioPlayOneFrame, nullptr, nullptr, &AudioPlayFrameNumeric,
                                        &AudioRecDurNumeric, AudioPlayOneFrame);
  timelineSet = 1;
}

void AudioPlayOneFrame() {
  if (firstCall) {
    lastDuration = AudioRecDurNumeric.Value;
    firstCall = false;
  }
  // An edited duration only refreshes its timecode; nothing is played and the strips are not
  // redrawn.
  if (AudioRecDurNumeric.Value != lastDuration) {
    AudioAmendRecTC();
    lastDuration = AudioRecDurNumeric.Value;
    return;
  }
  const int32_t f = AudioPlayFrameNumeric.Value;
  const int32_t s = AudioSlipNumeric.Value;
  if (AudioPlayFrameNumeric.Min - s <= f && f <= AudioPlayFrameNumeric.Max - s) {
    // Sounds the frame that was crossed. With no slip, stepping 5 to 6 and stepping 6 to 5 both
    // play frame 5. An unchanged position counts as forwards, and AudioPlay ignores a frame of 0
    // or less.
    AudioPlay(f < lastPlayed ? f + s : f + s - 1, 1, 0);
    lastPlayed = f;
  }
  redrawStrips();
  AudioAmendPlayTC();
}

void AudioPlayAll() {
  PointerWaitOff();
  SwapPacing pacing;
  NumericRecord& pos = AudioPlayFrameNumeric;
  // State 0 starts the child but holds it before its first write, so the sound is released from
  // inside the loop, after a swap. The result is not checked: without sound the pictures and
  // counters still run.
  AudioPlaySet(pos.Value, pos.Max + 1, 1.0, 0);
  while (pos.Value < pos.Max) {
    swapbuffers();
    redrawStrips();
    AudioRedraw(&AudioPlayFrameNumeric);
    AudioAmendPlayTC();
    const int32_t slip = AudioSlipNumeric.Value;
    if (pos.Min - slip <= pos.Value && pos.Value <= pos.Max - slip + 1) AudioPlayGo(1);
    if (PointerRead()) break;
    pos.Value += 1;
  }
  redrawStrips();
  // Also ends a child that was never released: the raised stop count breaks its wait, and with
  // state 0 it writes nothing.
  AudioPlayStop();
}

void AudioPlayAllBackward() {
  PointerWaitOff();
  SwapPacing pacing;
  NumericRecord& pos = AudioPlayFrameNumeric;
  // The child reads downwards from the start offset, so from position 10 with no slip the first
  // sound is frame 9 reversed, matching a single step back.
  AudioPlaySet(pos.Value, pos.Max + 1, -1.0, 0);
  while (pos.Min < pos.Value) {
    swapbuffers();
    redrawStrips();
    AudioRedraw(&AudioPlayFrameNumeric);
    if (pos.Min - AudioSlipNumeric.Value < pos.Value) AudioPlayGo(1);
    AudioAmendPlayTC();
    if (PointerRead()) break;
    pos.Value -= 1;
  }
  AudioPlayStop();
}

// ---- Timecodes ------------------------------------------------------------------------
void AudioAmendPlayTC() {
  // Position 1 shows the start timecode itself; position 0 is held there too.
  const int32_t offset = AudioPlayFrameNumeric.Value - 1;
  const Tc start{AudioPlayStartHours, AudioPlayStartMinutes, AudioPlayStartSeconds, AudioPlayStartFrames};
  setGroup(AudioPlayHoursNumeric, AudioPlayMinutesNumeric, AudioPlaySecondsNumeric, AudioPlayFramesNumeric,
           addFrames(start, offset < 0 ? 0 : offset, AudioPlayFCM));
}

void AudioAmendRecTC() {
  setGroup(AudioRecHoursNumeric, AudioRecMinutesNumeric, AudioRecSecondsNumeric, AudioRecFramesNumeric,
           addFrames(Tc{}, AudioRecDurNumeric.Value - 1, AudioRecFCM));
  updateTimeLine();
}

// Typed timecode to duration. A value within the limits leaves the four fields as typed; one
// outside is clamped and the fields are rewritten to match.
void AudioAmendRecDur() {
  const Tc typed{AudioRecHoursNumeric.head.Value, AudioRecMinutesNumeric.head.Value,
                 AudioRecSecondsNumeric.head.Value, AudioRecFramesNumeric.head.Value};
  const int32_t before = AudioRecDurNumeric.Value;
  int32_t value = framesTo(typed, AudioRecFCM);
  if (value > AudioRecDurNumeric.Max) {
    value = AudioRecDurNumeric.Max;
    setGroup(AudioRecHoursNumeric, AudioRecMinutesNumeric, AudioRecSecondsNumeric, AudioRecFramesNumeric,
             addFrames(Tc{}, value, AudioRecFCM));
  } else if (value < AudioRecDurNumeric.Min) {
    // The value counts frames plus one: below the minimum the shown timecode would go negative.
    value = AudioRecDurNumeric.Min;
    setGroup(AudioRecHoursNumeric, AudioRecMinutesNumeric, AudioRecSecondsNumeric, AudioRecFramesNumeric,
             addFrames(Tc{}, value - 1, AudioRecFCM));
  }
  AudioRecDurNumeric.Value = value;
  // The play position's upper limit follows the duration, which moves the end of AudioPlayAll and
  // the range in which single steps sound.
  AudioPlayFrameNumeric.Max = value;
  if (value != before) AudioRedraw(&AudioRecDurNumeric);
  updateTimeLine();
}

// ---- Waveform strips ------------------------------------------------------------------
void AudioChannelDisplay(int32_t channel) {
  if (!AudioBuffer || (channel == 1 && AudioChannels == 0) || !AudioClipPtr) return;
  const int32_t left = ButtonCanvasLeft, right = ButtonCanvasRight, bottom = ButtonCanvasBottom,
                top = ButtonCanvasTop;
  AudioDisplayLeft = left, AudioDisplayRight = right, AudioDisplayBottom = bottom, AudioDisplayTop = top;
  // Without a current menu item the colours of the last strip drawn stay in use.
  if (MenuItem) {
    AudioDisplayForeground = MenuColors[MenuItem->ActiveColor].Display;
    AudioDisplayBackground = MenuColors[MenuItem->InActiveColor].Display;
  }
  scrmask(Screencoord(left), Screencoord(right), Screencoord(bottom), Screencoord(top));
  // One waveform point for every two pixels: a canvas 400 wide gives 200 points. The return below
  // keeps the divisions by points from meeting zero.
  const int32_t points = (right - left + 1) / 2;
  AudioDisplayWidth = points;
  AudioDisplayHeight = top - bottom + 1;
  if (points <= 0 || AudioDisplayHeight <= 0) return;
  cpack(AudioDisplayBackground);
  rectfi(left, bottom, right, top);

  // One frame mark a band: never more bands than the field allows, whoever set its value.
  const int32_t window = std::max(1, std::min(AudioWindowNumeric.Value, AudioWindowNumeric.Max));
  const int32_t position = AudioPlayFrameNumeric.Value;
  const float videoRate = AudioVideoFrameRate();
  const float centre = float(position + AudioSlipNumeric.Value - 1);
  // Sample frames per point. At 48000 with a window of 10 frames, 25 frames a second and 200
  // points, this is 19200 / 200 = 96.
  const float step = (float(AudioRateParam[AudioRate]) * float(window) / videoRate) / float(points);
  float start = ((centre - float(window) * 0.5f) * float(audioParams.outputRate)) / videoRate;
  // Rounding to a multiple of step keeps the picked samples on one grid as the position moves, so
  // the waveform scrolls without changing shape.
  start = start - std::fmod(start, step);

  // Puts the mark of the current position mid-strip for odd and even windows alike. With 200
  // points, window 5 gives 2.5 * 400 / 5 = 200 and window 4 gives 2 * 400 / 4 = 200. The last band
  // of an odd window runs past the right edge, where the screen mask cuts it.
  const float half = std::fmod(float(window), 2.0f) / 2.0f;
  for (int32_t i = 0; i < window; ++i) {
    const int32_t n = position + i - window / 2;
    const int32_t x0 = left + int32_t((half + float(i)) * float(points) * 2.0f / float(window));
    const int32_t x1 = left + int32_t((half + float(i + 1)) * float(points) * 2.0f / float(window));
    // Tested before frame 1, so a clip of one frame shows the end colour.
    if (n == AudioClipPtr->Frames) {
      cpack(Red);
      rectfi(x0, bottom, x1, top);
    } else if (n == 1) {
      cpack(Green);
      rectfi(x0, bottom, x1, top);
    } else {
      cpack(Black);
      for (int32_t y = bottom; y <= top; y += 8) {
        move2i(x0, y);
        draw2i(x0, y + 3 < top ? y + 3 : top);
      }
    }
  }

  const int32_t channels = audioParams.channels > 0 ? audioParams.channels : 1;
  const int32_t height = AudioDisplayHeight;
  cpack(AudioDisplayForeground);
  bgnline();
  float at = start;
  for (int32_t j = 0; j < points; ++j, at += step) {
    // Points before the sound are skipped but still advance j, so the later ones keep their place.
    if (at < 0.0f) continue;
    const int64_t index = int64_t(at) * channels + channel;
    if (index >= AudioNumSamples) break;
    // Half of full scale already reaches the edge: with height 100, sample 16384 gives 50 above
    // the middle. Louder samples are cut by the screen mask.
    const int32_t v[2] = {left + 2 * j, bottom + height / 2 + ((int32_t(AudioBuffer[index]) * height) >> 15)};
    v2i(v);
  }
  endline();
  // Drawn last so that the centre line stays visible over the waveform.
  cpack(Black);
  move2i((left + right) / 2, bottom);
  draw2i((left + right) / 2, top);
}

void AudioLeftDisplay() { AudioChannelDisplay(0); }
void AudioRightDisplay() { AudioChannelDisplay(1); }

void AudioPlayDisplayLeft() {
  if (!AudioDisplayEnable) return;
  // The playback counter runs one lower than the audio position. This writes the shared position,
  // so later audio steps and timecodes start from it.
  AudioPlayFrameNumeric.Value = PlayFrameNumeric.Value + 1;
  AudioChannelDisplay(0);
}

void AudioPlayDisplayRight() {
  if (!AudioDisplayEnable) return;
  AudioPlayFrameNumeric.Value = PlayFrameNumeric.Value + 1;
  AudioChannelDisplay(1);
}

void AudioUpdatePlayStrips() {
  if (AudioEnable && AudioDisplayEnable) redrawPlayStrips();
}

void AudioWindowNC(int32_t reason) {
  if (reason != 2 && reason != 3) redrawStrips();
}

void AudioSlipNC(int32_t reason) {
  if (reason != 1) return;
  // The position has not moved, so the same frame is normally heard again at the new slip. That
  // call redraws the menu strips itself, leaving the play strips to the next line.
  AudioPlayOneFrame();
  redrawPlayStrips();
}
