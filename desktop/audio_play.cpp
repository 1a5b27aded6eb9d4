// Audio playback and shuttle: a child fed from the buffer chunk by chunk, woken by the
// output port's fill point, at normal speed, backwards by pairs or through the resampler;
// a second child at a speed the main process changes at any moment; single frames written
// from the main process; the 8-tap resampler and the click removal.
#include <sys/select.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "desktop/audio.h"
#include "desktop/audio_internal.h"
#include "imgproc/mp.h"
#include "platform/process/process.h"

AudioPlayControlRecord AudioPlayControl;
std::atomic<int32_t> AudioSprocStarted{0};
std::atomic<pid_t> audioPlayPid{-1}, audioShuttlePid{-1};
int16_t AudioZeroBuffer[AudioTmpSamples] = {};
int16_t AudioTmpBuffer[AudioTmpSamples] = {};

namespace {

// The resampler's window: an older and a newer block of 8 stereo pairs, the source pairs
// taken since the reset, and the read position in pairs.
struct Resampler {
  int32_t window[16][2] = {};
  int64_t pairsTaken = 0;
  double position = 4.0;
};
Resampler resampler;

int16_t toSample(double v) {
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return int16_t(v);
}

// The pair at read position p from the window.
void pairAt(double p, int16_t* out) {
  const double f = std::fmod(p, 8.0);
  const int k = int(f);
  const double x = f - k + 4.0;
  for (int c = 0; c < 2; ++c) {
    int32_t taps[8];
    for (int i = 0; i < 8; ++i) taps[i] = resampler.window[k + i][c];
    out[c] = AudioSincValue(taps, x);
  }
}

// Takes 8 pairs into the newer block: in order forwards, in reverse pair order backwards,
// zeros for a null source.
void takeBlock(const int16_t* source, double ratio) {
  std::memcpy(resampler.window[0], resampler.window[8], sizeof(resampler.window[0]) * 8);
  for (int i = 0; i < 8; ++i) {
    const int from = ratio < 0 ? 7 - i : i;
    resampler.window[8 + i][0] = source ? source[2 * from] : 0;
    resampler.window[8 + i][1] = source ? source[2 * from + 1] : 0;
  }
  resampler.pairsTaken += 8;
}

bool running() { return AudioPlayControl.state.load(std::memory_order_acquire) != 0; }

// One port writer of a child: every whole chunk waits for the fill point first.
struct PortWriter {
  int fd = -1;
  int32_t fill = 0;
  int32_t chunk = 0;
  bool failed = false;

