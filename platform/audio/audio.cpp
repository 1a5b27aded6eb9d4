/*
 * Simulates an audio device in software: each port is a ring queue of 16-bit samples, and one
 * shared Device moves samples out of output queues into a record, or into input queues from a tone
 * or a script. The movement is done in advance, which turns elapsed time into samples due. Time
 * comes from a background thread on the steady clock, or from a stepped clock that tests move.
 * Writers and readers block on the device's condition variable until advance has made room or
 * data. Queues, parameters and counters are shared under the device's lock, and the internal
 * helpers that touch them expect the caller to hold it.
 */
#include "platform/audio/audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

struct ALconfigRecord {
  int32_t queueSize = 100000;
  int32_t channels = 2;
  int32_t sampFmt = 1;
  int32_t width = 2;
  double floatMax = 1.0;
};

// The queued samples are the `count` slots from `head` on, wrapping at queueSize: with queueSize
// 8, head 6 and count 4 they are in slots 6, 7, 0 and 1. Sizes and counts are in samples, not
// frames, so a stereo frame takes two.
struct ALportRecord {
  bool output = true;
  int32_t channels = 2;
  int32_t queueSize = 100000;
  std::vector<int16_t> ring;
  size_t head = 0;   // index of the oldest queued sample
  int32_t count = 0;
  // Measured in samples: free room for an output port, queued samples for an input port.
  int32_t fillpoint = 0;
  int fds[2] = {-1, -1};
  bool signalled = false;  // the descriptor's pipe holds its byte
  double credit = 0.0;     // samples due but not yet moved
  // Set by the first write, so that an output port still waiting for its first samples does not
  // count as having run dry.
  bool written = false;
  // Samples were due after the queue had emptied. It becomes an underrun at the next write, so a
  // port that simply has nothing more to play adds none.
  bool dry = false;
};

