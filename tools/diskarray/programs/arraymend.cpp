// arraymend -d device -h bad_adapter,bad_target[,lun] -n new_adapter,new_target[,lun] [-l log]:
// puts the new disk in the failed disk's place in the array's configuration and rebuilds it.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "tools/diskarray/vrx_heal.h"
#include "tools/diskarray/vrx_lib.h"
#include "tools/diskarray/sperror.h"

namespace {

constexpr const char* kIdent = "zelko arraymend";
char error_msg[200];

// Ends with a status once the configuration is released and the descriptor closed.
int release(vrx_config** dc, int fd, int status) {
  vrx_array_free(dc);
  close(fd);
  return status;
}

int notFound(const vrx_disk& d, vrx_config** dc, int fd) {
  std::fprintf(stderr, "This disk is not found in the config, adapter = %d, target = %d, lun = %d\n", d.adapter,
               d.target, d.lun);
  return release(dc, fd, 1);
}

// An entry whose adapter, target and lun are all 0 is empty: it names no disk.
bool empty(const vrx_disk& d) { return d.adapter == 0 && d.target == 0 && d.lun == 0; }

int findDisk(const vrx_config& dc, const vrx_disk& d) { return empty(d) ? -1 : VrxFindDisk(dc, d); }

// Whether the partition's data or parity list names disk `index`.
bool holds(const vrx_part& p, int index) {
  for (int32_t k = 0; p.datadisks && k < p.ndisks; ++k)
    if (p.datadisks[k] == index) return true;
  for (int32_t k = 0; p.paritydisks && k < p.ngroups; ++k)
    if (p.paritydisks[k] == index) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* device = nullptr;
  vrx_disk heal{}, fresh{};
  bool log = false;
  int counted = 0;
  // Each of -d, -h and -n once: a repeated one standing in for a missing one would swap
  // disk 0,0,0 into the array.
  int devices = 0, heals = 0, freshes = 0;
  for (int c; (c = getopt(argc, argv, "h:n:l:d:")) != -1;) {
    switch (c) {
      case 'd':
        device = optarg;
        ++counted, ++devices;
        break;
      case 'h':
        if (VrxParseDisk(optarg, &heal)) ++counted, ++heals;
        break;
      case 'n':
        if (VrxParseDisk(optarg, &fresh)) ++counted, ++freshes;
        break;
      case 'l':
        log = true;
        break;
      default:
        break;
    }
  }
  if (counted < 3 || !device || devices != 1 || heals != 1 || freshes != 1) {
    std::fprintf(stderr, "%s -d device -h bad_adapter,bad_target -n new_adapter,new_target[,lun]\n ", argv[0]);
    return 1;
  }
  if (vrx_lib_attach_raid(device, nullptr) != 0) return 1;
  std::fprintf(stderr, "stripes per raid = %d\n", vrx_lib_get_stripes_per_raid());
  std::fprintf(stderr, "groups per raid = %d\n", vrx_lib_get_groups_per_raid());
  // The data-disk count is the driver's: a buffer size beyond int is refused, not wrapped.
  int dataDisks = vrx_lib_get_disks_per_raid();
  int64_t bufferBytes = int64_t(dataDisks) * VRX_HEAL_STEP * 512;
  if (dataDisks <= 0 || bufferBytes > INT_MAX) {
    std::fprintf(stderr, "The partition of %s has %d data disks: too many for a transfer buffer\n", device, dataDisks);
    return 1;
  }
  vrx_lib_set_bytes_per_buffer(int(bufferBytes));
  vrx_lib_set_buffers(VRX_HEAL_BUFFERS);
  if (vrx_lib_create_buffer() != 0) return 1;
  if (log) {
    vrx_log_open_file();
    vrx_log_create_buffer();
  }

  int fd = vrx_device_open(device, O_RDWR);
  if (fd < 0) {
    std::fprintf(stderr, "Unable to open device.\n");
    return 5;
  }
  vrx_config* dc = vrx_config_alloc(fd);
  if (!dc) {
    sperror("arraymend", 309, "vrx_config_alloc");
    close(fd);
    return 255;
  }
  dc->errortext = error_msg;
  dc->errorlimit = sizeof error_msg;
  int new_index = findDisk(*dc, fresh);
  if (new_index < 0) return notFound(fresh, &dc, fd);
  int heal_index = findDisk(*dc, heal);
  if (heal_index < 0) return notFound(heal, &dc, fd);
  // Only the partition read is rebuilt: a failed disk outside it would be marked well unwritten.
  const vrx_part* own = nullptr;
  for (int32_t k = 0; k < dc->npartitions; ++k)
    if (dc->partitions[k].id == vrx_lib_get_partition_id()) own = &dc->partitions[k];
  if (!own || !holds(*own, heal_index)) {
    std::fprintf(stderr, "This disk is not in the partition of %s, adapter = %d, target = %d, lun = %d\n", device,
                 heal.adapter, heal.target, heal.lun);
    return release(&dc, fd, 1);
  }
  // Without parity the driver has nothing to rebuild a disk's blocks from: the reads would
  // take the blank disk for data and it would be marked well.
  if (own->ngroups <= 0) {
    std::fprintf(stderr, "The partition of %s has no parity disk to rebuild adapter = %d, target = %d, lun = %d from\n",
                 device, heal.adapter, heal.target, heal.lun);
    return release(&dc, fd, 1);
  }
  // A new disk with a place of its own would be overwritten by the rebuild; only the failed
  // disk itself may be rebuilt in its place.
  if (new_index != heal_index) {
    for (int32_t k = 0; k < dc->npartitions; ++k) {
      if (!holds(dc->partitions[k], new_index)) continue;
      std::fprintf(stderr, "The new disk adapter = %d, target = %d, lun = %d is in use by partition %d\n",
                   fresh.adapter, fresh.target, fresh.lun, dc->partitions[k].id);
      return release(&dc, fd, 1);
    }
  }
  // The other partitions on the failed disk: this run rebuilds none of their blocks.
  std::string others;
  int nothers = 0;
  for (int32_t k = 0; k < dc->npartitions; ++k) {
    if (&dc->partitions[k] == own || !holds(dc->partitions[k], heal_index)) continue;
    others += " " + std::to_string(dc->partitions[k].id);
    ++nothers;
  }
  bool inPlace = new_index == heal_index;
  print_disk_config(dc);
  // The new disk takes the failed disk's index, and with it its place in every partition.
  dc->disks[new_index] = heal;
  dc->disks[heal_index] = fresh;
  if (vrx_device_ioctl(fd, VRX_SET_CONFIG, dc) != 0) {
    std::perror("[heal] error in VRX_SET_CONFIG");
    // The driver's text fills the buffer unterminated when it is that long.
    std::fprintf(stderr, "error string: %.*s\n", int(sizeof error_msg), error_msg);
    return release(&dc, fd, 255);
  }
  release(&dc, fd, 0);

  // A fresh mapping after the configuration change.
  vrx_lib_free_buffer();
  if (vrx_lib_create_buffer() != 0) return 1;
  if (log) vrx_log_experiment_begin();
  // A disk that other partitions hold stays sick, so that the driver goes on rebuilding their
  // blocks of it until they too have been read.
  bool rebuilt = VrxHeal(device, &fresh, nothers == 0) == 0;
  bool healed = rebuilt && nothers == 0;
  if (healed) std::fprintf(stderr, "Disk heal successful\n");
  if (rebuilt && !healed) {
    // After a swap none of the others has been read; an in-place run cannot tell which have.
    bool one = nothers == 1;
    const char* unread = inPlace ? "" : one ? " and is still to be read" : " and are still to be read";
    std::fprintf(stderr,
                 "The new disk adapter = %d, target = %d, lun = %d is left SICK: partition%s%s also hold%s it%s\n",
                 fresh.adapter, fresh.target, fresh.lun, one ? "" : "s", others.c_str(), one ? "s" : "", unread);
    std::fprintf(stderr,
                 "Read each with arraymend -d <its device> -h %d,%d,%d -n %d,%d,%d, then mark it WELL with diskstate\n",
                 fresh.adapter, fresh.target, fresh.lun, fresh.adapter, fresh.target, fresh.lun);
  }
  if (log) {
    vrx_log_experiment_end();
    vrx_log_sync_always();
    vrx_log_free_buffer();
    vrx_log_close_file();
  }
  bool freed = vrx_lib_free_buffer() == 0;
  bool detached = vrx_lib_detach_raid() == 0;
  if (!freed || !detached || !healed) return 1;
  std::fprintf(stderr, "%s %s %s %s\n", kIdent, "main()", argv[0], "FINISH");
  return 0;
}
