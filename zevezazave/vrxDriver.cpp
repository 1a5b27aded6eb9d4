#include "zevezazave/vrxDriver.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string& arrayDirOverride() {
  static std::string dir;
  return dir;
}

constexpr int kMaxDisks = 256;
constexpr uint64_t kBlock = 512;

// The partition number at the end of a "/dev/vrx" path; -1 when there is none.
int32_t trailingNumber(const char* path) {
  size_t n = std::strlen(path);
  size_t i = n;
  while (i > 0 && std::isdigit(static_cast<unsigned char>(path[i - 1]))) --i;
  if (i == n || n - i > 6) return -1;
  return int32_t(std::strtol(path + i, nullptr, 10));
}

bool fullIo(bool write, int fd, uint8_t* buf, size_t len, off_t off) {
  while (len > 0) {
    ssize_t r = write ? pwrite(fd, buf, len, off) : pread(fd, buf, len, off);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) {
      if (write) { errno = EIO; return false; }
      std::memset(buf, 0, len);  // past the end of a disk file: never written, reads as zeros
      return true;
    }
    buf += r;
    len -= size_t(r);
    off += r;
  }
  return true;
}

}  // namespace

std::string VrxArrayDirectory() {
  if (!arrayDirOverride().empty()) return arrayDirOverride();
  if (const char* env = std::getenv("ZELKO_VRX_DIR"); env && *env) return env;
  return "/var/lib/zelko/vrx";
}

void SetVrxArrayDirectory(const std::string& dir) { arrayDirOverride() = dir; }

bool VrxDevice::LoadConfig(Config& cfg) {
  std::ifstream in(VrxArrayDirectory() + "/array.cfg");
  if (!in) {
    errno = ENOENT;
    return false;
  }
  cfg = Config{};
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "disks") {
      words >> cfg.disks;
    } else if (key == "driver") {
      std::string v;
      words >> v;
      cfg.oldDriver = v == "old";
    } else if (key == "unreadable") {
      words >> cfg.unreadable;
    } else if (key == "unwritable") {
      words >> cfg.unwritable;
    } else if (key == "warning") {
      std::getline(words >> std::ws, cfg.warning);
    } else if (key == "partition") {
      Partition p;
      std::string w;
      words >> p.id;
      std::vector<int32_t>* list = nullptr;
      while (words >> w) {
        if (w == "length") { words >> p.length; list = nullptr; }
        else if (w == "offset") { words >> p.offset; list = nullptr; }
        else if (w == "data") list = &p.data;
        else if (w == "parity") list = &p.parity;
        else if (list) list->push_back(int32_t(std::strtol(w.c_str(), nullptr, 10)));
      }
      cfg.partitions.push_back(p);
    }
    if (words.bad()) break;
  }
  if (cfg.disks <= 0 || cfg.disks > kMaxDisks) {
    errno = EINVAL;
    return false;
  }
  for (const Partition& p : cfg.partitions) {
    for (int32_t d : p.data)
      if (d < 0 || d >= cfg.disks) { errno = EINVAL; return false; }
    for (int32_t d : p.parity)
      if (d < 0 || d >= cfg.disks) { errno = EINVAL; return false; }
  }
  return true;
}

std::unique_ptr<VrxDevice> VrxDevice::Open(const char* path) {
  int32_t id = path ? trailingNumber(path) : -1;
  if (id < 0) {
    errno = ENXIO;
    return nullptr;
  }
  std::unique_ptr<VrxDevice> dev(new VrxDevice);
  dev->partitionId = id;
  if (!LoadConfig(dev->config)) return nullptr;
  if (!dev->Find(dev->config)) {
    errno = ENXIO;
    return nullptr;
  }
  for (int k = 0; k < dev->config.disks; ++k) {
    std::string file = VrxArrayDirectory() + "/disk" + std::to_string(k);
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0) return nullptr;
    dev->diskFds.push_back(fd);
  }
  return dev;
}

VrxDevice::~VrxDevice() {
  for (int fd : diskFds) close(fd);
}

const VrxDevice::Partition* VrxDevice::Find(const Config& cfg) const {
  for (const Partition& p : cfg.partitions)
    if (p.id == partitionId) return &p;
  return nullptr;
}

void VrxDevice::ReportText(const Config& cfg, vrx_config* rec) {
  if (!rec->errtext || rec->errlen <= 0 || cfg.warning.empty()) return;
  // As the kernel driver copies it: a text that fills the buffer arrives unterminated.
  size_t n = std::min(cfg.warning.size(), size_t(rec->errlen));
  std::memcpy(rec->errtext, cfg.warning.data(), n);
  if (n < size_t(rec->errlen)) rec->errtext[n] = 0;
}

