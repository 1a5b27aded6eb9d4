#include "zevezazave/vrxDriver.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string& arrayDirOverride() {
  static std::string dir;
  return dir;
}

constexpr int kMaxDisks = 256;
constexpr int32_t kMaxPartitions = 4096;
constexpr int32_t kMaxListOps = 65536;
constexpr size_t kKeptCompletions = 4096;
constexpr uint64_t kBlock = 512;
constexpr uint64_t kVerifyStripes = 256;  // the stripes a verify or prefetch reads at a time

const struct {
  const char* name;
  unsigned long code;
} kRequestNames[] = {
    {"VRX_PROBE", VRX_PROBE}, {"VRX_GET_CONFIG", VRX_GET_CONFIG}, {"VRX_GET_PARTITION", VRX_GET_PARTITION},
    {"VRX_GET_PARTITION_LONG", VRX_GET_PARTITION_LONG}, {"VRX_CAPACITY", VRX_CAPACITY},
    {"VRX_QUEUE_OP", VRX_QUEUE_OP}, {"VRX_SYNC_OP", VRX_SYNC_OP}, {"VRX_XOP", VRX_XOP}, {"VRX_LIST", VRX_LIST},
    {"VRX_POLL", VRX_POLL}, {"VRX_WAIT", VRX_WAIT}, {"VRX_OP_CENSUS", VRX_OP_CENSUS},
    {"VRX_START_BURST", VRX_START_BURST}, {"VRX_RESERVE_BW", VRX_RESERVE_BW}, {"VRX_SET_CONFIG", VRX_SET_CONFIG},
    {"VRX_SICK_DISK", VRX_SICK_DISK}, {"VRX_WELL_DISK", VRX_WELL_DISK}, {"VRX_DEAD_DISK", VRX_DEAD_DISK},
};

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

void xorInto(uint8_t* acc, const uint8_t* src, size_t n) {
  for (size_t i = 0; i < n; ++i) acc[i] ^= src[i];
}

// Appends a printf-formatted line to a driver report.
template <class... A>
void addLine(std::string& text, const char* format, A... args) {
  char line[256];
  std::snprintf(line, sizeof line, format, args...);
  text += line;
}

// Copies a report into the caller's buffer as the kernel driver copies it: a text that fills
// the buffer arrives unterminated.
void copyText(const std::string& text, vrx_config* rec) {
  if (!rec->errortext || rec->errorlimit <= 0 || text.empty()) return;
  size_t n = std::min(text.size(), size_t(rec->errorlimit));
  std::memcpy(rec->errortext, text.data(), n);
  if (n < size_t(rec->errorlimit)) rec->errortext[n] = 0;
}

// The blocks of a request for `chunks` chunks of `interval` stripes each: chunks × interval ×
// dd / groups, multiplied before it is divided, so that chunks = groups is whole stripes when
// the data disks do not fall into equal groups too. False when the run does not fit the
// partition from `start`; the product is taken in 128 bits, so it cannot wrap into range.
bool runBlocks(uint64_t interval, uint64_t chunks, uint64_t dd, uint64_t groups, uint64_t start, uint64_t length,
               uint64_t& count) {
  if (start > length) return false;
  unsigned __int128 blocks = static_cast<unsigned __int128>(chunks) * interval * dd / groups;
  if (blocks > length - start) return false;
  count = uint64_t(blocks);
  return true;
}

// Adds an error line for each disk two partitions hold over overlapping disk blocks, and with
// `lists`, for each disk a partition names twice among its data disks or among its parity
// disks: either shape puts two blocks in one place. A partition holds disk blocks
// [offset, offset + length / dd rounded up) of each of its disks.
template <class Partition>
void checkLayout(const std::vector<Partition>& parts, bool lists, std::string& errors) {
  struct Span {
    int32_t partition;
    uint64_t begin, end;
  };
  std::map<int32_t, std::vector<Span>> spans;
  for (const Partition& p : parts) {
    std::vector<int32_t> named;  // each of the partition's disks once
    for (const std::vector<int32_t>* list : {&p.data, &p.parity}) {
      std::vector<int32_t> seen;
      for (int32_t d : *list) {
        if (std::find(seen.begin(), seen.end(), d) != seen.end()) {
          if (lists) addLine(errors, "partition %d: disk %d is named twice\n", p.id, d);
          continue;
        }
        seen.push_back(d);
        if (std::find(named.begin(), named.end(), d) == named.end()) named.push_back(d);
      }
    }
    if (p.data.empty()) continue;
    uint64_t stripes = (uint64_t(p.length) + p.data.size() - 1) / p.data.size();
    Span mine{p.id, p.offset, uint64_t(p.offset) + stripes};
    if (mine.begin == mine.end) continue;
    for (int32_t d : named) {
      for (const Span& other : spans[d])
        if (other.begin < mine.end && mine.begin < other.end)
          addLine(errors, "partitions %d and %d overlap on disk %d\n", other.partition, p.id, d);
      spans[d].push_back(mine);
    }
  }
}

}  // namespace