  bool waitRoom() {
    if (failed) return false;
    ALsetfillpoint(outputPort, fill);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    if (select(fd + 1, nullptr, &set, nullptr, nullptr) < 1) failed = true;
    return !failed;
  }
  void write(const int16_t* samples, int32_t n) {
    if (n > 0) ALwritesamps(outputPort, samples, n);
  }
  // Silence as whole chunks of the zero buffer, then the rest in one write.
  void silence(int32_t n) {
    while (n > chunk && running() && waitRoom()) {
      write(AudioZeroBuffer, chunk);
      n -= chunk;
    }
    if (n > 0 && running() && !failed) write(AudioZeroBuffer, std::min(n, chunk));
  }
};

// Pairs of `from` in reverse pair order into `to`, each pair keeping its left, right order.
// An odd count (a mono track's frame) has a lone sample: the pairs are counted down from the
// chunk's end and the first sample, the earliest in time, goes out last, so all n samples
// written come from the chunk.
void reversePairs(const int16_t* from, int16_t* to, int32_t n) {
  const int32_t pairs = n / 2;
  const int32_t odd = n % 2;
  for (int32_t i = 0; i < pairs; ++i) {
    to[2 * i] = from[odd + 2 * (pairs - 1 - i)];
    to[2 * i + 1] = from[odd + 2 * (pairs - 1 - i) + 1];
  }
  if (odd) to[n - 1] = from[0];
}

// Silence counts of the resampled runs, kept to whole pairs so the channels stay in order.
int32_t pairsOf(double samples) { return int32_t(std::min(samples, double(INT32_MAX))) / 2 * 2; }

// Offsets handed to a child. A clip's frame numbers can put them past 32 bits, so they are
// formed in 64 bits and held here: the buffer holds at most INT32_MAX / 2 samples, so every
// offset into the sound is kept, a silence longer than that is cut to it, and the child's
// sums and differences of two offsets stay within 32 bits.
constexpr int64_t childOffsetLimit = INT32_MAX / 2;
int32_t childOffset(int64_t samples) {
  return int32_t(std::clamp<int64_t>(samples, -childOffsetLimit, childOffsetLimit));
}

void playForwards(PortWriter& out, const int16_t* source, int32_t position, int32_t end, int32_t lead, int32_t tail,
                  int16_t*) {
  const int32_t chunk = out.chunk;
  for (;;) {
    if (position < 0) {
      out.silence(-position);
      position = 0;
    }
    while (position < end - chunk && running() && out.waitRoom()) {
      out.write(source + position, chunk);
      position += chunk;
    }
    if (running() && !out.failed && position < end) out.write(source + position, end - position);
    if (AudioPlayControl.state.load() != 2 || out.failed) return;
    // A start past the end is that far into the tail already: the next pass keeps its time.
    out.silence(std::max(0, tail - std::max(0, position - end)));
    position = -lead;
  }
}

void playBackwards(PortWriter& out, const int16_t* source, int32_t position, int32_t end, int32_t lead, int32_t tail,
                   int16_t* scratch) {
  const int32_t chunk = out.chunk;
  for (;;) {
    if (position > end) {
      out.silence(position - end);
      position = end;
    }
    while (position > chunk && running() && out.waitRoom()) {
      reversePairs(source + position - chunk, scratch, chunk);
      out.write(scratch, chunk);
      position -= chunk;
    }
    if (running() && !out.failed && position > 0) {
      reversePairs(source, scratch, position);
      out.write(scratch, position);
    }
    if (AudioPlayControl.state.load() != 2 || out.failed) return;
    // A start inside the lead is that far into it already.
    out.silence(std::max(0, lead + std::min(0, position)));
    position = end + tail;
  }
}

void playResampled(PortWriter& out, const int16_t* source, int32_t position, int32_t end, int32_t lead,
                   int32_t tail, int16_t* scratch, double ratio) {
  const int32_t chunk = out.chunk;
  int32_t taken = 0;
  reSample(nullptr, nullptr, ratio, &taken, 0);
  for (;;) {
    if (ratio > 0) {
      if (position < 0) {
        out.silence(pairsOf(-position / ratio));
        position = 0;
      }
      const int32_t intoTail = std::max(0, position - end);
      // A sound of at most one chunk is filled to its end; a longer one up to its last chunk.
      const int32_t stop = end > chunk ? end - chunk : end - 16;
      while (position < stop && running()) {
        const int32_t produced = AudioResampleFill(source, scratch, ratio, &taken, &position, end, chunk);
        if (produced == 0 || !out.waitRoom()) break;
        out.write(scratch, produced);
      }
      if (AudioPlayControl.state.load() != 2 || out.failed) break;
      position = -lead;
      out.silence(pairsOf(std::max(0, tail - intoTail) / ratio));
    } else {
      if (position > end) {
        out.silence(pairsOf((end - position) / ratio));
        position = end;
      }
      const int32_t intoLead = std::max(0, -position);
      const int32_t stop = end > chunk ? chunk : 0;
      while (position >= 16 && position > stop && running()) {
        const int32_t produced = AudioResampleFill(source, scratch, ratio, &taken, &position, end, chunk);
        if (produced == 0 || !out.waitRoom()) break;
        out.write(scratch, produced);
      }
      if (AudioPlayControl.state.load() != 2 || out.failed) break;
      position = end + tail;
      out.silence(pairsOf(-std::max(0, lead - intoLead) / ratio));
    }
  }
  if (running() && !out.failed) out.write(scratch, reSample(nullptr, scratch, ratio, &taken, chunk));
}

void asyncPlaySproc(void*) {
  AudioMarkChild();
  sysmp(MP_MUSTRUN, int(MpAudioProcessor));
  if (MpProcessors < 3) schedctl(NDPRI, 0, 0);
  AudioPlayControlRecord& c = AudioPlayControl;
  const int32_t position = c.position, end = c.end, lead = c.lead, tail = c.tail;
  int16_t* const scratch = c.scratch;
  const int16_t* const source = c.source;
  PortWriter out;
  out.chunk = c.chunk;
  out.fd = ALgetfd(outputPort);
  out.fill = ALgetqueuesize(audioConfig) - out.chunk;
  const int32_t stops = c.stops.load();
  AudioSprocStarted.store(1, std::memory_order_release);
  while (c.state.load(std::memory_order_acquire) == 0 && c.stops.load() == stops) sginap(0);
  schedctl(NDPRI, 0, NDPHIMAX);
  const double ratio = c.ratio.load();
  if (ratio == 1.0) playForwards(out, source, position, end, lead, tail, scratch);
  else if (ratio == -1.0) playBackwards(out, source, position, end, lead, tail, scratch);
  else if (ratio != 0.0) playResampled(out, source, position, end, lead, tail, scratch, ratio);
  audioPlayPid.store(-1, std::memory_order_release);
}

void asyncShuttleSproc(void*) {
  AudioMarkChild();
  if (MpProcessors < 3) schedctl(NDPRI, 0, 0);
  AudioPlayControlRecord& c = AudioPlayControl;
  const int16_t* const source = c.source;
  int32_t position = c.position;
  const int32_t end = c.end;
  int16_t buffer[AudioTmpSamples];
  PortWriter out;
  out.chunk = AudioTmpSamples;
  out.fd = ALgetfd(outputPort);
  out.fill = ALgetqueuesize(audioConfig) - AudioTmpSamples;
  AudioSprocStarted.store(1, std::memory_order_release);
  while (c.state.load(std::memory_order_acquire) == 0) sginap(0);
  schedctl(NDPRI, 0, NDPHIMAX);
  int32_t taken = 0;
  reSample(nullptr, nullptr, 0.0, &taken, 0);
  while (running() && position >= 16 && position < end - 16) {
    int32_t produced = 0;
    while (produced < AudioTmpSamples && position >= 16 && position < end - 16) {
      const double ratio = c.ratio.load(std::memory_order_acquire);
      const int16_t* from = ratio < 0 ? source + position - 16 : source + position;
      const int32_t n = reSample(from, buffer + produced, ratio, &taken, AudioTmpSamples - produced,
                                 ratio < 0 ? position : end - position);
      produced += n;
      position += 2 * taken;
      if (n == 0 && taken == 0) break;
    }
    if (!out.waitRoom()) break;
    out.write(buffer, produced);
  }
  if (running() && !out.failed) out.write(buffer, reSample(nullptr, buffer, c.ratio.load(), &taken, AudioTmpSamples));
  audioShuttlePid.store(-1, std::memory_order_release);
}

// A child still running from an earlier start is told to stop and waited for, so that one
// playback child and one shuttle child at most read the control record.
void waitChild(std::atomic<pid_t>& pid) {
  while (pid.load() != -1 && ProcessKill(pid.load(), 0) == 0) sginap(0);
  pid.store(-1);
}

}  // namespace

