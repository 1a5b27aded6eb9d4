// An array partition filled through the user-space array driver, for the disk-array tests and
// benchmarks: writing through the driver keeps the partition's parity.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zevezazave/vrxDriver.h"

// Writes stripes 0 .. stripes - 1 of `device` in runs of `step` stripes, each run's bytes a
// pattern of their own. True when every write succeeded.
inline bool VrxWritePattern(const char* device, int stripes, int dataDisks, int step = 100) {
  int fd = vrx_device_open(device, O_RDWR);
  if (fd < 0) return false;
  std::vector<unsigned char> run(size_t(step) * size_t(dataDisks) * 512);
  bool ok = true;
  for (int s = 0; ok && s < stripes; s += step) {
    for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<unsigned char>(i * 13 + size_t(s) * 3 + i / 512);
    vrx_op op{};
    op.opcode = vrx_write_op;
    op.interval = std::min(step, stripes - s);
    op.blockoffset = uint32_t(s);
    op.chunks = 1;
    op.buf = run.data();
    ok = vrx_device_ioctl(fd, VRX_SYNC_OP, &op) == 0;
  }
  close(fd);
  return ok;
}