namespace {

using Clock = std::chrono::steady_clock;

struct ParamInfo {
  int32_t number;
  int32_t value;
  const char* name;
};
// A parameter's position here is also its index in Device::params, and the values are the defaults
// that applySetup loads.
constexpr ParamInfo ParamDefaults[] = {
    {AL_INPUT_SOURCE, 0, "Input source"},
    {AL_LEFT_INPUT_ATTEN, 0, "Left input attenuation"},
    {AL_RIGHT_INPUT_ATTEN, 0, "Right input attenuation"},
    {AL_INPUT_RATE, 48000, "Input rate"},
    {AL_OUTPUT_RATE, 48000, "Output rate"},
    {AL_LEFT_SPEAKER_GAIN, 255, "Left speaker gain"},
    {AL_RIGHT_SPEAKER_GAIN, 255, "Right speaker gain"},
    {AL_MONITOR_CTL, 0, "Monitor control"},
    {AL_LEFT_MONITOR_ATTEN, 0, "Left monitor attenuation"},
    {AL_RIGHT_MONITOR_ATTEN, 0, "Right monitor attenuation"},
    {AL_DIGITAL_INPUT_RATE, 48000, "Digital input rate"},
};
constexpr int ParamCount = int(sizeof ParamDefaults / sizeof ParamDefaults[0]);

struct Device {
  std::mutex lock;
  // One condition serves writers, readers and the test calls, so each waiter checks its own
  // predicate again after a wake.
  std::condition_variable changed;
  bool configured = false;
  AudioSimSetup setup;
  int32_t params[ParamCount] = {};
  std::vector<ALportRecord*> ports;
  std::thread clock;
  bool clockRunning = false;
  bool stepped = false;      // time moves only when a test plays or drains the queues
  bool free = false;         // on the stepped clock: writers and readers never wait for it
  // The time up to which samples have been moved; advance works out what is due from here.
  Clock::time_point last;
  Clock::time_point steppedNow;
  size_t inputPosition = 0;  // sample frames of the script taken
  std::vector<int16_t> output;
  std::vector<int64_t> outputTimes;
  std::vector<int32_t> writeSizes;
  int32_t underruns = 0, overruns = 0;
  // Called with the lock held, and the mutex is not recursive, so a handler must not call back
  // into functions here that take it.
  ALerrorHandler handler = nullptr;
};

Device& device() {
  static Device* d = new Device;  // outlives every port and the exit of the program
  return *d;
}

// Gives -1 for an unknown number, which must be checked before it is used as an index.
int paramIndex(int32_t number) {
  for (int i = 0; i < ParamCount; ++i)
    if (ParamDefaults[i].number == number) return i;
  return -1;
}

// The device's time: the steady clock, or the stepped one a test moves.
Clock::time_point now(const Device& d) { return d.stepped ? d.steppedNow : Clock::now(); }

// Clears the recorded results but leaves the open ports, their queues and the error handler as
// they are.
void applySetup(Device& d, const AudioSimSetup& setup) {
  // A change of clock starts the new one from now, with nothing due.
  if (setup.steppedClock || d.stepped) d.last = d.steppedNow = Clock::now();
  d.stepped = setup.steppedClock;
  d.free = false;
  d.setup = setup;
  // Defaults go in first so that the setup's pairs override them; a pair with an unknown number is
  // dropped.
  for (int i = 0; i < ParamCount; ++i) d.params[i] = ParamDefaults[i].value;
  for (auto [p, v] : setup.params)
    if (int i = paramIndex(p); i >= 0) d.params[i] = v;
  d.inputPosition = 0;
  d.output.clear();
  d.outputTimes.clear();
  d.writeSizes.clear();
  d.underruns = d.overruns = 0;
  // Keeps a later configure from replacing this setup with the environment's.
  d.configured = true;
}

// Reads headerless 16-bit samples in the machine's byte order. A file that cannot be opened gives
// an empty vector, which scriptSample turns into silence.
std::vector<int16_t> readSamples(const char* path) {
  std::vector<int16_t> samples;
  if (FILE* f = std::fopen(path, "rb")) {
    int16_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, sizeof(int16_t), 4096, f)) > 0) samples.insert(samples.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return samples;
}

// The environment's description of the device, read once unless a test set one up.
void configure(Device& d) {
  if (d.configured) return;
  AudioSimSetup setup;
  // Words of the form key=value, split at semicolons: "tone=440,8000;output=out.raw" sets
  // frequency 440, amplitude 8000 and the output path. A word without "=" is skipped.
  if (const char* env = std::getenv("ZELKO_AUDIO")) {
    std::string text(env);
    size_t start = 0;
    // After the last word `start` is size() + 1, which ends the loop; `start` equal to size() is
    // still valid for substr and gives an empty word.
    while (start <= text.size()) {
      size_t end = text.find(';', start);
      if (end == std::string::npos) end = text.size();
      std::string word = text.substr(start, end - start);
      start = end + 1;
      size_t eq = word.find('=');
      if (eq == std::string::npos) continue;
      std::string key = word.substr(0, eq), value = word.substr(eq + 1);
      if (key == "tone") {
        // With one number, as in "tone=440", the amplitude keeps its default.
        std::sscanf(value.c_str(), "%lf,%lf", &setup.toneFrequency, &setup.toneAmplitude);
      } else if (key == "input") {
        setup.input = readSamples(value.c_str());
      } else if (key == "output") {
        setup.outputPath = value;
      } else if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos) {
        // A key made of digits alone is a parameter number; applySetup checks whether it is known.
        setup.params.emplace_back(std::atoi(key.c_str()), std::atoi(value.c_str()));
      }
    }
  }
  applySetup(d, setup);
}

// The text goes through "%s" so that a percent sign in it is not taken as a format.
void report(Device& d, long code, const char* text) {
  if (d.handler) d.handler(code, "%s", text);
}

// `number` must be in ParamDefaults, since the index is not checked; the rate functions pass
// constants from that table.
int32_t param(const Device& d, int32_t number) { return d.params[paramIndex(number)]; }