std::string VrxArrayDirectory() {
  if (!arrayDirOverride().empty()) return arrayDirOverride();
  if (const char* env = std::getenv("ZELKO_VRX_DIR"); env && *env) return env;
  return "/var/lib/zelko/vrx";
}

void SetVrxArrayDirectory(const std::string& dir) { arrayDirOverride() = dir; }

bool VrxDevice::LoadConfig(Config& cfg) {
  cfg = Config{};
  std::ifstream in(VrxArrayDirectory() + "/array.cfg");
  if (!in) return true;  // an array not configured yet
  std::string raw;
  while (std::getline(in, raw)) {
    std::string line = raw;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) {
      cfg.otherLines.push_back(raw);
      continue;
    }
    if (key == "disks") {
      words >> cfg.disks;
    } else if (key == "disk") {
      Address a{};
      if (words >> a.id >> a.adapter >> a.target >> a.lun) cfg.addresses.push_back(a);
      else { errno = EINVAL; return false; }
    } else if (key == "sick" || key == "dead") {
      int32_t d = -1;
      words >> d;
      cfg.states[d] = key == "sick" ? DiskState::sick : DiskState::dead;
    } else if (key == "partition") {
      Partition p;
      std::string w;
      words >> p.id;
      std::vector<int32_t>* list = nullptr;
      while (words >> w) {
        if (w == "length") { words >> p.length; list = nullptr; }
        else if (w == "offset") { words >> p.offset; list = nullptr; }
        else if (w == "bandwidth") { words >> p.bandwidth; list = nullptr; }
        else if (w == "data") list = &p.data;
        else if (w == "parity") list = &p.parity;
        else if (list) list->push_back(int32_t(std::strtol(w.c_str(), nullptr, 10)));
      }
      cfg.partitions.push_back(p);
    } else {
      cfg.otherLines.push_back(raw);
      if (key == "driver") {
        std::string v;
        words >> v;
        cfg.oldDriver = v == "old";
      } else if (key == "unreadable") {
        words >> cfg.unreadable;
      } else if (key == "unwritable") {
        words >> cfg.unwritable;
      } else if (key == "log") {
        words >> cfg.log;
        if (cfg.log.find('/') != std::string::npos) { errno = EINVAL; return false; }
      } else if (key == "warning") {
        std::getline(words >> std::ws, cfg.warning);
      } else if (key == "fail") {
        std::string name;
        words >> name;
        unsigned long code = 0;
        for (const auto& r : kRequestNames)
          if (name == r.name) code = r.code;
        if (!code && !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
          code = std::strtoul(name.c_str(), nullptr, 0);
        if (code) cfg.failing.push_back(code);
      }
    }
    if (words.bad()) break;
  }
  if (cfg.disks < 0 || cfg.disks > kMaxDisks || (cfg.disks == 0 && !cfg.partitions.empty())) {
    errno = EINVAL;
    return false;
  }
  for (const Partition& p : cfg.partitions) {
    for (int32_t d : p.data)
      if (d < 0 || d >= cfg.disks) { errno = EINVAL; return false; }
    for (int32_t d : p.parity)
      if (d < 0 || d >= cfg.disks) { errno = EINVAL; return false; }
  }
  for (const Address& a : cfg.addresses)
    if (a.id < 0 || a.id >= cfg.disks) { errno = EINVAL; return false; }
  // Partitions over the same disk blocks are refused; the lists themselves are checked when a
  // configuration is set, so that one stored before still loads.
  std::string errors;
  checkLayout(cfg.partitions, false, errors);
  if (!errors.empty()) { errno = EINVAL; return false; }
  return true;
}

