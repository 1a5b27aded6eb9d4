#include "model/mo_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/po_stream.h"
#include "platform/bytes/bigendian.h"

using namespace clipstore;

namespace {

// 16-bit samples lie in frames most significant byte first, so a frame saved to a library,
// archive or tape holds the same bytes on every host.
void samplesToFrame(uint8_t* p, size_t bytes) {
  for (size_t k = 0; k + 1 < bytes; k += 2) {
    uint16_t v;
    std::memcpy(&v, p + k, 2);
    be::put16(p + k, v);
  }
}

void frameToSamples(uint8_t* p, size_t bytes) {
  for (size_t k = 0; k + 1 < bytes; k += 2) {
    const uint16_t v = be::get16(p + k);
    std::memcpy(p + k, &v, 2);
  }
}

// Holds a caller's frame of 16-bit samples in store order for one write, and puts them back in
// their own order however the write ends.
class InStoreOrder {
 public:
  InStoreOrder(uint8_t* p, size_t bytes, bool swapped) : p_(p), bytes_(bytes), swapped_(swapped) {
    if (swapped_) samplesToFrame(p_, bytes_);
  }
  ~InStoreOrder() {
    if (swapped_) frameToSamples(p_, bytes_);
  }
  InStoreOrder(const InStoreOrder&) = delete;
  InStoreOrder& operator=(const InStoreOrder&) = delete;

 private:
  uint8_t* p_;
  size_t bytes_;
  bool swapped_;
};

}  // namespace

long getNumVideoFrames(long bytes) {
  int32_t frameBytes = ClipFrameByteSize();
  // No bytes, or a count below zero (a read with no room), need no frame.
  if (frameBytes <= 0 || bytes <= 0) return 0;
  return long((uint64_t(bytes) + uint64_t(frameBytes) - 1) / uint64_t(frameBytes));
}

// ---- MoAudio ----

MoAudio::MoAudio(AudioParams* p) {
  if (p) params = *p;
  else if (ModelNeighbours.resetAudioParams) ModelNeighbours.resetAudioParams(&params);
}

MoAudio::~MoAudio() = default;

void MoAudio::copyAudioParams(const AudioParams* from, AudioParams* to) {
  if (from && to) *to = *from;
}

int MoAudio::setAudioParams(AudioParams* p) {
  if (!p) return 0;
  params = *p;
  return 1;
}

int MoAudio::getAudioParams(AudioParams* p) {
  if (!p) return 0;
  *p = params;
  return 1;
}

PbError MoAudio::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdMoClip);
    MoClip::write(base);
  }
  const AudioParams& a = params;
  out << int(a.channels) << int(a.queueSize) << int(a.sampFmt) << int(a.width) << a.floatMax;
  out << int(a.inputSource) << int(a.leftInputAtten) << int(a.rightInputAtten) << int(a.inputRate)
      << int(a.outputRate) << int(a.leftSpeakerGain) << int(a.rightSpeakerGain) << int(a.monitorCtl)
      << int(a.leftMonitorAtten) << int(a.rightMonitorAtten);
  return 0;
}

PbError MoAudio::read(PoInput& in) {
  poClassRead(in, *this);
  AudioParams& a = params;
  long v[14] = {a.channels,     a.queueSize,       a.sampFmt,          a.width,           a.inputSource,
                a.leftInputAtten, a.rightInputAtten, a.inputRate,      a.outputRate,      a.leftSpeakerGain,
                a.rightSpeakerGain, a.monitorCtl,    a.leftMonitorAtten, a.rightMonitorAtten};
  in >> v[0] >> v[1] >> v[2] >> v[3] >> a.floatMax;
  for (int i = 4; i < 14; ++i) in >> v[i];
  int32_t* fields[14] = {&a.channels,       &a.queueSize,        &a.sampFmt,    &a.width,
                         &a.inputSource,    &a.leftInputAtten,   &a.rightInputAtten, &a.inputRate,
                         &a.outputRate,     &a.leftSpeakerGain,  &a.rightSpeakerGain, &a.monitorCtl,
                         &a.leftMonitorAtten, &a.rightMonitorAtten};
  for (int i = 0; i < 14; ++i) *fields[i] = int32_t(v[i]);
  return 0;
}