// The result is positive whatever was set, so callers may divide by it.
int32_t inputRate(const Device& d) {
  int32_t r = param(d, AL_INPUT_RATE);
  if (r == AL_RATE_DIGITAL) r = param(d, AL_DIGITAL_INPUT_RATE);
  return r > 0 ? r : 48000;
}

// An output rate that follows the input may in turn follow the digital rate, through inputRate.
int32_t outputRate(const Device& d) {
  int32_t r = param(d, AL_OUTPUT_RATE);
  if (r == AL_RATE_INPUTRATE) return inputRate(d);
  if (r == AL_RATE_DIGITAL) r = param(d, AL_DIGITAL_INPUT_RATE);
  return r > 0 ? r : 48000;
}

// Makes the port's descriptor ready or not as its queue stands against its fill point.
void signal(ALportRecord* p) {
  // With a queue of 100000 and a fill point of 50000, an output port is ready while it holds at
  // most 50000 samples, an input port once it holds at least 50000.
  const bool ready = p->output ? p->queueSize - p->count >= p->fillpoint : p->count >= p->fillpoint;
  // An output port's write end is writable while its one-page pipe is empty; an input
  // port's read end is readable while its pipe holds a byte.
  const bool wantByte = p->output ? !ready : ready;
  if (wantByte && !p->signalled) {
    const char byte = 1;
    // The flag is set only when the byte went in, so it keeps matching the pipe and a failed write
    // is tried again at the next call.
    if (write(p->fds[1], &byte, 1) == 1) p->signalled = true;
  } else if (!wantByte && p->signalled) {
    char buffer[64];
    // Ends because the pipe is non-blocking: read fails once it is empty.
    while (read(p->fds[0], buffer, sizeof buffer) > 0) {
    }
    p->signalled = false;
  }
}

// A tone takes precedence over the input samples and is the same on every channel.
int16_t scriptSample(Device& d, size_t frame, int32_t channel, int32_t channels, int32_t rate) {
  if (d.setup.toneFrequency > 0.0) {
    // A tone past full scale clips there, as a converter does.
    const double v = d.setup.toneAmplitude * std::sin(2.0 * M_PI * d.setup.toneFrequency * double(frame) / rate);
    return int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  // Samples are interleaved: frame 5, channel 1 of 2 is index 11. Past the end the script gives
  // silence.
  const size_t i = frame * size_t(channels) + size_t(channel);
  return i < d.setup.input.size() ? d.setup.input[i] : 0;
}

// Moves what fell due on every port between d.last and `now`, then updates the descriptors. Moving
// d.last on at once means that no stretch of time is counted twice.
void advance(Device& d, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - d.last).count();
  const int64_t lastNs = std::chrono::duration_cast<std::chrono::nanoseconds>(d.last.time_since_epoch()).count();
  const int64_t spanNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now - d.last).count();
  d.last = now;
  for (ALportRecord* p : d.ports) {
    if (p->output) {
      // Half a millisecond at 48000 in stereo adds 48 samples. Fractions stay in the credit for
      // the next call, so short intervals do not slow the rate.
      p->credit += seconds * outputRate(d) * p->channels;
      const int32_t take = int32_t(std::min<double>(std::floor(p->credit), p->count));
      for (int32_t i = 0; i < take; ++i) {
        d.output.push_back(p->ring[p->head]);
        // Spreads the samples evenly over the interval: 4 samples in 1000000 ns are stamped
        // 250000, 500000, 750000 and 1000000 ns after its start.
        d.outputTimes.push_back(lastNs + (take ? spanNs * (i + 1) / take : 0));
        p->head = (p->head + 1) % size_t(p->queueSize);
      }
      p->count -= take;
      p->credit -= take;
      // An empty queue loses its credit; otherwise idle time would build up and the next samples
      // written would leave all at once. A whole sample or more left over means that the queue ran
      // short.
      if (p->count == 0) {
        if (p->written && p->credit >= 1.0) p->dry = true;
        p->credit = 0.0;
      }
    } else {
      const int32_t rate = inputRate(d);
      p->credit += seconds * rate * p->channels;
      // Only whole frames are taken, so channels stay together: a credit of 5 in stereo gives 2
      // frames and leaves 1.
      const int32_t frames = int32_t(std::floor(p->credit / p->channels));
      p->credit -= double(frames) * p->channels;
      for (int32_t f = 0; f < frames; ++f, ++d.inputPosition) {
        for (int32_t c = 0; c < p->channels; ++c) {
          // A full queue drops the new sample and counts it, while the script position still moves
          // on, so the reader finds a gap rather than a delay.
          if (p->count >= p->queueSize) {
            ++d.overruns;
            continue;
          }
          p->ring[(p->head + size_t(p->count)) % size_t(p->queueSize)] = scriptSample(d, d.inputPosition, c, p->channels, rate);
          ++p->count;
        }
      }
    }
    signal(p);
  }
}

