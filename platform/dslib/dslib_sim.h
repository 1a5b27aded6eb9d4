// Simulated SCSI targets: a device path registered here is answered in process instead of by
// a device. Tests register targets directly; a program run can name simulated targets in the
// environment: tapes in ZELKO_DSLIB_TAPES="devpath=imagefile[;devpath=imagefile...]", disk
// recorders in ZELKO_DSLIB_A66="devpath=imagefile[,blocklength][;...]" and
// ZELKO_DSLIB_QF="devpath=imagefile[;...]", disks in
// ZELKO_DSLIB_DISKS="devpath=vendor|product|revision|serial[|option...][;...]" (DsSimDisk).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dslib/dslib.h"

class DsTarget {
 public:
  virtual ~DsTarget() = default;
  // Carries out one request: sets ds_ret, ds_status, ds_datasent and fills the data buffer.
  virtual void execute(dsreq& request) = 0;
  // The flag and configuration requests; the default refuses them as Linux does.
  virtual int control(unsigned long request, void* arg);
  // The file dsopen opens for the target's descriptor, so that record locks on it act
  // between processes; empty: /dev/null.
  virtual std::string lockFile() const { return {}; }
};

void DsSimRegister(const std::string& path, std::shared_ptr<DsTarget> target);
void DsSimUnregister(const std::string& path);
// The target for a path: registered, or named in ZELKO_DSLIB_TAPES; null for a real device.
std::shared_ptr<DsTarget> DsSimFind(const std::string& path);

// How many times dsclose or dsgetfd was handed a request that is not open (closed already, or
// never opened). Here it is nothing to do; a device's request would be freed memory.
uint64_t DsSimStaleRequests();

// An image path made absolute against the working directory of the moment: a simulated
// device names one file for its whole life, whatever directory the program moves to later.
std::string DsSimImagePath(std::string path);

// A tape recorder of fixed 8192-byte blocks over an image file: block n at byte n × 8192.
// Filemarks take a position of their own and are kept beside the image in "<image>.marks".
// The recorded data ends at the image's last block or after the last mark, whichever is later:
// recording cuts the image where it ends.
// It is not ready until LOAD. Faults are injected per command.
class DsSimTape : public DsTarget {
 public:
  static constexpr uint32_t BlockBytes = 8192;

  // ShortWrite: a WRITE that reports good status with fewer bytes moved than asked.
  enum class FaultKind { Busy, Timeout, Sense, ShortRead, IoctlFails, ShortWrite };
  struct Fault {
    FaultKind kind;
    int opcode = -1;  // the command it applies to; -1 any
    int times = 1;
    uint8_t senseKey = 0, asc = 0, ascq = 0;
    uint16_t resultCode = 0;
    uint32_t shortBytes = 0;  // ShortRead, ShortWrite: bytes left out
  };
  struct Command {
    std::vector<uint8_t> cdb;
    uint32_t dataLength;
    uint32_t flags;
    uint32_t timeout;
  };

  explicit DsSimTape(std::string image);

  void execute(dsreq& request) override;
  int control(unsigned long request, void* arg) override;

  void inject(const Fault& fault);
  // An ioctl failure is answered before execute, by dsioctl.
  bool takeIoctlFailure(int opcode);
  void setLoaded(bool loaded);
  void setBlockDescriptor(bool present) { blockDescriptor_ = present; }
  void setLogPages(int count) { logPages_ = count; }

  std::vector<Command> commands() const;
  void clearCommands();
  std::vector<uint8_t> lastModeSelect() const;
  uint32_t position() const;

 private:
  // bits: the filemark and end-of-medium bits of the sense key byte; information, when given,
  // goes in the information field, marked valid.
  void sense(dsreq& r, uint8_t key, uint8_t asc, uint8_t ascq, uint16_t code, uint8_t bits = 0,
             std::optional<int32_t> information = std::nullopt);
  void good(dsreq& r, uint32_t sent);
  bool takeFault(int opcode, FaultKind kind, Fault* out);
  void loadMarks();
  void saveMarks() const;
  static bool cutImage(int fd, uint32_t blocks);
  uint32_t recordedBlocks() const;

  mutable std::mutex lock_;
  std::string image_;
  std::set<uint32_t> marks_;
  uint32_t end_ = 0;  // positions recorded: blocks and filemarks
  uint32_t position_ = 0;
  bool loaded_ = false;
  bool blockDescriptor_ = true;
  int logPages_ = 4;
  std::vector<uint8_t> pendingSense_;
  std::vector<uint8_t> modeSelect_;
  std::vector<Fault> faults_;
  std::vector<Command> commands_;
};

// What a simulated recorder was asked, in turn.
struct DsSimCommand {
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> data;  // what a data-out request carried (not kept for frame data)
  uint32_t dataLength;
  uint32_t flags;
  uint32_t timeout;
};

// A disk recorder of fixed-length blocks over an image file (block n at byte n x block
// length): TEST UNIT READY, MODE SELECT (kept), READ CAPACITY, READ(10) and WRITE(10).
class DsSimA66 : public DsTarget {
 public:
  DsSimA66(std::string image, uint32_t blockLength, uint32_t blocks = 1u << 20);
  void execute(dsreq& request) override;
  std::string lockFile() const override { return image_; }
  std::vector<DsSimCommand> commands() const;
  void setNotReady(bool notReady);

 private:
  mutable std::mutex lock_;
  std::string image_;
  uint32_t blockLength_, blocks_;
  bool notReady_ = false;
  std::vector<DsSimCommand> commands_;
};

// A frame recorder of video fields over an image file (field n at byte n x FieldStride).
// Text commands are WRITE(10)s of one 512-byte block to block 30; transfer commands go to
// block 10 (byte 0: 1 fetch field, 2 store field; bytes 1-4 the field number); field data
// moves through the field window at block 1000.
class DsSimQuickFrame : public DsTarget {
 public:
  static constexpr uint32_t FieldStride = 512 * 1024;
  explicit DsSimQuickFrame(std::string image);
  void execute(dsreq& request) override;
  std::string lockFile() const override { return image_; }
  std::vector<DsSimCommand> commands() const;
  std::vector<std::string> texts() const;  // the text commands received

 private:
  mutable std::mutex lock_;
  std::string image_;
  std::vector<uint8_t> field_;
  std::vector<DsSimCommand> commands_;
  std::vector<std::string> texts_;
};

// A disk that answers TEST UNIT READY, REQUEST SENSE, INQUIRY and START STOP UNIT. Its
// description's options: "notready" (not ready until started), "unstartable" (never ready),
// "mutestart" (not ready, and answers no inquiry once started), "silent" (answers nothing),
// "peripheral=N" (the inquiry's first byte).
class DsSimDisk : public DsTarget {
 public:
  struct Identity {
    std::string vendor, product, revision, serial;
    uint8_t peripheral = 0;
    bool notReady = false, unstartable = false, muteStarted = false, silent = false;
  };
  explicit DsSimDisk(const Identity& identity);
  // Null when the description is not one.
  static std::shared_ptr<DsSimDisk> FromDescription(const std::string& text);
  void execute(dsreq& request) override;
  std::vector<DsSimCommand> commands() const;

 private:
  mutable std::mutex lock_;
  Identity identity_;
  bool ready_;
  bool started_ = false;
  std::vector<DsSimCommand> commands_;
};