int16_t AudioSincValue(const int32_t taps[8], double x) {
  if (x == 4.0) return toSample(taps[4]);
  int32_t sum = 0;
  for (int i = 0; i < 8; ++i) sum += taps[i];
  const int32_t m = sum >> 3;
  double s = 0.0;
  for (int i = 0; i < 8; ++i) s += ((i & 1) ? -1.0 : 1.0) * double(taps[i] - m) / (x - i);
  return toSample(m + std::trunc(std::sin(M_PI * x) / M_PI * s));
}

int32_t reSample(const int16_t* source, int16_t* destination, double ratio, int32_t* taken, int32_t count,
                 int32_t available) {
  if (!destination) {
    resampler = Resampler{};
    if (taken) *taken = 0;
    return 0;
  }
  int32_t produced = 0;
  int32_t pairs = 0;
  const double step = std::fabs(ratio);
  if (ratio == 0.0) {
    if (resampler.position >= double(resampler.pairsTaken)) {
      takeBlock(source, 1.0);
      pairs = 8;
      if (resampler.position >= double(resampler.pairsTaken)) {
        if (taken) *taken = pairs;
        return 0;
      }
    }
    int16_t pair[2];
    pairAt(resampler.position, pair);
    for (; produced + 1 < count; produced += 2) {
      destination[produced] = pair[0];
      destination[produced + 1] = pair[1];
    }
    if (taken) *taken = pairs;
    return produced;
  }
  bool block = false;
  for (;;) {
    while (produced + 1 < count && resampler.position < double(resampler.pairsTaken)) {
      pairAt(resampler.position, destination + produced);
      produced += 2;
      resampler.position += step;
    }
    if (block || resampler.position < double(resampler.pairsTaken)) break;
    // Far behind the read position whole blocks are skipped: the block taken is the last
    // one before the position, and the caller moves on over the skipped ones too.
    const double distance = resampler.position - double(resampler.pairsTaken);
    int32_t skip = 8;
    if (distance >= (ratio > 0 ? 17.0 : 16.0)) skip = int32_t((distance - 8.0) / 8.0) * 8;
    // The block taken ends 2 x skip samples on: it stays inside the sound.
    skip = std::max(8, std::min(skip, available / 16 * 8));
    const int32_t jump = skip - 8;
    resampler.pairsTaken += jump;
    const int16_t* from = source ? source + (ratio > 0 ? 2 * jump : -2 * jump) : nullptr;
    takeBlock(from, ratio);
    pairs = ratio > 0 ? skip : -skip;
    block = true;
    if (produced + 1 >= count) break;
  }
  if (taken) *taken = source ? pairs : 0;
  return produced;
}

