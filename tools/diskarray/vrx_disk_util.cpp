/*
 * Loads a device's array configuration by repeating one ioctl with more of the tables in place
 * each time, and marks a single disk that this configuration lists. vrx_config_alloc builds the
 * record and vrx_array_free releases it, also when a build stops halfway. vrx_mark_disk opens the
 * device itself, loads the configuration, looks the disk up with VrxFindDisk and sends the mark
 * only after a match. VrxParseDisk turns text into the disk record that such a call takes.
 */
#include "tools/diskarray/vrx_disk_util.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "tools/diskarray/sperror.h"

namespace {

// Counts beyond these are no configuration a driver holds: they are refused before any table
// of that size is made.
constexpr int32_t kMaxDisks = 65536;
constexpr int32_t kMaxPartitions = 65536;

// Zero passes, since an empty table is valid. A negative count must be refused here, because
// zeroed would answer null for it just as for an empty table.
bool countOk(int32_t n, int32_t limit) { return n >= 0 && n <= limit; }

// Null means an empty table or a failed calloc, so callers test the count too before they treat it
// as a failure.
template <class T>
T* zeroed(int32_t n) {
  return n > 0 ? static_cast<T*>(std::calloc(size_t(n), sizeof(T))) : nullptr;
}

}  // namespace

extern "C" vrx_config* vrx_config_alloc(int fd) {
  auto* dc = static_cast<vrx_config*>(std::calloc(1, sizeof(vrx_config)));
  if (!dc) return nullptr;
  auto fail = [&] {
    vrx_array_free(&dc);
    return nullptr;
  };
  // The probe: with no tables the driver fills in only the counts.
  errno = 0;
  int r = vrx_device_ioctl(fd, VRX_GET_CONFIG, dc);
  // With null tables EFAULT is an accepted answer, returned directly or as -1 with errno; the
  // counts are used all the same.
  if (r != 0 && r != EFAULT && !(r == -1 && errno == EFAULT)) {
    std::perror("[vrx_array_alloc] error in VRX_GET_CONFIG probe");
    return fail();
  }
  if (!countOk(dc->ndisks, kMaxDisks) || !countOk(dc->npartitions, kMaxPartitions)) {
    std::fprintf(stderr, "[vrx_array_alloc] the driver reports %d disks and %d partitions\n", dc->ndisks,
                 dc->npartitions);
    return fail();
  }
  // Kept apart because the next ioctl gets the same record and may overwrite its counts.
  int32_t ndisks = dc->ndisks, npartitions = dc->npartitions;
  dc->disks = zeroed<vrx_disk>(ndisks);
  dc->partitions = zeroed<vrx_part>(npartitions);
  if ((ndisks > 0 && !dc->disks) || (npartitions > 0 && !dc->partitions)) return fail();
  if (vrx_device_ioctl(fd, VRX_GET_CONFIG, dc) == -1) {
    std::perror("[vrx_array_alloc] error in VRX_GET_CONFIG");
    return fail();
  }
  // The tables were made for the probe's counts: a driver that answers other counts, or lists
  // beyond what a disk table can name, is not read on.
  if (dc->ndisks != ndisks || dc->npartitions != npartitions) {
    std::fprintf(stderr, "[vrx_array_alloc] the configuration changed while it was read\n");
    // vrx_array_free walks npartitions entries, so the probe's counts go back first. With 2
    // partitions allocated and 5 answered, it would otherwise read entries 2 to 4 past the table.
    dc->ndisks = ndisks;
    dc->npartitions = npartitions;
    return fail();
  }
  for (int32_t i = 0; i < npartitions; ++i) {
    vrx_part& p = dc->partitions[i];
    if (!countOk(p.ndisks, kMaxDisks) || !countOk(p.ngroups, kMaxDisks)) {
      std::fprintf(stderr, "[vrx_array_alloc] partition %d: %d data disks and %d parity groups\n", p.id, p.ndisks,
                   p.ngroups);
      // Zero counts make vrx_array_free pass over this partition's lists, which have not been
      // allocated.
      p.ndisks = p.ngroups = 0;
      return fail();
    }
    p.datadisks = zeroed<int32_t>(p.ndisks);
    p.paritydisks = zeroed<int32_t>(p.ngroups);
    if ((p.ndisks > 0 && !p.datadisks) || (p.ngroups > 0 && !p.paritydisks)) return fail();
  }
  // The last pass runs with the lists in place, and here any nonzero result discards the whole
  // configuration.
  if (vrx_device_ioctl(fd, VRX_GET_CONFIG, dc) != 0) {
    sperror("vrx_disk_util", 121, "ioctl(...VRX_GET_CONFIG...)");
    return fail();
  }
  return dc;
}

// Accepts a null argument or an already cleared pointer. The lists go before the partition table,
// which holds the only pointers to them.
extern "C" void vrx_array_free(vrx_config** dc_p) {
  if (!dc_p || !*dc_p) return;
  vrx_config* dc = *dc_p;
  for (int32_t i = 0; dc->partitions && i < dc->npartitions; ++i) {
    vrx_part& p = dc->partitions[i];
    if (p.ndisks > 0 && p.datadisks) std::free(p.datadisks);
    if (p.ngroups > 0 && p.paritydisks) std::free(p.paritydisks);
  }
  std::free(dc->partitions);
  std::free(dc->disks);
  std::free(dc);
  *dc_p = nullptr;
}

