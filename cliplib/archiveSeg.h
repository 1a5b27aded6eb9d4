// The stored segments of an archive: the frames of one video clip or the data frames of one
// audio clip, with the slate that identifies them and the device data that says where the
// device put them. A segment holds one frame reference on every frame of its array while it
// has one (but for frames lent to it, see SegmentFrameLoan); its holders other than its
// archive release it with unrefArchive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cliplib/archivingDevice.h"
#include "model/po_container.h"

class Archive;
class DeviceData;
class SegmentFrameLoan;
class Slate;

class ArchiveSeg : public PoBase {
 public:
  ArchiveSeg();
  ArchiveSeg(const PbUId& id, const char* name, const char* comment, const char* description, long creationDate);
  ~ArchiveSeg() override;
  ArchiveSeg(const ArchiveSeg&) = delete;
  ArchiveSeg& operator=(const ArchiveSeg&) = delete;

  int whatIs() const override { return ClassIdArchiveSeg; }
  bool isA(int id) const override { return id == ClassIdArchiveSeg || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  virtual int unrefArchive();
  virtual int load();
  virtual void unload() {}
  virtual int flush(Archive& archive);
  virtual uint32_t getMaxBlocks(const ArchivingDevice& device) const;

  static int compareId(const PoBase& a, const PoBase& b);
  static int deviceError(int deviceCode);

  void setSlate(Slate* s);
  int save(Archive& archive, uint32_t firstBlock);
  int wipe();

  bool savedOnArchive() const { return archive != nullptr; }
  void setArchive(Archive* a) { archive = a; }

  enum Errors { ERROR_NONE = 0, ERROR_DEVICE = 101, ERROR_NOT_ON_ARCHIVE = 105, ERROR_ABORTED = 109 };
  static int error;
  static PoClass ignitor;

  Archive* archive = nullptr;
  PbUId id;
  PoString name, comment, description;
  int32_t creationDate;
  uint32_t firstBlock = NO_BLOCK;
  uint32_t nbBlocks = 0;
  Slate* slate = nullptr;
  DeviceData* devData = nullptr;
};

class VideoArchiveSeg : public ArchiveSeg {
 public:
  enum FrameSeqType : int32_t { SEQ_DEFAULT = 1, SEQ_CLIP = 2 };

  VideoArchiveSeg() = default;
  VideoArchiveSeg(const PbUId& i, const char* n, const char* c, const char* d, long date)
      : ArchiveSeg(i, n, c, d, date) {}
  ~VideoArchiveSeg() override;

  int whatIs() const override { return ClassIdVideoArchiveSeg; }
  bool isA(int id) const override { return id == ClassIdVideoArchiveSeg || ArchiveSeg::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  int load() override;
  void unload() override;
  int flush(Archive& archive) override;
  uint32_t getMaxBlocks(const ArchivingDevice& device) const override;

  // Takes over the array and takes one reference on each frame.
  int setFrames(int32_t* frames, int32_t n, FrameSeqType type);
  // The same under the loan current on this thread, if any, without the references: they
  // are taken only if the segment outlives the loan.
  int setLentFrames(int32_t* frames, int32_t n, FrameSeqType type);
  // The segment's own array, with one more reference on each frame for the caller.
  int32_t* getFrames(int32_t& n, FrameSeqType& type);

  static PoClass ignitor;

  ArchivingDevice::VideoEncodingTypes encoding = ArchivingDevice::VIDEO_ENCODING_DEFAULT;
  int32_t nbFrames = 0;
  int32_t* frames = nullptr;
  FrameSeqType seqType = SEQ_DEFAULT;

 private:
  friend class SegmentFrameLoan;
  SegmentFrameLoan* loan = nullptr;  // holds the frames for the segment, which has no references
  size_t loanSlot = 0;
};

// A save whose archive, with every segment it made, goes before anything may let the saved
// clips' frames go: while one lives on the stack of a thread, the video segments made there
// of clips hold the frames the clips hold without references of their own, which spares each
// frame a reference taken and given back. A segment that outlives the loan (a save ended by
// an unexpected raise) takes its references as the loan ends, as if it had taken them when
// it was made.
class SegmentFrameLoan {
 public:
  SegmentFrameLoan();
  ~SegmentFrameLoan();
  SegmentFrameLoan(const SegmentFrameLoan&) = delete;
  SegmentFrameLoan& operator=(const SegmentFrameLoan&) = delete;

  static SegmentFrameLoan* current();

 private:
  friend class VideoArchiveSeg;
  // False, the segment left as it was, when the loan has no room to note it.
  bool lend(VideoArchiveSeg& seg);
  void giveBack(VideoArchiveSeg& seg);

  SegmentFrameLoan* outer;
  std::vector<VideoArchiveSeg*> lent;  // a segment's slot is cleared when it drops its frames
};

class AudioArchiveSeg : public ArchiveSeg {
 public:
  AudioArchiveSeg() = default;
  AudioArchiveSeg(const PbUId& i, const char* n, const char* c, const char* d, long date)
      : ArchiveSeg(i, n, c, d, date) {}
  ~AudioArchiveSeg() override;

  int whatIs() const override { return ClassIdAudioArchiveSeg; }
  bool isA(int id) const override { return id == ClassIdAudioArchiveSeg || ArchiveSeg::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  int load() override;
  void unload() override;
  int flush(Archive& archive) override;
  uint32_t getMaxBlocks(const ArchivingDevice& device) const override;

  int setFrames(int32_t* frames, int32_t n, uint32_t byteSize);
  int32_t* getFrames(int32_t& n, uint32_t& byteSize);

  static PoClass ignitor;

  ArchivingDevice::AudioEncodingTypes encoding = ArchivingDevice::AUDIO_ENCODING_DEFAULT;
  uint32_t byteSize = 0;
  int32_t nbFrames = 0;
  int32_t* frames = nullptr;
};