PoBase* createMoAudio() { return new MoAudio; }
PbError readMoAudio(PoInput& in, PoBase* obj) { return static_cast<MoAudio*>(obj)->MoAudio::read(in); }

// ---- MoASource ----

MoASource::~MoASource() = default;

PbError MoASource::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdMoAudio);
    MoAudio::write(base);
  }
  out << sourceName;
  out << long(numSamps);
  return 0;
}

PbError MoASource::read(PoInput& in) {
  poClassRead(in, *this);
  long n = numSamps;
  in >> sourceName >> n;
  if (n < 0) {
    in.corruptRecord("an audio source's sample count");
    return 1;
  }
  numSamps = int32_t(n);
  return 0;
}

// The samples replace what the clip stored. When the store runs out of frames, the frames
// taken so far go back and the clip keeps no samples: a frame number of -1 never reaches the
// record. A count the store cannot take is a failed write, told apart from an empty one.
long MoASource::writeSamps(void* buffer, long samples) {
  int64_t bytes = int64_t(samples) * params.width;
  if (bytes < 0 || bytes > INT32_MAX) return -1;
  long frames = getNumVideoFrames(long(bytes));
  int32_t frameBytes = ClipFrameByteSize();
  // Each frame of samples is put in store order in place for its write and back after it: the
  // store reads a whole frame slot from the buffer, as much as it read before.
  const bool swapped = params.width == 2 && frameBytes > 0;
  ClipRecord* rec = allocateClip(ReelHidden, frames, -1, 1);
  numSamps = int32_t(samples);
  auto giveBack = [&](long taken) {
    for (long j = 0; j < taken; ++j) {
      decFrameRef(rec->Frame[j].No);
      rec->Frame[j].No = FrameBlack;
    }
    if (ModelNeighbours.ClipAllocateFrames) ModelNeighbours.ClipAllocateFrames(rec, -rec->Frames);
    numSamps = 0;
  };
  // Frames of the record that hold a frame of the store, all given back on a failure.
  long held = 0;
  try {
    for (long i = 0; i < frames; ++i) {
      int32_t f = allocFreeFrame();
      if (f < 0) {
        giveBack(held);
        return -1;
      }
      rec->Frame[i].No = f;
      held = i + 1;
      uint8_t* from = static_cast<uint8_t*>(buffer) + size_t(i) * size_t(frameBytes);
      int32_t written = 0;
      {
        InStoreOrder order(from, size_t(frameBytes), swapped);
        written = WriteDataFrame(from, f);
      }
      // A frame the store could not write would hold another sound: none is kept.
      if (written != 0) {
        giveBack(held);
        return -1;
      }
    }
  } catch (...) {
    // The store's no-frame handler raises its error from inside allocFreeFrame; the store's
    // write may raise one too, after the frame it writes was taken.
    giveBack(held);
    throw;
  }
  return long(bytes);
}

long MoASource::readSamps(void* buffer, long size) {
  ClipRecord* rec = clipStructPtr;
  if (!rec) return 0;
  long frames = getNumVideoFrames(size);
  int32_t frameBytes = ClipFrameByteSize();
  long n = frames, result = numSamps;
  if (frames < rec->Frames) {
    // Samples, as numSamps counts them: every channel's, not pairs.
    const int64_t sampleBytes = params.width;
    result = sampleBytes > 0 ? long((int64_t(frames) * frameBytes + sampleBytes - 1) / sampleBytes) : 0;
  } else {
    n = rec->Frames;
  }
  for (long i = 0; i < n; ++i) {
    uint8_t* to = static_cast<uint8_t*>(buffer) + size_t(i) * size_t(frameBytes);
    if (ReadDataFrame(to, rec->Frame[i].No) == 0 && params.width == 2 && frameBytes > 0)
      frameToSamples(to, size_t(frameBytes));
  }
  // The count comes from the stored record: no more samples are handed back than the frames
  // read hold and the buffer takes, so a caller bounding its reads by it stays inside.
  const int64_t bytes = std::min<int64_t>(int64_t(n) * frameBytes, size);
  const int64_t held = params.width > 0 && bytes > 0 ? bytes / params.width : 0;
  return long(std::clamp<int64_t>(result, 0, held));
}

