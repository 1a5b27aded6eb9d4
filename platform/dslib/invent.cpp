/*
 * Lists SCSI devices and finds the path to open for one of them, from either the kernel's
 * directory of disks or a list in the environment. Both public functions look at ZELKO_INVENT_SCSI
 * on each call and must agree on the source, so that an item from the walk leads to a path of the
 * same kind. The variable's presence decides, not its content: set but empty, it gives an
 * inventory with no items. Nothing is cached between calls.
 */
#include "platform/dslib/invent.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kSysDisks = "/sys/class/scsi_disk";

// The kernel's SCSI disk directory, or the one that stands in for it.
const char* sysDisks() {
  const char* root = std::getenv("ZELKO_INVENT_SYSFS");
  return root && *root ? root : kSysDisks;
}

struct Address {
  int host, channel, target, lun;
  auto operator<=>(const Address&) const = default;
};

// "H:C:T:L" as the kernel names a SCSI device.
bool parseAddress(const char* name, Address* a) {
  char end = 0;
  // The extra %c catches trailing characters: "0:0:1:0" converts 4 items and passes, "0:0:1:0x"
  // converts 5 and is refused, as are "." and "..", which convert none.
  return std::sscanf(name, "%d:%d:%d:%d%c", &a->host, &a->channel, &a->target, &a->lun, &end) == 4 && a->host >= 0 &&
         a->target >= 0 && a->lun >= 0;
}

std::vector<Address> kernelDisks() {
  std::vector<Address> disks;
  DIR* dir = opendir(sysDisks());
  if (!dir) return disks;
  while (dirent* e = readdir(dir)) {
    Address a;
    if (parseAddress(e->d_name, &a)) disks.push_back(a);
  }
  closedir(dir);
  // readdir promises no order; sorting by number gives a steady walk, with host 2 before host 10.
  std::sort(disks.begin(), disks.end());
  return disks;
}

std::string simulatedPath(int adapter, int target, int lun) {
  char path[64];
  std::snprintf(path, sizeof path, "/dev/scsi/sc%dd%dl%d", adapter, target, lun);
  return path;
}

}  // namespace

int scaninvent(int (*fun)(inventory_t*, void*), void* arg) {
  std::vector<inventory_t> items;
  if (const char* env = std::getenv("ZELKO_INVENT_SCSI")) {
    std::string list = env;
    for (size_t start = 0; start < list.size();) {
      size_t end = std::min(list.find(';', start), list.size());
      std::string entry = list.substr(start, end - start);
      start = end + 1;
      int adapter = -1, target = -1, used = 0;
      // %n is not counted in the result, hence 2. For "1:4:tape" used is 3, where the suffix
      // begins; an entry with any other suffix is skipped and the walk goes on.
      if (std::sscanf(entry.c_str(), "%d:%d%n", &adapter, &target, &used) != 2 || adapter < 0 || target < 0) continue;
      bool tape = entry.compare(size_t(used), std::string::npos, ":tape") == 0;
      if (!tape && size_t(used) != entry.size()) continue;
      items.push_back({tape ? INV_TAPE : INV_DISK, tape ? INV_SCSIQIC : INV_SCSIDRIVE, adapter, target, 0, 0});
    }
  } else {
    DIR* dir = opendir(sysDisks());
    if (!dir) return 0;  // a host without SCSI disks
    closedir(dir);
    for (const Address& a : kernelDisks())
      if (a.lun == 0) items.push_back({INV_DISK, INV_SCSIDRIVE, a.host, a.target, 0, a.channel});
  }
  // The item passed to fun lives in this vector, so its pointer is good only until scaninvent
  // returns.
  for (inventory_t& item : items)
    if (int r = fun(&item, arg)) return r;
  return 0;
}

std::string ScsiDevicePath(int adapter, int target, int lun, int channel) {
  if (!std::getenv("ZELKO_INVENT_SCSI")) {
    // Disks at one host and target on two channels are two disks: the channel picks the one.
    for (const Address& a : kernelDisks()) {
      if (a.host != adapter || a.channel != channel || a.target != target || a.lun != lun) continue;
      std::string dirName = std::string(sysDisks()) + "/" + std::to_string(a.host) + ":" + std::to_string(a.channel) +
                            ":" + std::to_string(a.target) + ":" + std::to_string(a.lun) + "/device/scsi_generic";
      DIR* dir = opendir(dirName.c_str());
      if (!dir) continue;
      std::string path;
      while (dirent* e = readdir(dir))
        if (std::strncmp(e->d_name, "sg", 2) == 0) path = std::string("/dev/") + e->d_name;
      closedir(dir);
      if (!path.empty()) return path;
    }
  }
  return simulatedPath(adapter, target, lun);
}
