// Simulated SCSI targets: a device path registered here is answered in process instead of by
// a device. Tests register targets directly; a program run can name simulated tapes in the
// environment, ZELKO_DSLIB_TAPES="devpath=imagefile[;devpath=imagefile...]".
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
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
};

void DsSimRegister(const std::string& path, std::shared_ptr<DsTarget> target);
void DsSimUnregister(const std::string& path);
// The target for a path: registered, or named in ZELKO_DSLIB_TAPES; null for a real device.
std::shared_ptr<DsTarget> DsSimFind(const std::string& path);

// A tape recorder of fixed 8192-byte blocks over an image file: block n at byte n × 8192.
// Filemarks take a position of their own and are kept beside the image in "<image>.marks".
// It is not ready until LOAD. Faults are injected per command.
class DsSimTape : public DsTarget {
 public:
  static constexpr uint32_t BlockBytes = 8192;

  enum class FaultKind { Busy, Timeout, Sense, ShortRead, IoctlFails };
  struct Fault {
    FaultKind kind;
    int opcode = -1;  // the command it applies to; -1 any
    int times = 1;
    uint8_t senseKey = 0, asc = 0, ascq = 0;
    uint16_t resultCode = 0;
    uint32_t shortBytes = 0;  // ShortRead: bytes left out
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
  void sense(dsreq& r, uint8_t key, uint8_t asc, uint8_t ascq, uint16_t code, bool filemark = false);
  void good(dsreq& r, uint32_t sent);
  bool takeFault(int opcode, FaultKind kind, Fault* out);
  void loadMarks();
  void saveMarks() const;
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
