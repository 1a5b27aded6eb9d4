// The audio library calls of the audio module over a simulated audio device.
//
// The device is clocked in real time: an output port's queue drains at the output rate and
// an input port's queue fills at the input rate from a scripted source (given samples,
// then silence, or a tone). Every port has a queue of known size and a descriptor that is
// ready at the port's fill point: an output port's is writable while at least fill-point
// samples of the queue are free, an input port's readable while at least fill-point samples
// are queued. Writes and reads of more than the queue can take or give wait for the clock.
// Samples that leave an output queue are kept, each with the time it left, and the times
// the queue ran dry between writes are counted.
//
// Parameters 0 to 6, 12 to 14 and 20 of device 1 exist, with defaults; the rate parameters
// take -1 (output follows input) and -2 (the digital input's rate, parameter 20).
//
// Set-up: a test calls AudioSimReset; otherwise the environment variable ZELKO_AUDIO
// describes the device, as ";"-separated words: "tone=F,A" (input: a tone of F Hz and
// amplitude A), "input=PATH" (input: 16-bit native samples of a file), "output=PATH" (the
// output kept is written there, 16-bit native samples, when the last output port closes),
// "P=V" for a parameter number P and its value V.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Parameter numbers of device 1.
constexpr int32_t AL_DEFAULT_DEVICE = 1;
constexpr int32_t AL_INPUT_SOURCE = 0;
constexpr int32_t AL_LEFT_INPUT_ATTEN = 1;
constexpr int32_t AL_RIGHT_INPUT_ATTEN = 2;
constexpr int32_t AL_INPUT_RATE = 3;
constexpr int32_t AL_OUTPUT_RATE = 4;
constexpr int32_t AL_LEFT_SPEAKER_GAIN = 5;
constexpr int32_t AL_RIGHT_SPEAKER_GAIN = 6;
constexpr int32_t AL_MONITOR_CTL = 12;
constexpr int32_t AL_LEFT_MONITOR_ATTEN = 13;
constexpr int32_t AL_RIGHT_MONITOR_ATTEN = 14;
constexpr int32_t AL_DIGITAL_INPUT_RATE = 20;
// Special rate values.
constexpr int32_t AL_RATE_INPUTRATE = -1;
constexpr int32_t AL_RATE_DIGITAL = -2;

struct ALconfigRecord;
struct ALportRecord;
using ALconfig = ALconfigRecord*;
using ALport = ALportRecord*;
using ALerrorHandler = void (*)(long code, const char* format, ...);

ALconfig ALnewconfig();
int ALfreeconfig(ALconfig config);
int32_t ALgetqueuesize(ALconfig config);
int32_t ALgetchannels(ALconfig config);
int32_t ALgetsampfmt(ALconfig config);
int32_t ALgetwidth(ALconfig config);
double ALgetfloatmax(ALconfig config);
int ALsetqueuesize(ALconfig config, int32_t samples);
int ALsetchannels(ALconfig config, int32_t channels);

// mode "r" or "w"; null when the device cannot give the port.
ALport ALopenport(const char* name, const char* mode, ALconfig config);
int ALcloseport(ALport port);
int32_t ALgetfilled(ALport port);
int32_t ALgetfillable(ALport port);
// Whole writes and reads: they wait until the queue has room for, or holds, n samples.
int ALwritesamps(ALport port, const void* samples, int32_t n);
int ALreadsamps(ALport port, void* samples, int32_t n);
int ALsetfillpoint(ALport port, int32_t samples);
int32_t ALgetfillpoint(ALport port);
int ALgetfd(ALport port);

// pv holds parameter, value pairs; n counts longs. -1 for an unknown device or parameter.
int ALgetparams(int32_t device, int32_t* pv, int32_t n);
int ALsetparams(int32_t device, const int32_t* pv, int32_t n);
int32_t ALgetdefault(int32_t device, int32_t parameter);
const char* ALgetname(int32_t device, int32_t parameter);
// Fills up to n longs of pv with the device's parameter, 0 pairs; returns the longs the
// whole list takes.
int32_t ALqueryparams(int32_t device, int32_t* pv, int32_t n);
ALerrorHandler ALseterrorhandler(ALerrorHandler handler);

// ---- The simulated device -----------------------------------------------------------------
struct AudioSimSetup {
  std::vector<int16_t> input;  // played once, then silence
  double toneFrequency = 0.0;  // > 0: a tone instead of input (same on every channel)
  double toneAmplitude = 0.0;
  std::vector<std::pair<int32_t, int32_t>> params;  // parameter values other than the defaults
  std::string outputPath;      // where the kept output goes when the last output port closes
  bool steppedClock = false;   // the device's time moves only through the calls below
};

// Closes nothing; forgets the kept output and counters and starts the device afresh.
void AudioSimReset(const AudioSimSetup& setup);
// The output kept since the reset, and when each sample left the queue (steady clock, ns).
std::vector<int16_t> AudioSimOutput();
std::vector<int64_t> AudioSimOutputTimes();
// The sample count of every output write since the reset, in order.
std::vector<int32_t> AudioSimWriteSizes();
// Waits until every output queue is empty (at most `seconds`); 1 when they are. On a stepped
// clock what the queues hold is played at once.
int AudioSimDrain(double seconds);
// On a stepped clock: plays what the output queues hold, waiting for the writers between steps
// (at most `seconds` for each write), until `samples` have been output; 1 when they have.
int AudioSimPlay(size_t samples, double seconds);
// On a stepped clock: moves the time on by `seconds`; 1 then.
int AudioSimStep(double seconds);
// On a stepped clock, until the next reset: the time moves by itself as far as each writer or
// reader needs, so none waits for it. What the output queues hold is played now and what they
// take from then on at once; an input queue fills as far as each later read, or fill point set,
// asks. 1 then.
int AudioSimRunFree();
// Waits until at least `ports` ports are open (at most `seconds`); 1 when they are.
int AudioSimWaitPorts(int32_t ports, double seconds);
// Times an output queue ran dry and was written again; input samples lost to a full queue.
int32_t AudioSimUnderruns();
int32_t AudioSimOverruns();
int32_t AudioSimPortsOpen();
// The current value of a parameter (as ALgetparams gives it).
int32_t AudioSimParam(int32_t parameter);