bool VrxDevice::SaveConfig(const Config& cfg) {
  std::ostringstream out;
  for (const std::string& line : cfg.otherLines) out << line << '\n';
  out << "disks " << cfg.disks << '\n';
  for (const Address& a : cfg.addresses)
    out << "disk " << a.id << ' ' << a.adapter << ' ' << a.target << ' ' << a.lun << '\n';
  for (const Partition& p : cfg.partitions) {
    out << "partition " << p.id << " length " << p.length << " offset " << p.offset << " bandwidth "
        << p.bandwidth << " data";
    for (int32_t d : p.data) out << ' ' << d;
    if (!p.parity.empty()) out << " parity";
    for (int32_t d : p.parity) out << ' ' << d;
    out << '\n';
  }
  for (const auto& [disk, state] : cfg.states)
    if (state != DiskState::well) out << (state == DiskState::sick ? "sick " : "dead ") << disk << '\n';
  // A new file renamed over the old one: a reader never sees half a configuration.
  std::string path = VrxArrayDirectory() + "/array.cfg";
  // On the disk before it takes the name, and a name of this process's own.
  std::string temp = path + ".new." + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd < 0) return false;
  std::string text = out.str();
  bool ok = fullIo(true, fd, reinterpret_cast<uint8_t*>(text.data()), text.size(), 0) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    int e = errno;
    unlink(temp.c_str());
    errno = e;
    return false;
  }
  return true;
}

bool VrxDevice::OpenDisks(int32_t disks, std::vector<int>& fds) {
  fds.clear();
  for (int k = 0; k < disks; ++k) {
    std::string file = VrxArrayDirectory() + "/disk" + std::to_string(k);
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0) {
      // All or none: a transfer indexes the list by disk number.
      int e = errno;
      for (int opened : fds) close(opened);
      fds.clear();
      errno = e;
      return false;
    }
    fds.push_back(fd);
  }
  return true;
}