// Moves the stepped clock on by `seconds`, and a microsecond more so that what is due in that
// time is not lost to rounding.
void step(Device& d, double seconds) {
  // Without the extra, one sample at 48000 Hz would be cut from 20833.33 to 20833 ns, slightly
  // less than a sample, and nothing would move.
  d.steppedNow += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)) +
                  std::chrono::microseconds(1);
  advance(d, d.steppedNow);
  d.changed.notify_all();
}

// The samples the output queues hold.
int32_t queued(const Device& d) {
  // The maximum rather than the sum, because ports play side by side; it is zero exactly when no
  // output port holds samples.
  int32_t n = 0;
  for (const ALportRecord* p : d.ports)
    if (p->output) n = std::max(n, p->count);
  return n;
}

// Moves the stepped clock on by the time the longest output queue takes to play.
void playQueued(Device& d) {
  int32_t channels = 1;
  for (const ALportRecord* p : d.ports)
    if (p->output) channels = std::max(channels, p->channels);
  // For one stereo port holding 9600 samples at 48000 this is 0.1 seconds.
  step(d, double(queued(d)) / (double(outputRate(d)) * channels));
}

// Moves the stepped clock on until the input port holds `samples`.
void fillInput(Device& d, ALportRecord* p, int32_t samples) {
  while (p->count < samples) step(d, double(samples - p->count) / (double(inputRate(d)) * p->channels));
}

void clockLoop() {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  while (d.clockRunning) {
    // The wait releases the lock, which lets other threads in, and a notify may end it early. That
    // does no harm, since advance goes by the time elapsed and not by the number of rounds.
    d.changed.wait_for(hold, std::chrono::microseconds(500));
    if (!d.stepped) advance(d, Clock::now());
    d.changed.notify_all();
  }
}

// Replaces the file with raw samples. The record is cleared only by applySetup, so after a port is
// reopened and closed the file again holds everything since the last setup.
void writeOutputFile(const Device& d) {
  if (d.setup.outputPath.empty()) return;
  if (FILE* f = std::fopen(d.setup.outputPath.c_str(), "wb")) {
    if (!d.output.empty()) std::fwrite(d.output.data(), sizeof(int16_t), d.output.size(), f);
    std::fclose(f);
  }
}

}  // namespace

ALconfig ALnewconfig() { return new ALconfigRecord; }
int ALfreeconfig(ALconfig config) {
  if (!config) return -1;
  delete config;
  return 0;
}
int32_t ALgetqueuesize(ALconfig c) { return c ? c->queueSize : -1; }
int32_t ALgetchannels(ALconfig c) { return c ? c->channels : -1; }
int32_t ALgetsampfmt(ALconfig c) { return c ? c->sampFmt : -1; }
int32_t ALgetwidth(ALconfig c) { return c ? c->width : -1; }
double ALgetfloatmax(ALconfig c) { return c ? c->floatMax : 0.0; }
// Accepts 2 to 16777216 samples; a refused value leaves the configuration unchanged.
int ALsetqueuesize(ALconfig c, int32_t samples) {
  if (!c || samples < 2 || samples > (1 << 24)) return -1;
  c->queueSize = samples;
  return 0;
}
int ALsetchannels(ALconfig c, int32_t channels) {
  if (!c || (channels != 1 && channels != 2)) return -1;
  c->channels = channels;
  return 0;
}

