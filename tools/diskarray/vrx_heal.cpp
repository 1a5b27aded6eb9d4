#include "tools/diskarray/vrx_heal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tools/diskarray/vrx_lib.h"

namespace {

// Queues one read; a failed one is reported with its group, stripe and interval.
bool queueRead(int serial, int stripe, int interval, int chunks) {
  if (vrx_lib_read(serial, 0, stripe, interval, chunks) == 0) return true;
  std::fprintf(stderr, "ERROR: error returned by vrx_lib_read call for\ngroup = %d\nstripe = %d\ninterval = %d\n", 0,
               stripe, interval);
  return false;
}

// Waits for the read of `serial`: the library waits for the previous user of the buffer that
// serial + buffers would take, which is that read.
bool waitRead(int serial) {
  if (vrx_lib_wait_for_buffer(serial + VRX_HEAL_BUFFERS) != 0) return false;
  vrx_log_sync_conditional();
  return true;
}

}  // namespace

int VrxHealTailChunks(uint32_t blocks, int stripes, int dataDisks, int groups) {
  int64_t tail = int64_t(blocks) - int64_t(stripes) * dataDisks;
  if (dataDisks <= 0 || tail <= 0 || tail >= dataDisks) return 0;
  int chunks = 0;
  for (int c = 1; c < groups && int64_t(c) * dataDisks / groups <= tail; ++c) chunks = c;
  return int64_t(chunks) * dataDisks / groups > 0 ? chunks : 0;
}

int VrxHealReads(int stripes, int groups, int inFlight, int tailChunks) {
  inFlight = std::clamp(inFlight, 1, VRX_HEAL_BUFFERS);
  int serial = 0, waited = 0, stripe = 0;
  auto issue = [&](int interval, int chunks) {
    if (!queueRead(serial, stripe, interval, chunks)) return false;
    ++serial;
    stripe += interval;
    for (; waited <= serial - inFlight; ++waited)
      if (!waitRead(waited)) return false;
    return true;
  };
  while (stripe < stripes - VRX_HEAL_STEP)
    if (!issue(VRX_HEAL_STEP, groups)) return -1;
  if (stripe != stripes) {
    std::fprintf(stderr, "\nremaining stripes = %d\n", stripes - stripe);
    if (!issue(stripes - stripe, groups)) return -1;
  }
  if (tailChunks > 0 && !issue(1, tailChunks)) return -1;
  for (; waited < serial; ++waited)
    if (!waitRead(waited)) return -1;
  return 0;
}

extern "C" int vrx_heal(const char* device_char_p, vrx_disk* new_disk) {
  return VrxHeal(device_char_p, new_disk, true);
}

int VrxHeal(const char* device_char_p, vrx_disk* new_disk, bool markWell) {
  int stripes = vrx_lib_get_stripes_per_raid();
  int groups = vrx_lib_get_groups_per_raid();
  std::fprintf(stderr, "stripes per raid = %d\n", stripes);
  std::fprintf(stderr, "groups per raid = %d\n", groups);
  // The stripe count leaves out the blocks past the whole stripes: they are read as well. The
  // capacity is a block count to 2^32 - 1, which the driver's int holds past 2^31 as negative.
  int tailChunks = VrxHealTailChunks(uint32_t(vrx_lib_get_blocks_per_raid()), stripes,
                                     vrx_lib_get_disks_per_raid(), groups);
  bool sick = vrx_mark_disk(device_char_p, MARK_DISK_SICK, new_disk) == 0;
  std::fprintf(stderr, sick ? "Mark Disk SICK successful\n" : "ERROR: Mark Disk SICK was unsuccessful!\n");
  if (VrxHealReads(stripes, groups, 1, tailChunks) != 0) std::exit(1);
  // The driver writes rebuilt blocks only to a sick disk: one that was never marked sick holds
  // none of them, and marking it well would make the driver read its blank blocks as data.
  if (!sick) {
    std::fprintf(stderr, "ERROR: Mark Disk was unsuccessful!\n");
    return -1;
  }
  if (!markWell) return 0;
  bool well = vrx_mark_disk(device_char_p, MARK_DISK_WELL, new_disk) == 0;
  std::fprintf(stderr, well ? "Mark Disk successful\n" : "ERROR: Mark Disk was unsuccessful!\n");
  return well ? 0 : -1;
}