int VrxDevice::Ioctl(unsigned long request, void* arg) {
  const Partition* part = Find(config);
  switch (request) {
    case VRX_PROBE:
      if (config.oldDriver) { errno = EINVAL; return -1; }
      if (arg) std::memset(arg, 0, 16);
      return 0;
    case VRX_GET_CONFIG: {
      if (config.oldDriver || !arg) { errno = EINVAL; return -1; }
      auto* rec = static_cast<vrx_config*>(arg);
      ReportText(config, rec);
      if (!rec->disks && !rec->parts) {
        rec->ndisks = config.disks;
        rec->nparts = int32_t(config.partitions.size());
        return 0;
      }
      if (rec->ndisks != config.disks || rec->nparts != int32_t(config.partitions.size())) {
        errno = EINVAL;
        return -1;
      }
      for (int32_t i = 0; i < rec->nparts; ++i) {
        const Partition& p = config.partitions[size_t(i)];
        vrx_part& r = rec->parts[i];
        r.id = p.id;
        r.ndata = int32_t(p.data.size());
        r.length = p.length;
        r.ngroups = int32_t(p.parity.size());
        if (r.datadisks)
          for (size_t k = 0; k < p.data.size(); ++k) r.datadisks[k] = p.data[k];
        if (r.paritydisks)
          for (size_t k = 0; k < p.parity.size(); ++k) r.paritydisks[k] = p.parity[k];
      }
      return 0;
    }
    case VRX_GET_PARTITION_OLD: {
      if (!config.oldDriver || !arg || !part) { errno = EINVAL; return -1; }
      auto* r = static_cast<vrx_partition*>(arg);
      r->id = part->id;
      r->ndata = int32_t(part->data.size());
      r->offset = part->offset;
      r->length = part->length;
      r->ngroups = int32_t(part->parity.size());
      return 0;
    }
    case VRX_GET_PARTITION: {
      // The shape may have changed since the device was opened: read it again.
      Config now;
      if (config.oldDriver || !arg || !LoadConfig(now)) { errno = EINVAL; return -1; }
      const Partition* p = Find(now);
      if (!p) { errno = ENXIO; return -1; }
      auto* r = static_cast<vrx_part*>(arg);
      r->id = p->id;
      r->ndata = int32_t(p->data.size());
      r->length = p->length;
      r->ngroups = int32_t(p->parity.size());
      return 0;
    }
    case VRX_CAPACITY:
      if (!config.oldDriver || !arg || !part) { errno = EINVAL; return -1; }
      *static_cast<int32_t*>(arg) = int32_t(part->length);
      return 0;
    case VRX_XOP:
      return Transfer(static_cast<vrx_xop*>(arg));
    case VRX_START_BURST:
      return 0;
    default:
      errno = ENOTTY;
      return -1;
  }
}

int VrxDevice::Transfer(vrx_xop* xop) {
  const Partition* part = Find(config);
  if (!xop || !part || part->data.empty() || !xop->buffer) { errno = EINVAL; return -1; }
  uint64_t dd = part->data.size();
  uint64_t groups = part->parity.empty() ? 1 : part->parity.size();
  uint64_t chunk = uint64_t(xop->interval) * dd / groups;
  uint64_t start = uint64_t(xop->blockOffset) * dd;
  uint64_t count = uint64_t(xop->chunks) * chunk;
  if (xop->opcode != vrx_read_op && xop->opcode != vrx_write_op) { errno = EINVAL; return -1; }
  if (start > part->length || count > part->length - start) {
    xop->status = -1;
    errno = EINVAL;
    return -1;
  }
  bool write = xop->opcode == vrx_write_op;
  auto* buf = static_cast<uint8_t*>(xop->buffer);
  // Disk k holds the run's blocks start + k, start + k + dd, ...: consecutive blocks on that
  // disk, moved with one transfer through a staging buffer.
  std::vector<uint8_t> stage;
  for (uint64_t k = 0; k < dd && k < count; ++k) {
    uint64_t n = (count - k + dd - 1) / dd;
    stage.resize(n * kBlock);
    int fd = diskFds[size_t(part->data[k])];
    off_t off = off_t((part->offset + (start + k) / dd) * kBlock);
    if (write)
      for (uint64_t j = 0; j < n; ++j) std::memcpy(&stage[j * kBlock], buf + (k + j * dd) * kBlock, kBlock);
    if (!fullIo(write, fd, stage.data(), stage.size(), off)) {
      xop->status = -1;
      return -1;
    }
    if (!write)
      for (uint64_t j = 0; j < n; ++j) std::memcpy(buf + (k + j * dd) * kBlock, &stage[j * kBlock], kBlock);
  }
  xop->status = 0;
  int marked = write ? config.unwritable : config.unreadable;
  if (marked >= 0) {
    xop->extStatus = write ? VRX_XSTAT_UNWRITABLE : VRX_XSTAT_UNREADABLE;
    xop->events = ++events;
    if (write) xop->unwriteable = marked;
    else xop->unreadable = marked;
  }
  return 0;
}