// The resampler gives whole pairs only: an odd chunk (a mono track's frame) is filled to its
// last whole pair, since a call asked for the one sample left gives nothing and, while the
// read position lies inside the pairs taken, takes nothing. A call that neither gives nor
// takes ends the fill too.
int32_t AudioResampleFill(const int16_t* source, int16_t* scratch, double ratio, int32_t* taken, int32_t* position,
                          int32_t end, int32_t chunk) {
  const int32_t want = chunk / 2 * 2;
  int32_t produced = 0;
  while (produced < want && (ratio > 0 ? *position < end - 16 : *position >= 16)) {
    const int16_t* from = ratio > 0 ? source + *position : source + *position - 16;
    const int32_t n = reSample(from, scratch + produced, ratio, taken, want - produced,
                               ratio > 0 ? end - *position : *position);
    produced += n;
    *position += 2 * *taken;
    if (n == 0 && *taken == 0) break;
  }
  return produced;
}

int32_t isGlitch(int16_t* p) {
  if (!(p[0] < -10000 && p[2] > 10000)) return 0;
  p[0] = int16_t((int32_t(p[-2]) + int32_t(p[4])) / 2);
  if (std::abs(int32_t(p[3]) - p[1]) < std::abs(int32_t(p[5]) - p[1])) p[5] = p[3];
  return 1;
}

int32_t skipGlitch(int16_t* samples, int32_t count) {
  int32_t n = count;
  for (int32_t i = 2; i + 6 <= n; i += 2) {
    if (!isGlitch(samples + i)) continue;
    std::printf("AUDIO      : Glitch found: (%d,%d) (%d,%d) (%d,%d) \n", samples[i], samples[i + 1], samples[i + 2],
                samples[i + 3], samples[i + 4], samples[i + 5]);
    std::memmove(samples + i + 2, samples + i + 3, size_t(n - i - 3) * sizeof(int16_t));
    n -= 1;
  }
  return n;
}