VrxDevice::FileStamp VrxDevice::ConfigStamp() {
  struct stat st;
  if (stat((VrxArrayDirectory() + "/array.cfg").c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_size, st.st_mtim};
}

void VrxDevice::RefreshStates() {
  FileStamp now = ConfigStamp();
  if (now == configStamp) return;
  Config fresh;
  if (LoadConfig(fresh)) config.states = fresh.states;
  configStamp = now;
}

std::unique_ptr<VrxDevice> VrxDevice::Open(const char* path) {
  int32_t id = path ? trailingNumber(path) : -1;
  if (id < 0) {
    errno = ENXIO;
    return nullptr;
  }
  std::unique_ptr<VrxDevice> dev(new VrxDevice);
  dev->partitionId = id;
  dev->configStamp = ConfigStamp();
  if (!LoadConfig(dev->config) || !OpenDisks(dev->config.disks, dev->diskFds)) return nullptr;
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

void VrxDevice::ReportText(const Config& cfg, vrx_config* rec) { copyText(cfg.warning, rec); }

int VrxDevice::GetConfig(vrx_config* rec) {
  ReportText(config, rec);
  if (!rec->disks && !rec->partitions) {
    rec->ndisks = config.disks;
    rec->npartitions = int32_t(config.partitions.size());
    return 0;
  }
  if (rec->ndisks != config.disks || rec->npartitions != int32_t(config.partitions.size())) {
    errno = EINVAL;
    return -1;
  }
  if (rec->disks) {
    for (int32_t i = 0; i < rec->ndisks; ++i) {
      vrx_disk& d = rec->disks[i];
      d.adapter = d.target = d.lun = 0;
    }
    for (const Address& a : config.addresses) {
      vrx_disk& d = rec->disks[a.id];
      d.adapter = a.adapter;
      d.target = a.target;
      d.lun = a.lun;
    }
  }
  for (int32_t i = 0; rec->partitions && i < rec->npartitions; ++i) {
    const Partition& p = config.partitions[size_t(i)];
    vrx_part& r = rec->partitions[i];
    r.id = p.id;
    r.bandwidth = p.bandwidth;
    r.offset = p.offset;
    r.ndisks = int32_t(p.data.size());
    r.length = p.length;
    r.ngroups = int32_t(p.parity.size());
    if (r.datadisks)
      for (size_t k = 0; k < p.data.size(); ++k) r.datadisks[k] = p.data[k];
    if (r.paritydisks)
      for (size_t k = 0; k < p.parity.size(); ++k) r.paritydisks[k] = p.parity[k];
  }
  return 0;
}

int VrxDevice::SetConfig(vrx_config* rec) {
  if (rec->ndisks < 0 || rec->ndisks > kMaxDisks || (rec->ndisks > 0 && !rec->disks) || rec->npartitions < 0 ||
      rec->npartitions > kMaxPartitions || (rec->npartitions > 0 && !rec->partitions)) {
    std::string text;
    addLine(text, "configuration of %d disks and %d partitions refused (at most %d disks)\n", rec->ndisks,
            rec->npartitions, kMaxDisks);
    copyText(text, rec);
    errno = EINVAL;
    return -1;
  }
  // The array's own statements stay; the disks, their states beyond the new table and the
  // partitions give way to the record's. The states are the file's latest, so that a mark
  // another open device wrote is not dropped from the file this one writes.
  RefreshStates();
  Config next = config;
  next.disks = rec->ndisks;
  next.addresses.clear();
  next.partitions.clear();
  std::erase_if(next.states, [&](const auto& entry) { return entry.first >= next.disks; });
  for (int32_t i = 0; i < rec->ndisks; ++i) {
    const vrx_disk& d = rec->disks[i];
    if (d.adapter || d.target || d.lun) next.addresses.push_back({i, d.adapter, d.target, d.lun});
  }
  std::string errors, warnings;
  auto takeList = [&](int32_t id, const char* what, int32_t n, const int32_t* list, std::vector<int32_t>& into) {
    if (n > 0 && !list) {
      addLine(errors, "partition %d: %d %s disks without a list\n", id, n, what);
      return;
    }
    if (n < 0 || n > kMaxDisks) {
      addLine(errors, "partition %d: %d %s disks\n", id, n, what);
      return;
    }
    for (int32_t k = 0; k < n; ++k) {
      if (list[k] < 0 || list[k] >= rec->ndisks) addLine(errors, "partition %d: %s disk %d is not in the disk table\n", id, what, list[k]);
      else into.push_back(list[k]);
    }
  };
  for (int32_t i = 0; i < rec->npartitions; ++i) {
    const vrx_part& r = rec->partitions[i];
    Partition p;
    p.id = r.id;
    p.bandwidth = r.bandwidth;
    p.offset = r.offset;
    p.length = r.length;
    if (r.ndisks <= 0) addLine(errors, "partition %d has no data disks\n", r.id);
    takeList(r.id, "data", r.ndisks, r.datadisks, p.data);
    takeList(r.id, "parity", r.ngroups, r.paritydisks, p.parity);
    for (const Partition& q : next.partitions)
      if (q.id == p.id) addLine(errors, "partition %d is configured twice\n", p.id);
    if (!p.parity.empty() && p.data.size() % p.parity.size() != 0)
      addLine(warnings, "partition %d: %d data disks do not fall into %d equal parity groups\n", p.id,
              int(p.data.size()), int(p.parity.size()));
    next.partitions.push_back(p);
  }
  checkLayout(next.partitions, true, errors);
  if (!errors.empty()) {
    copyText(errors + warnings, rec);
    errno = EINVAL;
    return -1;
  }
  // The new disks are opened before anything changes, so that a refused configuration leaves
  // array.cfg, the layout and the open disks as they were.
  std::vector<int> fds;
  // A step that failed is reported with the system's reason; the disks opened are closed.
  const auto refuse = [&](const char* what) {
    const int e = errno;
    for (int fd : fds) close(fd);
    std::string text;
    addLine(text, "%s: %s\n", what, std::strerror(e));
    copyText(text, rec);
    errno = e;
    return -1;
  };
  if (!OpenDisks(next.disks, fds)) return refuse("disk files not opened");
  if (!SaveConfig(next)) return refuse("array.cfg not written");
  config = next;
  configStamp = ConfigStamp();
  diskFds.swap(fds);
  for (int fd : fds) close(fd);
  copyText(config.warning.empty() ? warnings : config.warning + "\n" + warnings, rec);
  return 0;
}

int VrxDevice::MarkDisk(const vrx_disk* disk, DiskState state) {
  // The whole file is written again: start from the states on disk, which another open
  // device may have changed, and then take the written file for this device's own.
  RefreshStates();
  for (const Address& a : config.addresses) {
    if (a.adapter != disk->adapter || a.target != disk->target || a.lun != disk->lun) continue;
    Config next = config;
    if (state == DiskState::well) next.states.erase(a.id);
    else next.states[a.id] = state;
    if (!SaveConfig(next)) return -1;
    config = next;
    configStamp = ConfigStamp();
    return 0;
  }
  errno = ENXIO;
  return -1;
}

int VrxDevice::Ioctl(unsigned long request, void* arg) {
  if (std::find(config.failing.begin(), config.failing.end(), request) != config.failing.end()) {
    errno = EIO;
    return -1;
  }
  const Partition* part = Find(config);
  switch (request) {
    case VRX_PROBE:
      if (config.oldDriver) { errno = EINVAL; return -1; }
      if (arg) std::memset(arg, 0, 16);
      return 0;
    case VRX_GET_CONFIG:
      if (config.oldDriver || !arg) { errno = EINVAL; return -1; }
      return GetConfig(static_cast<vrx_config*>(arg));
    case VRX_SET_CONFIG:
      if (!arg) { errno = EINVAL; return -1; }
      return SetConfig(static_cast<vrx_config*>(arg));
    case VRX_GET_PARTITION: {
      if (!arg || !part) { errno = !arg ? EINVAL : ENXIO; return -1; }
      auto* r = static_cast<vrx_partition*>(arg);
      r->id = part->id;
      r->ndisks = int32_t(part->data.size());
      r->bandwidth = part->bandwidth;
      r->offset = part->offset;
      r->length = part->data.empty() ? 0 : uint32_t(part->length / part->data.size());
      r->ngroups = int32_t(part->parity.size());
      return 0;
    }
    case VRX_GET_PARTITION_LONG: {
      // The shape may have changed since the device was opened: read it again.
      Config now;
      if (config.oldDriver || !arg || !LoadConfig(now)) { errno = EINVAL; return -1; }
      const Partition* p = Find(now);
      if (!p) { errno = ENXIO; return -1; }
      auto* r = static_cast<vrx_part*>(arg);
      r->id = p->id;
      r->ndisks = int32_t(p->data.size());
      r->length = p->length;
      r->ngroups = int32_t(p->parity.size());
      return 0;
    }
    case VRX_CAPACITY:
      if (!arg || !part) { errno = !arg ? EINVAL : ENXIO; return -1; }
      *static_cast<int32_t*>(arg) = int32_t(part->length);
      return 0;
    case VRX_XOP:
      return Transfer(static_cast<vrx_xop*>(arg));
    case VRX_SYNC_OP: {
      auto* op = static_cast<vrx_op*>(arg);
      if (!op) { errno = EINVAL; return -1; }
      return Run(op);
    }
    case VRX_QUEUE_OP: {
      // Queued transfers run in the order they are queued; this driver runs each at once and
      // keeps its completion for the wait, the poll and the census.
      auto* op = static_cast<vrx_op*>(arg);
      if (!op) { errno = EINVAL; return -1; }
      Complete(*op, Run(op) == 0 ? 0 : errno);
      return 0;
    }
    case VRX_LIST: {
      auto* list = static_cast<vrx_op_list*>(arg);
      if (!list || list->n_ops < 0 || list->n_ops > kMaxListOps || (list->n_ops > 0 && !list->oplist)) {
        errno = EINVAL;
        return -1;
      }
      for (int32_t i = 0; i < list->n_ops; ++i) {
        vrx_op& op = list->oplist[i];
        Complete(op, Run(&op) == 0 ? 0 : errno);
      }
      return 0;
    }
    case VRX_POLL:
    case VRX_WAIT: {
      auto* op = static_cast<vrx_op*>(arg);
      if (!op) { errno = EINVAL; return -1; }
      auto it = done.find(op->serial);
      if (it == done.end()) { errno = EINVAL; return -1; }
      op->status = it->second.status;
      if (request == VRX_WAIT && it->second.error) { errno = it->second.error; return -1; }
      return 0;
    }
    case VRX_OP_CENSUS:
      return Census(static_cast<vrx_census*>(arg));
    case VRX_RESERVE_BW:
      return Reserve(static_cast<vrx_band*>(arg));
    case VRX_SICK_DISK:
    case VRX_WELL_DISK:
    case VRX_DEAD_DISK:
      if (!arg) { errno = EINVAL; return -1; }
      return MarkDisk(static_cast<const vrx_disk*>(arg), request == VRX_SICK_DISK   ? DiskState::sick
                                                         : request == VRX_DEAD_DISK ? DiskState::dead
                                                                                    : DiskState::well);
    case VRX_START_BURST:
      return 0;
    default:
      errno = ENOTTY;
      return -1;
  }
}

void VrxDevice::Complete(const vrx_op& op, int error) {
  done[op.serial] = {error ? -1 : 0, error};
  if (done.size() > kKeptCompletions) done.erase(done.begin());
  uncounted.push_back(op.serial);
  if (uncounted.size() > kKeptCompletions) uncounted.erase(uncounted.begin());
}

int VrxDevice::Census(vrx_census* census) {
  if (!census || census->listlen < 0 || (census->listlen > 0 && !census->serials)) {
    errno = EINVAL;
    return -1;
  }
  census->ops_done = int32_t(uncounted.size());
  size_t n = std::min(uncounted.size(), size_t(census->listlen));
  std::copy_n(uncounted.begin(), n, census->serials);
  uncounted.clear();
  return 0;
}

int VrxDevice::Reserve(vrx_band* b) {
  if (!b || b->bandwidth < 0 || b->bandwidth > VRX_TOTAL_BANDWIDTH) { errno = EINVAL; return -1; }
  int32_t total = 0;
  for (const auto& [handle, bw] : bands) total += bw;
  if (b->band == 0) {
    if (b->bandwidth == 0) { errno = EINVAL; return -1; }
    if (total + b->bandwidth > VRX_TOTAL_BANDWIDTH) { errno = ENOSPC; return -1; }
    b->band = nextBand++;
    bands[b->band] = b->bandwidth;
    return 0;
  }
  auto it = bands.find(b->band);
  if (it == bands.end()) { errno = EINVAL; return -1; }
  if (b->bandwidth == 0) {
    bands.erase(it);
    return 0;
  }
  if (total - it->second + b->bandwidth > VRX_TOTAL_BANDWIDTH) { errno = ENOSPC; return -1; }
  it->second = b->bandwidth;
  return 0;
}

int VrxDevice::Run(vrx_op* op) {
  RefreshStates();
  const Partition* part = Find(config);
  if (!part || part->data.empty()) { errno = ENXIO; return -1; }
  uint64_t dd = part->data.size();
  uint64_t groups = part->parity.empty() ? 1 : part->parity.size();
  if (op->opcode < vrx_read_op || op->opcode > vrx_prefetch_op || op->interval < 0 || op->groupoffset < 0 ||
      uint64_t(op->groupoffset) >= groups || (op->opcode <= vrx_write_op && !op->buf)) {
    op->status = -1;
    errno = EINVAL;
    return -1;
  }
  uint64_t start = uint64_t(op->blockoffset) * dd;
  uint64_t count = 0;
  if (!runBlocks(uint64_t(op->interval), op->chunks, dd, groups, start, part->length, count)) {
    op->status = -1;
    errno = EINVAL;
    return -1;
  }
  LogTransfer(*op);
  int e = 0;
  if (op->opcode <= vrx_write_op) {
    e = Move(*part, op->opcode == vrx_write_op, static_cast<uint8_t*>(op->buf), start, count);
  } else {
    // A verify or a prefetch reads the blocks (rebuilding as a read does) and hands none back:
    // whole stripes at a time through one bounded buffer, however long the run.
    uint64_t slice = kVerifyStripes * dd;
    std::vector<uint8_t> scratch(std::min(count, slice) * kBlock);
    for (uint64_t moved = 0; !e && moved < count; moved += slice)
      e = Move(*part, false, scratch.data(), start + moved, std::min(slice, count - moved));
  }
  op->status = e ? -1 : 0;
  if (e) { errno = e; return -1; }
  return 0;
}

void VrxDevice::LogTransfer(const vrx_op& op) const {
  if (config.log.empty()) return;
  static const char* const kNames[] = {"read", "write", "verify", "prefetch"};
  char line[128];
  int n = std::snprintf(line, sizeof line, "%s stripe %u interval %d chunks %u\n", kNames[op.opcode],
                        unsigned(op.blockoffset), int(op.interval), unsigned(op.chunks));
  int fd = open((VrxArrayDirectory() + "/" + config.log).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                0660);
  if (fd < 0) return;
  if (write(fd, line, size_t(n)) != n) {
    // A log line lost is no transfer lost.
  }
  close(fd);
}

int VrxDevice::Transfer(vrx_xop* xop) {
  RefreshStates();
  const Partition* part = Find(config);
  if (!xop || !part || part->data.empty() || !xop->buffer) { errno = EINVAL; return -1; }
  uint64_t dd = part->data.size();
  uint64_t groups = part->parity.empty() ? 1 : part->parity.size();
  uint64_t start = uint64_t(xop->blockOffset) * dd;
  uint64_t count = 0;
  if (xop->opcode != vrx_read_op && xop->opcode != vrx_write_op) { errno = EINVAL; return -1; }
  if (!runBlocks(xop->interval, xop->chunks, dd, groups, start, part->length, count)) {
    xop->status = -1;
    errno = EINVAL;
    return -1;
  }
  bool write = xop->opcode == vrx_write_op;
  if (int e = Move(*part, write, static_cast<uint8_t*>(xop->buffer), start, count)) {
    xop->status = -1;
    errno = e;
    return -1;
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

// Disk k of the data disks belongs to parity group k / (data disks / groups); a remainder
// of disks joins the last group.
size_t VrxDevice::GroupOf(const Partition& part, size_t k) {
  size_t groups = part.parity.size();
  size_t perGroup = std::max<size_t>(1, part.data.size() / groups);
  return std::min(k / perGroup, groups - 1);
}

VrxDevice::DiskState VrxDevice::StateOf(int32_t disk) const {
  auto it = config.states.find(disk);
  return it == config.states.end() ? DiskState::well : it->second;
}

int VrxDevice::RunIo(bool write, int32_t disk, const Partition& part, uint64_t stripe, uint8_t* buf,
                     uint64_t blocks) {
  off_t off = off_t((part.offset + stripe) * kBlock);
  return fullIo(write, diskFds[size_t(disk)], buf, blocks * kBlock, off) ? 0 : (errno ? errno : EIO);
}

int VrxDevice::Reconstruct(const Partition& part, size_t k, uint64_t s0, uint64_t n, std::vector<uint8_t>& out) {
  // A sick disk is a replacement not rebuilt yet: its contents are no more use here than a
  // dead disk's.
  size_t g = GroupOf(part, k);
  if (StateOf(part.parity[g]) != DiskState::well) return EIO;
  out.assign(n * kBlock, 0);
  std::vector<uint8_t> run(n * kBlock);
  if (int e = RunIo(false, part.parity[g], part, s0, run.data(), n)) return e;
  xorInto(out.data(), run.data(), run.size());
  for (size_t m = 0; m < part.data.size(); ++m) {
    if (m == k || GroupOf(part, m) != g) continue;
    if (StateOf(part.data[m]) != DiskState::well) return EIO;  // two disks of a group lost
    if (int e = RunIo(false, part.data[m], part, s0, run.data(), n)) return e;
    xorInto(out.data(), run.data(), run.size());
  }
  return 0;
}

int VrxDevice::Move(const Partition& part, bool write, uint8_t* buf, uint64_t start, uint64_t count) {
  if (count == 0) return 0;
  uint64_t dd = part.data.size();
  uint64_t s0 = start / dd;
  uint64_t n = (start + count - 1) / dd - s0 + 1;
  bool parity = !part.parity.empty();
  // Without parity a dead disk's blocks cannot be stored anywhere: the write fails before any
  // disk changes.
  if (write && !parity)
    for (uint64_t k = 0; k < dd && k < count; ++k)
      if (StateOf(part.data[k]) == DiskState::dead) return EIO;
  auto blocksOf = [&](uint64_t k) { return k < count ? (count - k + dd - 1) / dd : 0; };
  auto lost = [&](uint64_t k) {
    DiskState s = StateOf(part.data[k]);
    return s == DiskState::dead || (s == DiskState::sick && parity && !write);
  };
  // A write leaves a dead disk alone; the blocks outside the write of a dead or sick disk
  // (whose own contents are not rebuilt yet) are taken from the other disks and parity before
  // those change, so the new parity still covers them.
  std::map<uint64_t, std::vector<uint8_t>> before;
  if (write && parity)
    for (uint64_t k = 0; k < dd; ++k)
      if (StateOf(part.data[k]) != DiskState::well)
        if (int e = Reconstruct(part, k, s0, n, before[k])) return e;

  // Disk k holds the run's blocks start + k, start + k + dd, ...: consecutive blocks on that
  // disk, moved with one transfer through a staging buffer.
  std::vector<uint8_t> stage;
  for (uint64_t k = 0; k < dd && k < count; ++k) {
    if (lost(k)) continue;
    uint64_t nk = blocksOf(k);
    stage.resize(nk * kBlock);
    if (write)
      for (uint64_t j = 0; j < nk; ++j) std::memcpy(&stage[j * kBlock], buf + (k + j * dd) * kBlock, kBlock);
    if (int e = RunIo(write, part.data[k], part, s0, stage.data(), nk)) return e;
    if (!write)
      for (uint64_t j = 0; j < nk; ++j) std::memcpy(buf + (k + j * dd) * kBlock, &stage[j * kBlock], kBlock);
  }
  if (!parity) {
    for (uint64_t k = 0; k < dd && k < count; ++k)
      if (!write && lost(k)) return EIO;  // a dead disk and nothing to rebuild it from
    return 0;
  }

  if (!write) {
    // A sick or dead data disk's blocks come from the others and parity; a sick disk gets
    // them written back, so that reading a partition through heals it.
    for (uint64_t k = 0; k < dd && k < count; ++k) {
      if (!lost(k)) continue;
      std::vector<uint8_t> rebuilt;
      if (int e = Reconstruct(part, k, s0, n, rebuilt)) return e;
      if (StateOf(part.data[k]) == DiskState::sick)
        if (int e = RunIo(true, part.data[k], part, s0, rebuilt.data(), n)) return e;
      for (uint64_t j = 0; j < blocksOf(k); ++j)
        std::memcpy(buf + (k + j * dd) * kBlock, &rebuilt[j * kBlock], kBlock);
    }
  }
  // Parity: after a write for every group, after a read for a sick parity disk.
  std::vector<uint8_t> acc, run(n * kBlock);
  for (size_t g = 0; g < part.parity.size(); ++g) {
    DiskState ps = StateOf(part.parity[g]);
    if (ps == DiskState::dead || (!write && ps != DiskState::sick)) continue;
    acc.assign(n * kBlock, 0);
    bool whole = true;
    for (uint64_t m = 0; m < dd; ++m) {
      if (GroupOf(part, m) != g) continue;
      if (StateOf(part.data[m]) != DiskState::well) {
        auto it = before.find(m);
        if (it == before.end()) { whole = false; break; }
        for (uint64_t j = 0; j < blocksOf(m); ++j)
          std::memcpy(&it->second[j * kBlock], buf + (m + j * dd) * kBlock, kBlock);
        xorInto(acc.data(), it->second.data(), acc.size());
        continue;
      }
      if (int e = RunIo(false, part.data[m], part, s0, run.data(), n)) return e;
      xorInto(acc.data(), run.data(), acc.size());
    }
    if (!whole) continue;
    if (int e = RunIo(true, part.parity[g], part, s0, acc.data(), n)) return e;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// The device calls: each open device is a descriptor of an anonymous memory file, whose
// pages are the device's transfer memory. The table recognises a descriptor by its file, so
// a closed descriptor whose number comes back names no device.

namespace {

struct OpenDevice {
  dev_t dev;
  ino_t ino;
  std::unique_ptr<VrxDevice> device;
};

std::mutex& devicesLock() {
  static std::mutex lock;
  return lock;
}

std::map<int, OpenDevice>& openDevices() {
  static std::map<int, OpenDevice> devices;
  return devices;
}

// The open device of fd, with the table locked; null with errno set when fd is none.
VrxDevice* findDevice(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    errno = EBADF;
    return nullptr;
  }
  auto& devices = openDevices();
  auto it = devices.find(fd);
  if (it == devices.end()) {
    errno = ENOTTY;
    return nullptr;
  }
  if (it->second.dev != st.st_dev || it->second.ino != st.st_ino) {
    devices.erase(it);
    errno = ENOTTY;
    return nullptr;
  }
  return it->second.device.get();
}

// Lets go of the devices whose descriptors were closed: their numbers name other files now,
// or none. Without it a device whose number the next files took kept its disk files open.
void forgetClosedDevices() {
  auto& devices = openDevices();
  for (auto it = devices.begin(); it != devices.end();) {
    struct stat st;
    if (fstat(it->first, &st) != 0 || st.st_dev != it->second.dev || st.st_ino != it->second.ino)
      it = devices.erase(it);
    else
      ++it;
  }
}

}  // namespace

extern "C" int vrx_device_open(const char* path, int flags) {
  if ((flags & O_ACCMODE) != O_RDWR && (flags & O_ACCMODE) != O_RDONLY && (flags & O_ACCMODE) != O_WRONLY) {
    errno = EINVAL;
    return -1;
  }
  {
    // First, so that the new device's files take the numbers the closed ones free.
    std::lock_guard<std::mutex> hold(devicesLock());
    forgetClosedDevices();
  }
  std::unique_ptr<VrxDevice> device = VrxDevice::Open(path);
  if (!device) return -1;
  int fd = memfd_create("vrx", MFD_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  std::lock_guard<std::mutex> hold(devicesLock());
  openDevices()[fd] = {st.st_dev, st.st_ino, std::move(device)};
  return fd;
}

extern "C" int vrx_device_ioctl(int fd, unsigned long request, void* arg) {
  std::lock_guard<std::mutex> hold(devicesLock());
  VrxDevice* device = findDevice(fd);
  return device ? device->Ioctl(request, arg) : -1;
}

extern "C" void* vrx_device_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  {
    std::lock_guard<std::mutex> hold(devicesLock());
    if (!findDevice(fd)) return MAP_FAILED;
  }
  if (length == 0 || offset < 0 || length > size_t(INT64_MAX) - size_t(offset)) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) return MAP_FAILED;
  off_t end = off_t(size_t(offset) + length);
  if (st.st_size < end && ftruncate(fd, end) != 0) return MAP_FAILED;
  return mmap(addr, length, prot, flags, fd, offset);
}