int MoASource::getSourceName(char* buffer, int size) {
  int n = int(std::strlen(sourceName.text()));
  if (size < n) n = size < 0 ? 0 : size;
  std::memcpy(buffer, sourceName.text(), size_t(n));
  if (n < size) buffer[n] = 0;
  return n;
}

PoBase* createMoASource() { return new MoASource; }
PbError readMoASource(PoInput& in, PoBase* obj) { return static_cast<MoASource*>(obj)->MoASource::read(in); }

// ---- MoARecord and MoAFile ----

MoARecord::~MoARecord() = default;

PbError MoARecord::write(PoOutput& out) {
  PoOutput base(out, ClassIdMoASource);
  return MoASource::write(base);
}

PbError MoARecord::read(PoInput& in) {
  poClassRead(in, *this);
  return 0;
}

PoBase* createMoARecord() { return new MoARecord; }
PbError readMoARecord(PoInput& in, PoBase* obj) { return static_cast<MoARecord*>(obj)->MoARecord::read(in); }

MoAFile::~MoAFile() = default;

PbError MoAFile::write(PoOutput& out) {
  PoOutput base(out, ClassIdMoASource);
  return MoASource::write(base);
}

PbError MoAFile::read(PoInput& in) {
  poClassRead(in, *this);
  return 0;
}

PoBase* createMoAFile() { return new MoAFile; }
PbError readMoAFile(PoInput& in, PoBase* obj) { return static_cast<MoAFile*>(obj)->MoAFile::read(in); }

// ---- MoATone ----

MoATone::~MoATone() = default;

PbError MoATone::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdMoAudio);
    MoAudio::write(base);
  }
  out << frequency << amplitude << long(numSamps);
  return 0;
}

PbError MoATone::read(PoInput& in) {
  poClassRead(in, *this);
  long n = numSamps;
  in >> frequency >> amplitude >> n;
  if (n < 0) {
    in.corruptRecord("a tone's sample count");
    return 1;
  }
  numSamps = int32_t(n);
  return 0;
}

// The truncated sample kept to its low 16 bits, defined for every value: the truncation is
// reduced modulo 65536 before it becomes an integer.
static int16_t toneSample(double v) {
  if (!std::isfinite(v)) return 0;
  double wrapped = std::fmod(std::trunc(v), 65536.0);
  return int16_t(uint16_t(int64_t(wrapped) & 0xFFFF));
}

long MoATone::readSamps(void* buffer, long size) {
  // The width comes from the stored record: only a port configuration's widths size a
  // transfer. The samples are 16-bit whatever the width, so none goes past `size` bytes
  // (a narrower width would count more samples than the buffer holds).
  if (params.width != 1 && params.width != 2 && params.width != 4) return 0;
  const long room = size > 0 ? size / long(sizeof(int16_t)) : 0;
  long count = std::min({size / params.width, long(numSamps), room});
  if (count < 0) count = 0;
  double step = params.outputRate ? M_PI * frequency / params.outputRate : 0.0;
  int16_t* out = static_cast<int16_t*>(buffer);
  for (long i = 0; i < count; i += 2) {
    int16_t s = toneSample(std::sin(double(i) * step) * amplitude + 0.5);
    out[i] = s;
    if (i + 1 < room) out[i + 1] = s;
  }
  return count;
}

PoBase* createMoATone() { return new MoATone; }
PbError readMoATone(PoInput& in, PoBase* obj) { return static_cast<MoATone*>(obj)->MoATone::read(in); }

static PoClass classMoAudio(ClassIdMoAudio, "MoAudio", createMoAudio, readMoAudio, ClassIdMoAudio);
static PoClass classMoASource(ClassIdMoASource, "MoASource", createMoASource, readMoASource, ClassIdMoASource);
static PoClass classMoAFile(ClassIdMoAFile, "MoAFile", createMoAFile, readMoAFile, ClassIdMoAFile);
static PoClass classMoARecord(ClassIdMoARecord, "MoARecord", createMoARecord, readMoARecord, ClassIdMoARecord);
static PoClass classMoATone(ClassIdMoATone, "MoATone", createMoATone, readMoATone, ClassIdMoATone);
