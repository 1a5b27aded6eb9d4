// Device files reached by descriptor: open, lseek, read, write and close with the meaning of
// the system calls of the same names. On Linux they are those calls; a path registered as a
// simulated device (below) is answered in process, so the drivers above run unchanged
// against a simulated recorder. A program run can name simulated devices in the
// environment: ZELKO_DEVFILE_SIM="devpath=kind:imagefile[,standard][;...]", kind one of
// "wsd", "accom" (recorders on a raw SCSI device file) and "giowsd" (a recorder on the GIO
// bus), standard the video standard (0: 625 lines, 1: 525 lines).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

int DevFileOpen(const char* path, int flags);
off_t DevFileSeek(int fd, off_t offset, int whence);
ssize_t DevFileRead(int fd, void* buffer, size_t bytes);
ssize_t DevFileWrite(int fd, const void* buffer, size_t bytes);
int DevFileClose(int fd);

// What a simulated device was asked, in turn.
struct DevFileCall {
  enum Kind { Open, Seek, Read, Write, Close } kind;
  int64_t offset;  // Seek: the position reached; Read, Write: the position before the call
  int64_t bytes;   // Read, Write: asked
};

class DevFileTarget {
 public:
  virtual ~DevFileTarget() = default;
  // One read or write at a position: the count moved (0 at the end), or -1 with errno.
  virtual ssize_t read(int64_t offset, uint8_t* to, size_t bytes) = 0;
  virtual ssize_t write(int64_t offset, const uint8_t* from, size_t bytes) = 0;

  void log(DevFileCall call);
  std::vector<DevFileCall> calls() const;
  void clearCalls();
  // Each read or write moves at most this many bytes (0: all asked).
  void setChunk(size_t bytes) { chunk_ = bytes; }
  size_t chunk() const { return chunk_; }

 protected:
  mutable std::mutex lock_;

 private:
  std::vector<DevFileCall> calls_;
  size_t chunk_ = 0;
};

void DevFileRegister(const std::string& path, std::shared_ptr<DevFileTarget> target);
void DevFileUnregister(const std::string& path);
std::shared_ptr<DevFileTarget> DevFileFind(const std::string& path);

// Frame recorders over an image file of frames (frame n at byte n x frame bytes), each
// answering the commands its driver sends. The commands received are kept as text.
class DevFileRecorder : public DevFileTarget {
 public:
  DevFileRecorder(std::string image, int32_t standard);
  ~DevFileRecorder() override;
  // The image descriptor is the recorder's own.
  DevFileRecorder(const DevFileRecorder&) = delete;
  DevFileRecorder& operator=(const DevFileRecorder&) = delete;
  std::vector<std::string> commands() const;
  int32_t frame() const;  // where the recorder stands
  // Frame reads end (0 bytes) once this many bytes of one frame have moved; -1 never.
  void setFrameEnd(int64_t bytes) { frameEnd_ = bytes; }

 protected:
  bool readFrame(int32_t frame, int64_t within, uint8_t* to, size_t bytes, int64_t frameBytes);
  bool writeFrame(int32_t frame, int64_t within, const uint8_t* from, size_t bytes, int64_t frameBytes);
  size_t limit(int64_t within, size_t bytes) const;

  std::string image_;
  int32_t standard_;
  int32_t frame_ = 0;
  int64_t frameEnd_ = -1;
  std::vector<std::string> commands_;
  int fd_ = -1;
};

// A WSD recorder on its raw SCSI device file (512-byte blocks, P bytes a padded frame): a
// 512-byte block written at 0 is a command ("goto %d" stands the recorder on a frame); the
// reply block at the reply index x P; the frame window at the window index x P shows the
// frame it stands on, and the block after it the next frame (reading it steps the recorder);
// a frame written into the window is recorded where it stands, and the recorder steps on.
class DevFileWsd : public DevFileRecorder {
 public:
  DevFileWsd(std::string image, int32_t standard);
  ssize_t read(int64_t offset, uint8_t* to, size_t bytes) override;
  ssize_t write(int64_t offset, const uint8_t* from, size_t bytes) override;
  int64_t padded() const { return padded_; }

 private:
  int64_t padded_;
  int64_t window_, reply_;
};

// An Accom recorder on its raw SCSI device file: commands at 0 as the WSD, the reply at
// 964 x P, the frame it stands on at 960 x P.
class DevFileAccom : public DevFileRecorder {
 public:
  DevFileAccom(std::string image, int32_t standard);
  ssize_t read(int64_t offset, uint8_t* to, size_t bytes) override;
  ssize_t write(int64_t offset, const uint8_t* from, size_t bytes) override;
  int64_t padded() const { return padded_; }

 private:
  int64_t padded_;
};

// A WSD recorder on the GIO bus: 4096-byte blocks written are commands in the "__" pair
// encoding, each but "mode frame" answered by a 4096-byte block; "goto %d" stands the
// recorder on a frame and "jog 1" steps it. Anything longer read or written is frame data
// (pages of 4096 bytes) of the frame it stands on; a frame written steps it on.
class DevFileGioWsd : public DevFileRecorder {
 public:
  DevFileGioWsd(std::string image, int32_t standard);
  ssize_t read(int64_t offset, uint8_t* to, size_t bytes) override;
  ssize_t write(int64_t offset, const uint8_t* from, size_t bytes) override;
  int64_t frameBytes() const { return frameBytes_; }
  // The text of one encoded command: pairs after two underscores, to the zero byte.
  static std::string Decode(const uint8_t* block, size_t bytes);

 private:
  int64_t frameBytes_;
  int64_t within_ = 0;  // bytes of the frame in progress that have moved
  bool answer_ = false;
};