// The name is ignored and a null config means the defaults. The settings are copied, so the caller
// may change or free the config afterwards.
ALport ALopenport(const char*, const char* mode, ALconfig config) {
  if (!mode || (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "w") != 0)) return nullptr;
  ALconfigRecord defaults;
  const ALconfigRecord& c = config ? *config : defaults;
  auto* p = new ALportRecord;
  p->output = mode[0] == 'w';
  p->channels = c.channels;
  p->queueSize = c.queueSize;
  p->ring.assign(size_t(c.queueSize), 0);
  p->fillpoint = c.queueSize / 2;
  if (pipe2(p->fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    delete p;
    return nullptr;
  }
  // With a larger pipe, one byte would leave room and an output descriptor would still poll as
  // writable when the queue is too full.
  fcntl(p->fds[0], F_SETPIPE_SZ, 4096);
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  configure(d);
  // Time that passed while no port was open must not count as due.
  if (d.ports.empty()) d.last = now(d);
  d.ports.push_back(p);
  signal(p);
  d.changed.notify_all();
  if (!d.clockRunning) {
    if (d.clock.joinable()) d.clock.join();
    d.clockRunning = true;
    d.clock = std::thread(clockLoop);
  }
  return p;
}

// Does not wait for the queue: samples still in it are discarded, so a caller that wants them
// played must let them drain first. A port not in the list gives -1 before anything in it is read.
int ALcloseport(ALport p) {
  if (!p) return -1;
  Device& d = device();
  std::thread ended;
  {
    std::unique_lock<std::mutex> hold(d.lock);
    auto it = std::find(d.ports.begin(), d.ports.end(), p);
    if (it == d.ports.end()) return -1;
    d.ports.erase(it);
    if (p->output && std::none_of(d.ports.begin(), d.ports.end(), [](ALportRecord* q) { return q->output; }))
      writeOutputFile(d);
    if (d.ports.empty()) {
      d.clockRunning = false;
      // The thread is taken out under the lock but joined after it is released, because clockLoop
      // needs the lock to see that clockRunning is false.
      ended = std::move(d.clock);
    }
    d.changed.notify_all();
  }
  if (ended.joinable()) ended.join();
  close(p->fds[0]);
  close(p->fds[1]);
  delete p;
  return 0;
}

// The count is as of the last movement of samples; asking does not advance the clock.
int32_t ALgetfilled(ALport p) {
  if (!p) return -1;
  std::unique_lock<std::mutex> hold(device().lock);
  return p->count;
}

int32_t ALgetfillable(ALport p) {
  if (!p) return -1;
  std::unique_lock<std::mutex> hold(device().lock);
  return p->queueSize - p->count;
}