extern "C" void print_disk_config(vrx_config* dc_p) {
  std::fprintf(stderr, "struct vrx_disk { \n");
  std::fprintf(stderr, "\t ndisks = %d ,\n", dc_p->ndisks);
  for (int32_t i = 0; dc_p->disks && i < dc_p->ndisks; ++i)
    std::fprintf(stderr, "\t\t [%d] adapter:%d target:%d lun:%d ,\n", i, dc_p->disks[i].adapter,
                 dc_p->disks[i].target, dc_p->disks[i].lun);
  std::fprintf(stderr, "\t npartitions = %d ,\n", dc_p->npartitions);
  std::fprintf(stderr, "};\n\n");
}

int VrxFindDisk(const vrx_config& config, const vrx_disk& disk) {
  for (int32_t i = 0; config.disks && i < config.ndisks; ++i) {
    const vrx_disk& d = config.disks[i];
    if (d.adapter == disk.adapter && d.target == disk.target && d.lun == disk.lun) return i;
  }
  return -1;
}

extern "C" int vrx_mark_disk(const char* device_char_p, vrx_mark_disk_cmd command, vrx_disk* disk_p) {
  if (!device_char_p) {
    std::fprintf(stderr, "vrx_mark_disk: Bad device pointer\n");
    return -1;
  }
  int fd = vrx_device_open(device_char_p, O_RDWR);
  if (fd < 0) {
    std::fprintf(stderr, "Unable to open device.\n");
    return -1;
  }
  vrx_config* dc = vrx_config_alloc(fd);
  // Each exit after the open goes through here, so the descriptor is closed once. A null dc is
  // fine, as vrx_array_free ignores it.
  auto done = [&](int result) {
    vrx_array_free(&dc);
    close(fd);
    return result;
  };
  if (!dc) {
    sperror("vrx_mark_disk", 85, "vrx_config_alloc");
    return done(-1);
  }
  if (dc->ndisks <= 0) {
    print_disk_config(dc);
    std::fprintf(stderr, "This device %s has not been configured\n", device_char_p);
    return done(-1);
  }
  if (VrxFindDisk(*dc, *disk_p) < 0) {
    std::fprintf(stderr, "This disk is not found in the config, adapter = %d, target = %d, lun = %d\n",
                 disk_p->adapter, disk_p->target, disk_p->lun);
    return done(-1);
  }
  print_disk_config(dc);
  unsigned long request;
  const char* failure;
  switch (command) {
    case MARK_DISK_SICK:
      request = VRX_SICK_DISK;
      failure = "[mark disk] error in VRX_SICK_DISK";
      break;
    case MARK_DISK_WELL:
      request = VRX_WELL_DISK;
      failure = "[mark disk] error in VRX_WELL_DISK";
      break;
    case MARK_DISK_DEAD:
      request = VRX_DEAD_DISK;
      failure = "[mark disk] error in VRX_DEAD_DISK";
      break;
    // A C caller can pass a number outside the enum; request is then unset, so this must return
    // before the ioctl.
    default:
      std::fprintf(stderr, "Invalid command given to vrx_mark_disk, command = %d\n", int(command));
      return done(-1);
  }
  if (vrx_device_ioctl(fd, request, disk_p) != 0) {
    std::perror(failure);
    return done(-1);
  }
  return done(0);
}

namespace {

// The decimal number that fills [from, to) exactly: a value with anything else in it would
// name another disk.
bool decimal(const char* from, const char* to, int32_t* out) {
  if (from == to) return false;
  int64_t v = 0;
  for (const char* p = from; p < to; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    // Checking after each digit keeps v far inside int64_t however long the text is: 2147483647
    // passes, 2147483648 is refused at its tenth digit.
    if (v > INT32_MAX) return false;
  }
  *out = int32_t(v);
  return true;
}

}  // namespace

// "1,4,2" gives adapter 1, target 4, lun 2, and "1,4" leaves lun 0. "1,4," fails on LUN because an
// empty field is no number, and so does "1,4,2,7", whose last field holds a comma. *disk changes
// only on success.
bool VrxParseDisk(const char* value, vrx_disk* disk) {
  const char* comma = std::strchr(value, ',');
  if (!comma) {
    std::fprintf(stderr, "expected value for ADAPTER\n");
    return false;
  }
  if (comma[1] == '\0') {
    std::fprintf(stderr, "expected value for TARGET\n");
    return false;
  }
  const char* second = std::strchr(comma + 1, ',');
  const char* end = value + std::strlen(value);
  vrx_disk d{};
  if (!decimal(value, comma, &d.adapter)) {
    std::fprintf(stderr, "expected value for ADAPTER\n");
    return false;
  }
  if (!decimal(comma + 1, second ? second : end, &d.target)) {
    std::fprintf(stderr, "expected value for TARGET\n");
    return false;
  }
  if (second && !decimal(second + 1, end, &d.lun)) {
    std::fprintf(stderr, "expected value for LUN\n");
    return false;
  }
  *disk = d;
  return true;
}
