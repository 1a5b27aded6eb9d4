// The disk array's configuration as the array driver reads it: the input is array.cfg. A
// client then asks the driver what a client asks: the counts, the tables made for them, the
// lists made for the counts in those, the partition device's record and capacity, and one
// read and one verify of its first stripe. Whatever the statements, the driver never writes
// past the tables and lists it was handed; a disk it names is in the disk table; and the
// configuration it answers, set again, reads back the same.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz.h"
#include "zevezazave/vrxDriver.h"

namespace {

constexpr char Device[] = "/dev/vrx1";

struct Tables {
  vrx_config config{};
  std::vector<vrx_disk> disks;
  std::vector<vrx_part> partitions;
  std::vector<std::vector<int32_t>> lists;
  char text[64] = {};
};

// The configuration in three requests, as the array tools ask for it; false when the driver
// refuses one.
bool configuration(int fd, Tables& t) {
  t.config.errortext = t.text;
  t.config.errorlimit = int32_t(sizeof t.text);
  if (vrx_device_ioctl(fd, VRX_GET_CONFIG, &t.config) != 0) return false;
  if (t.config.ndisks < 0 || t.config.npartitions < 0) FuzzFail("negative counts");
  t.disks.assign(size_t(t.config.ndisks), vrx_disk{});
  t.partitions.assign(size_t(t.config.npartitions), vrx_part{});
  t.config.disks = t.disks.empty() ? nullptr : t.disks.data();
  t.config.partitions = t.partitions.empty() ? nullptr : t.partitions.data();
  if (!t.config.disks && !t.config.partitions) return true;
  if (vrx_device_ioctl(fd, VRX_GET_CONFIG, &t.config) != 0) return false;
  for (vrx_part& p : t.partitions) {
    if (p.ndisks < 0 || p.ngroups < 0) FuzzFail("negative list counts");
    t.lists.emplace_back(size_t(p.ndisks));
    p.datadisks = t.lists.back().empty() ? nullptr : t.lists.back().data();
    t.lists.emplace_back(size_t(p.ngroups));
    p.paritydisks = t.lists.back().empty() ? nullptr : t.lists.back().data();
  }
  if (vrx_device_ioctl(fd, VRX_GET_CONFIG, &t.config) != 0) return false;
  for (const vrx_part& p : t.partitions) {
    for (int32_t k = 0; k < p.ndisks; ++k)
      if (p.datadisks[k] < 0 || p.datadisks[k] >= t.config.ndisks) FuzzFail("a data disk outside the table");
    for (int32_t k = 0; k < p.ngroups; ++k)
      if (p.paritydisks[k] < 0 || p.paritydisks[k] >= t.config.ndisks) FuzzFail("a parity disk outside the table");
  }
  return true;
}

bool same(const Tables& a, const Tables& b) {
  if (a.config.ndisks != b.config.ndisks || a.partitions.size() != b.partitions.size() || a.lists != b.lists)
    return false;
  for (size_t i = 0; i < a.disks.size(); ++i)
    if (a.disks[i].adapter != b.disks[i].adapter || a.disks[i].target != b.disks[i].target ||
        a.disks[i].lun != b.disks[i].lun)
      return false;
  for (size_t i = 0; i < a.partitions.size(); ++i) {
    const vrx_part &p = a.partitions[i], &q = b.partitions[i];
    if (p.id != q.id || p.bandwidth != q.bandwidth || p.offset != q.offset || p.length != q.length) return false;
  }
  return true;
}

void stripe(int fd) {
  vrx_partition part{};
  if (vrx_device_ioctl(fd, VRX_GET_PARTITION, &part) != 0) return;
  int32_t capacity = 0;
  vrx_device_ioctl(fd, VRX_CAPACITY, &capacity);
  if (part.ndisks <= 0) return;
  const int32_t groups = part.ngroups > 0 ? part.ngroups : 1;
  std::vector<uint8_t> buffer(size_t(part.ndisks) * 512);  // exactly the stripe's blocks
  for (vrx_opcode_t op : {vrx_read_op, vrx_verify_op}) {
    vrx_op request{};
    request.opcode = op;
    request.interval = groups;  // one block on every data disk
    request.chunks = 1;
    request.buf = buffer.data();
    vrx_device_ioctl(fd, VRX_SYNC_OP, &request);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // The array's folder is this process's scratch folder, its disk files beside the input.
  const std::string cfg = FuzzFile(data, size, "array.cfg");
  static const bool once = [&] {
    SetVrxArrayDirectory(std::filesystem::path(cfg).parent_path());
    return true;
  }();
  (void)once;
  const int fd = vrx_device_open(Device, O_RDWR);
  if (fd < 0) return 0;
  Tables first;
  if (configuration(fd, first)) {
    stripe(fd);
    if (first.config.disks || first.config.partitions) {
      first.config.errortext = first.text;
      first.config.errorlimit = int32_t(sizeof first.text);
      if (vrx_device_ioctl(fd, VRX_SET_CONFIG, &first.config) == 0) {
        close(fd);
        const int again = vrx_device_open(Device, O_RDWR);
        if (again < 0) FuzzFail("the configuration the driver wrote does not open");
        Tables second;
        if (!configuration(again, second)) FuzzFail("the configuration the driver wrote is refused");
        if (!same(first, second)) FuzzFail("the configuration set again reads back otherwise");
        close(again);
        return 0;
      }
    }
  }
  close(fd);
  return 0;
}