// Returns once all `n` samples are queued, not played. With an empty queue of 100000, a write of
// 150000 queues 100000 and then adds the rest as room appears.
int ALwritesamps(ALport p, const void* samples, int32_t n) {
  if (!p || !p->output || n < 0 || (n > 0 && !samples)) return -1;
  Device& d = device();
  const auto* from = static_cast<const int16_t*>(samples);
  std::unique_lock<std::mutex> hold(d.lock);
  // What was due went before these samples came: a clock thread held up on a loaded machine
  // must not let them leave early, all at once, as if they had been queued when it last ran.
  advance(d, now(d));
  // Records the size the caller asked for, before the loop splits it.
  if (n > 0) d.writeSizes.push_back(n);
  if (n > 0 && p->dry) {
    ++d.underruns;
    p->dry = false;
  }
  while (n > 0) {
    // Waiting releases the lock so that the clock can play; d.free is in the condition so that
    // switching to free running wakes a blocked writer.
    d.changed.wait(hold, [&] { return p->count < p->queueSize || d.free; });
    if (d.free) playQueued(d);
    const int32_t room = std::min(n, p->queueSize - p->count);
    for (int32_t i = 0; i < room; ++i) p->ring[(p->head + size_t(p->count) + size_t(i)) % size_t(p->queueSize)] = from[i];
    p->count += room;
    p->written = true;
    from += room;
    n -= room;
    signal(p);
    // Plays the piece just queued, so a free-running writer finds room again without anyone else
    // moving the clock.
    if (d.free) playQueued(d);
    d.changed.notify_all();
  }
  return 0;
}

int ALreadsamps(ALport p, void* samples, int32_t n) {
  if (!p || p->output || n < 0 || (n > 0 && !samples)) return -1;
  Device& d = device();
  auto* to = static_cast<int16_t*>(samples);
  std::unique_lock<std::mutex> hold(d.lock);
  while (n > 0) {
    // Waiting for more than the queue can hold would never end, so a read of 250000 from a queue
    // of 100000 goes as 100000, 100000 and 50000.
    const int32_t want = std::min(n, p->queueSize);
    d.changed.wait(hold, [&] { return p->count >= want || d.free; });
    if (d.free) fillInput(d, p, want);
    for (int32_t i = 0; i < want; ++i) {
      to[i] = p->ring[p->head];
      p->head = (p->head + 1) % size_t(p->queueSize);
    }
    p->count -= want;
    to += want;
    n -= want;
    signal(p);
  }
  return 0;
}

// The limit of queueSize keeps the point reachable, which fillInput also needs in order to finish.
int ALsetfillpoint(ALport p, int32_t samples) {
  if (!p || samples < 0 || samples > p->queueSize) return -1;
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  p->fillpoint = samples;
  // When running free nobody else moves the clock, so the input is brought up to the point here to
  // make the descriptor ready.
  if (d.free && !p->output) fillInput(d, p, samples);
  signal(p);
  return 0;
}

int32_t ALgetfillpoint(ALport p) {
  if (!p) return -1;
  std::unique_lock<std::mutex> hold(device().lock);
  return p->fillpoint;
}

// Poll an output port's descriptor for writing and an input port's for reading. No lock is needed
// for the fields, which stay fixed from open to close.
int ALgetfd(ALport p) {
  if (!p) return -1;
  return p->output ? p->fds[1] : p->fds[0];
}

// `pv` holds pairs of number and value, and `n` counts integers, so it must be even. Pairs before
// an unknown number have already been filled in when -1 is returned.
int ALgetparams(int32_t dev, int32_t* pv, int32_t n) {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  configure(d);
  if (dev != AL_DEFAULT_DEVICE || !pv || n < 0 || n % 2) {
    report(d, 1, "bad device or parameter list");
    return -1;
  }
  for (int32_t i = 0; i < n; i += 2) {
    const int k = paramIndex(pv[i]);
    if (k < 0) {
      report(d, 2, "unknown parameter");
      return -1;
    }
    pv[i + 1] = d.params[k];
  }
  return 0;
}

int ALsetparams(int32_t dev, const int32_t* pv, int32_t n) {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  configure(d);
  if (dev != AL_DEFAULT_DEVICE || !pv || n < 0 || n % 2) {
    report(d, 1, "bad device or parameter list");
    return -1;
  }
  // All numbers are checked before any value is stored, so a refused list changes nothing.
  for (int32_t i = 0; i < n; i += 2)
    if (paramIndex(pv[i]) < 0) {
      report(d, 2, "unknown parameter");
      return -1;
    }
  advance(d, now(d));  // what was due went at the old rates
  for (int32_t i = 0; i < n; i += 2) d.params[paramIndex(pv[i])] = pv[i + 1];
  return 0;
}

