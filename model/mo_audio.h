// Audio clips: the common audio base with its port parameters, the sources whose samples are
// packed into frame-store frames of their record on reel 18 (recorded and file audio), and
// the tone computed on demand.
#pragma once

#include "model/mo_clip.h"

// Frame-store frames that hold a byte count.
long getNumVideoFrames(long bytes);

// The base holds only the port parameters: its sample calls return 0, and the subclasses that have
// samples override them. The stored form is the MoClip part followed by 15 parameter values, in
// the same order in write and read.
class MoAudio : public MoClip {
 public:
  // With a null argument the parameters come from the resetAudioParams hook if one is set,
  // otherwise they stay at the zeros of the member's initializer.
  explicit MoAudio(AudioParams* params = nullptr);
  MoAudio(const MoAudio& o) = default;
  ~MoAudio() override;

  int whatIs() const override { return ClassIdMoAudio; }
  bool isA(int id) const override { return id == ClassIdMoAudio || MoClip::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  // The argument is ignored and a new object is returned each time, unlike the subclasses below,
  // where 0 returns the clip itself.
  MoClip* dup(int) override { return new MoAudio(*this); }
  const char* getDescription() override { return "Audio Clip"; }

  virtual int setAudioParams(AudioParams* p);
  virtual int getAudioParams(AudioParams* p);
  virtual long getNumSamps() { return 0; }
  virtual long getByteSize() { return 0; }
  virtual long writeSamps(void*, long) { return 0; }
  virtual long readSamps(void*, long) { return 0; }

  static void copyAudioParams(const AudioParams* from, AudioParams* to);

 protected:
  AudioParams params{};
};

// numSamps says how much of the packed frames is sound, since the last frame is usually only
// partly filled. With frames of 1000 bytes, 1300 samples of width 2 take 2600 bytes and so 3
// frames.
class MoASource : public MoAudio {
 public:
  MoASource() : sourceName("None") {}
  MoASource(AudioParams* p, const char* name) : MoAudio(p), sourceName(name ? name : "") {}
  MoASource(const MoASource& o) = default;
  ~MoASource() override;

  int whatIs() const override { return ClassIdMoASource; }
  bool isA(int id) const override { return id == ClassIdMoASource || MoAudio::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  // With 0 the caller gets this same object and no added reference, so a change made through the
  // result changes this clip.
  MoClip* dup(int copy) override { return copy ? new MoASource(*this) : this; }
  const char* getDescription() override { return "Source Audio Clip"; }
  long getNumSamps() override { return numSamps; }
  long getByteSize() override { return long(numSamps) * params.width; }
  // Returns the bytes stored, or -1 on failure. The buffer must be writable, because 16-bit
  // samples are reordered in place around each frame's write, over the whole last frame too.
  long writeSamps(void* buffer, long samples) override;
  // Takes bytes but returns samples. With 1000-byte frames, width 2 and 5000 samples in 10 frames,
  // a size of 2000 reads 2 frames and returns 1000.
  long readSamps(void* buffer, long size) override;
  // Returns the characters copied. The terminator is added only if there is room after them:
  // "None" into 4 bytes returns 4 with no terminator.
  virtual int getSourceName(char* buffer, int size);

 protected:
  PoString sourceName;
  int32_t numSamps = 0;
};

// No fields are added: the stored record is just a nested MoASource part under its own class id,
// so its read needs only the base step.
class MoARecord : public MoASource {
 public:
  MoARecord() = default;
  MoARecord(AudioParams* p, const char* name) : MoASource(p, name) {}
  MoARecord(const MoARecord& o) = default;
  ~MoARecord() override;

  int whatIs() const override { return ClassIdMoARecord; }
  bool isA(int id) const override { return id == ClassIdMoARecord || MoASource::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  MoClip* dup(int copy) override { return copy ? new MoARecord(*this) : this; }
  const char* getDescription() override { return "Recorded audio clip"; }
};

class MoAFile : public MoASource {
 public:
  MoAFile() = default;
  MoAFile(AudioParams* p, const char* fileName) : MoASource(p, fileName) {}
  MoAFile(const MoAFile& o) = default;
  ~MoAFile() override;

  int whatIs() const override { return ClassIdMoAFile; }
  bool isA(int id) const override { return id == ClassIdMoAFile || MoASource::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  MoClip* dup(int copy) override { return copy ? new MoAFile(*this) : this; }
  const char* getDescription() override { return "Audio file clip"; }
};

// There is no frame record behind a tone: readSamps works each value out from frequency, amplitude
// and the output rate. Samples go out in equal pairs, so the phase advances by pi * frequency /
// outputRate per sample. At 441 Hz and a rate of 44100, one cycle spans 200 samples, or 100 pairs.
class MoATone : public MoAudio {
 public:
  MoATone() = default;
  MoATone(AudioParams* p, double frequency, double amplitude, long samples)
      : MoAudio(p), frequency(frequency), amplitude(amplitude), numSamps(int32_t(samples)) {}
  MoATone(const MoATone& o) = default;
  ~MoATone() override;

  int whatIs() const override { return ClassIdMoATone; }
  bool isA(int id) const override { return id == ClassIdMoATone || MoAudio::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  MoClip* dup(int copy) override { return copy ? new MoATone(*this) : this; }
  const char* getDescription() override { return "Audio Tone"; }
  long getNumSamps() override { return numSamps; }
  long getByteSize() override { return long(numSamps) * params.width; }
  // The count is limited by size / width, by numSamps and by the 16-bit slots in the buffer: 1000
  // bytes at width 1 give at most 500.
  long readSamps(void* buffer, long size) override;

  double frequency = 0.0;
  double amplitude = 0.0;
  int32_t numSamps = 0;
};

// Each create and read pair is entered in a PoClass table entry. The read functions call their
// class's read by qualified name, so no subclass override runs in its place.
PoBase* createMoAudio();
PbError readMoAudio(PoInput& in, PoBase* obj);
PoBase* createMoASource();
PbError readMoASource(PoInput& in, PoBase* obj);
PoBase* createMoARecord();
PbError readMoARecord(PoInput& in, PoBase* obj);
PoBase* createMoAFile();
PbError readMoAFile(PoInput& in, PoBase* obj);
PoBase* createMoATone();
PbError readMoATone(PoInput& in, PoBase* obj);
