// The rebuild of a replaced disk: the disk marked sick, the whole partition (its partial last
// stripe included) read through the user library so that the driver writes the disk's blocks
// again, and the disk marked well.
#pragma once

#include <cstdint>

#include "tools/diskarray/vrx_disk_util.h"

// The transfer buffers the rebuild reads into.
constexpr int VRX_HEAL_BUFFERS = 8;
// Stripes in one read.
constexpr int VRX_HEAL_STEP = 100;

extern "C" {
// Needs the library attached with VRX_HEAL_BUFFERS mapped buffers. 0 when both marks succeeded,
// -1 when one failed; ends the process with status 1 when a read fails. A disk whose sick mark
// failed is not marked well: the reads wrote nothing to it.
int vrx_heal(const char* device_char_p, vrx_disk* new_disk);
}

// vrx_heal, with the well mark left out when markWell is false: the disk stays sick, so the
// driver goes on rebuilding its blocks in partitions not read yet. 0 when the marks made
// succeeded.
int VrxHeal(const char* device_char_p, vrx_disk* new_disk, bool markWell);

// A partition's length need not be whole stripes: a request of fewer chunks than groups
// reaches the first blocks of its last, partial stripe. The most chunks (below groups) of one
// stripe that fit in the blocks past the whole stripes, which is every block of that stripe a
// request can reach; 0 when there is no such block.
int VrxHealTailChunks(uint32_t blocks, int stripes, int dataDisks, int groups);

// Reads stripes 0 .. stripes - 1 of the attached partition in steps of VRX_HEAL_STEP stripes,
// then, with tailChunks > 0, that many chunks of stripe `stripes`, with up to inFlight reads
// (1 .. VRX_HEAL_BUFFERS) queued before the oldest is waited for. 0, or -1 after a message
// when a read or a wait failed.
int VrxHealReads(int stripes, int groups, int inFlight, int tailChunks = 0);