int32_t ALgetdefault(int32_t dev, int32_t parameter) {
  const int k = paramIndex(parameter);
  if (dev != AL_DEFAULT_DEVICE || k < 0) return -1;
  return ParamDefaults[k].value;
}

const char* ALgetname(int32_t dev, int32_t parameter) {
  const int k = paramIndex(parameter);
  return dev == AL_DEFAULT_DEVICE && k >= 0 ? ParamDefaults[k].name : nullptr;
}

// Returns the full length, 22 for the 11 parameters, even when less fits, so a null `pv` can be
// used to ask for the size. With `n` 5, two whole pairs are written.
int32_t ALqueryparams(int32_t dev, int32_t* pv, int32_t n) {
  if (dev != AL_DEFAULT_DEVICE) return -1;
  for (int i = 0; i < ParamCount && pv && 2 * i + 1 < n; ++i) {
    pv[2 * i] = ParamDefaults[i].number;
    pv[2 * i + 1] = 0;
  }
  return 2 * ParamCount;
}

ALerrorHandler ALseterrorhandler(ALerrorHandler handler) {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  ALerrorHandler old = d.handler;
  d.handler = handler;
  return old;
}

void AudioSimReset(const AudioSimSetup& setup) {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  applySetup(d, setup);
  // Forgets earlier play, so the first write after a reset is not counted as an underrun.
  for (ALportRecord* p : d.ports) p->dry = p->written = false;
}

std::vector<int16_t> AudioSimOutput() {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  return d.output;
}

std::vector<int64_t> AudioSimOutputTimes() {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  return d.outputTimes;
}

std::vector<int32_t> AudioSimWriteSizes() {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  return d.writeSizes;
}

// On the stepped clock the queues are played first, since the wait alone would move nothing there.
// Gives 0 if samples remain when the time runs out.
int AudioSimDrain(double seconds) {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  if (d.stepped) playQueued(d);
  return d.changed.wait_for(hold, std::chrono::duration<double>(seconds), [&] { return queued(d) == 0; }) ? 1 : 0;
}

// Whole queues are played at a time, so the record may end up longer than `samples`. The timeout
// applies to each wait for new samples, not to the whole call.
int AudioSimPlay(size_t samples, double seconds) {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  if (!d.stepped) return 0;
  while (d.output.size() < samples) {
    if (!d.changed.wait_for(hold, std::chrono::duration<double>(seconds), [&] { return queued(d) > 0; })) return 0;
    playQueued(d);
  }
  return 1;
}

int AudioSimStep(double seconds) {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  if (!d.stepped) return 0;
  step(d, seconds);
  return 1;
}

int AudioSimRunFree() {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  if (!d.stepped) return 0;
  // Set only on the stepped clock, and before playQueued, whose notify wakes blocked writers and
  // readers to see it.
  d.free = true;
  playQueued(d);
  return 1;
}

int AudioSimWaitPorts(int32_t ports, double seconds) {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  return d.changed.wait_for(hold, std::chrono::duration<double>(seconds), [&] { return int32_t(d.ports.size()) >= ports; })
             ? 1
             : 0;
}

// Counts one for each write that follows a dry spell, however long, whereas overruns count every
// dropped sample.
int32_t AudioSimUnderruns() {
  std::unique_lock<std::mutex> hold(device().lock);
  return device().underruns;
}

int32_t AudioSimOverruns() {
  std::unique_lock<std::mutex> hold(device().lock);
  return device().overruns;
}

int32_t AudioSimPortsOpen() {
  std::unique_lock<std::mutex> hold(device().lock);
  return int32_t(device().ports.size());
}

int32_t AudioSimParam(int32_t parameter) {
  Device& d = device();
  std::unique_lock<std::mutex> hold(d.lock);
  configure(d);
  const int k = paramIndex(parameter);
  return k < 0 ? -1 : d.params[k];
}