int32_t AudioPlaySet(int32_t firstFrame, int32_t endFrame, double ratio, int32_t state) {
  if (!AudioEnable || !AudioBuffer || !outputPort || !AudioDeviceActive()) return 0;
  AudioPlayControlRecord& c = AudioPlayControl;
  // A child of an earlier start may still wait for its release: it is stopped as
  // AudioPlayStop does, so that it sees the count change and ends.
  AudioPlayStop();
  waitChild(audioPlayPid);
  const int64_t perFrame = SamplesPerFrame;
  const int64_t s = AudioSlipNumeric.Value * perFrame;
  const int64_t samples = AudioNumSamples;
  c.state.store(state);
  c.chunk = std::min(SamplesPerFrame, AudioTmpSamples);
  c.scratch = AudioTmpBuffer;
  int64_t position = perFrame * (int64_t(firstFrame) - 1), end = perFrame * endFrame, lead = 0, tail = 0;
  if (s > 0) {
    c.source = AudioBuffer + s;
    if (samples - s < end) {
      tail = end - samples + s;
      end = samples - s;
    }
  } else {
    lead = -s;
    c.source = AudioBuffer;
    position += s;
    end += s;
    if (samples < end) {
      tail = end - samples;
      end = samples;
    }
  }
  c.position = childOffset(position);
  c.end = childOffset(end);
  c.lead = childOffset(lead);
  c.tail = childOffset(tail);
  c.ratio.store(ratio);
  AudioSprocStarted.store(0);
  const pid_t pid = sproc(asyncPlaySproc, PR_SALL, nullptr);
  if (pid == -1) return 0;
  audioPlayPid.store(pid);
  while (!AudioSprocStarted.load(std::memory_order_acquire)) sginap(0);
  return 1;
}

void AudioPlayGo(int32_t state) { AudioPlayControl.state.store(state, std::memory_order_release); }

void AudioPlayStop() {
  AudioPlayControl.state.store(0, std::memory_order_release);
  AudioPlayControl.stops.fetch_add(1);
}

int32_t AudioGetPlayState() { return audioPlayPid.load() != -1 ? 1 : 0; }

void AudioWaitPlayDone() {
  while (outputPort && ALgetfilled(outputPort) > 0) sginap(1);
}

int32_t AudioShuttleSet(int32_t frame) {
  if (!AudioEnable || !AudioBuffer || !outputPort || !AudioDeviceActive()) return 0;
  AudioPlayControlRecord& c = AudioPlayControl;
  c.state.store(0);
  waitChild(audioShuttlePid);
  c.state.store(1);
  c.source = AudioBuffer;
  c.position = childOffset(int64_t(SamplesPerFrame) * frame);
  c.end = AudioNumSamples;
  c.ratio.store(0.0);
  AudioSprocStarted.store(0);
  const pid_t pid = sproc(asyncShuttleSproc, PR_SALL, nullptr);
  if (pid == -1) return 0;
  audioShuttlePid.store(pid);
  while (!AudioSprocStarted.load(std::memory_order_acquire)) sginap(0);
  return 1;
}

void AudioShuttleRatio(double ratio) { AudioPlayControl.ratio.store(ratio, std::memory_order_release); }

void AudioShuttleStop() {
  AudioPlayControl.state.store(0);
  if (AudioEnable && audioShuttlePid.load() != -1 && ProcessKill(audioShuttlePid.load(), 0) == 0)
    while (audioShuttlePid.load() != -1) sginap(0);
}

void AudioPlay(int32_t frame, int32_t, int32_t) {
  if (!AudioDeviceActive() || !outputPort || !AudioBuffer || frame <= 0) return;
  const int64_t start = int64_t(frame - 1) * SamplesPerFrame;
  if (start >= AudioNumSamples) return;
  const int32_t n = int32_t(std::min<int64_t>(AudioNumSamples - start, SamplesPerFrame));
  if (n > 0) ALwritesamps(outputPort, AudioBuffer + start, n);
}

void AudioStop() {}
