/*
 * Drives one partition device per process through ioctls, with transfer buffers mapped from the
 * same descriptor. vrx_lib_attach_raid comes first and fills the geometry that the getters return;
 * the buffer sizes are set next, and vrx_lib_create_buffer then maps the memory. Queued and
 * batched transfers carry a serial number, which selects their buffer modulo the buffer count, and
 * a wait turns a serial back into the earlier operation that used that buffer. Synchronous
 * transfers use memory of the caller's instead. This state is in plain file variables without
 * locking, so calls from several threads must be serialised by the caller.
 */
#include "tools/diskarray/vrx_lib.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "tools/diskarray/sperror.h"

namespace {

constexpr const char* kSource = "vrx_lib";
constexpr size_t kPage = 4096;
constexpr int kCensusLength = 64;

// The library's state: one partition device per process.
int rd = -1;
// Null unless an attach has fully succeeded; it is page-aligned memory owned here and released by
// vrx_lib_detach_raid.
vrx_partition* part_p = nullptr;
unsigned char* buf_p = nullptr;
size_t buf_length = 0;
int buffers = 0;
int bytes_per_buffer = 0;
int blocks_per_raid = 0;
int disks_per_raid = 0;
int stripes_per_raid = 0;
int groups_per_raid = 0;
int disks_per_group = 0;
vrx_op_list* op_list_p = nullptr;
vrx_op* op_p = nullptr;
// Entries filled in the current batch; list_size is the number the array was made for, and list_i
// never passes it.
int list_i = 0;
int list_size = 0;
int this_band = 0;
int32_t census_serials[kCensusLength];

// A zeroed block of its own pages.
void* pageBlock(size_t bytes) {
  // aligned_alloc is given a multiple of the alignment: 5000 bytes become 8192, and 0 becomes one
  // page. The block is released with std::free.
  size_t rounded = (bytes + kPage - 1) / kPage * kPage;
  if (rounded == 0) rounded = kPage;
  void* p = std::aligned_alloc(kPage, rounded);
  if (p) std::memset(p, 0, rounded);
  return p;
}

// Fills the request that queue and sync share. The current this_band is copied in, so a band
// reserved later does not affect operations already sent.
vrx_op transfer(vrx_opcode_t opcode, int serial, int this_group, int this_strip, int interval, int chunks,
                void* buf) {
  vrx_op op{};
  op.opcode = opcode;
  op.interval = interval;
  op.blockoffset = uint32_t(this_strip);
  op.groupoffset = this_group;
  op.chunks = uint32_t(chunks);
  op.buf = buf;
  op.serial = serial;
  op.signum = 0;
  op.band = this_band;
  return op;
}

// Hands the operation over and returns without a wait of its own; the buffer for this serial must
// stay untouched until vrx_lib_wait_for_buffer has covered it. number and text go only to the
// error message.
int queue(vrx_opcode_t opcode, int serial, int this_group, int this_strip, int interval, int chunks, int number,
          const char* text) {
  vrx_op op = transfer(opcode, serial, this_group, this_strip, interval, chunks, vrx_lib_get_buffer_addr(serial));
  if (vrx_device_ioctl(rd, VRX_QUEUE_OP, &op) < 0) {
    sperror(kSource, number, text);
    return -1;
  }
  return 0;
}

// Unlike queue, it passes the caller's bp, so no mapped buffer is needed and serial selects no
// memory.
int sync(vrx_opcode_t opcode, int serial, int this_group, int this_strip, int interval, int chunks, void* bp,
         int number, const char* text) {
  vrx_op op = transfer(opcode, serial, this_group, this_strip, interval, chunks, bp);
  if (vrx_device_ioctl(rd, VRX_SYNC_OP, &op) < 0) {
    sperror(kSource, number, text);
    return -1;
  }
  return 0;
}

bool bandInRange(int bandwidth) { return bandwidth >= 1 && bandwidth <= VRX_TOTAL_BANDWIDTH; }

}  // namespace

extern "C" {

// Set both sizes before vrx_lib_create_buffer and keep them while the mapping lives: buffer
// addresses are computed from these values, not from the mapped length.
void vrx_lib_set_bytes_per_buffer(int bytes_per_buffer_arg) { bytes_per_buffer = bytes_per_buffer_arg; }
void vrx_lib_set_buffers(int buffers_arg) { buffers = buffers_arg; }
int vrx_lib_get_stripes_per_raid() { return stripes_per_raid; }
int vrx_lib_get_groups_per_raid() { return groups_per_raid; }
int vrx_lib_get_disks_per_raid() { return disks_per_raid; }
// The count is unsigned in meaning; VrxHeal converts it to uint32_t before calculating with it.
int vrx_lib_get_blocks_per_raid() { return blocks_per_raid; }
int vrx_lib_get_filedesc() { return rd; }
int vrx_lib_get_band() { return this_band; }
int vrx_lib_get_partition_id() { return part_p ? part_p->id : -1; }

// Returns -6, -7 or -8 for a failed open, partition read or capacity read. After -7 or -8 the
// descriptor stays open with no partition attached, until the next attach or detach closes it.
int vrx_lib_attach_raid(const char* devicename_p, const char* /*raid_config_filnam*/) {
  // One device per process: the one attached before is let go of, and no partition is
  // attached until this one's record has been read whole.
  vrx_lib_detach_raid();
  rd = vrx_device_open(devicename_p, O_RDWR);
  if (rd < 0) {
    std::fprintf(stderr, "Unable to open device.\n");
    return -6;
  }
  auto* part = static_cast<vrx_partition*>(pageBlock(sizeof(vrx_partition)));
  if (!part || vrx_device_ioctl(rd, VRX_GET_PARTITION, part) < 0) {
    sperror(kSource, 631, "ioctl(...VRX_GET_PARTITION...)");
    std::free(part);
    return -7;
  }
  vrx_print_partition(part);
  int32_t capacity = 0;
  if (vrx_device_ioctl(rd, VRX_CAPACITY, &capacity) < 0) {
    sperror(kSource, 640, "ioctl(...VRX_CAPACITY...)");
    std::free(part);
    return -8;
  }
  // Published only now, after both ioctls have succeeded, so a failed attach leaves part_p null
  // and the partition id at -1.
  part_p = part;
  blocks_per_raid = capacity;
  disks_per_raid = part_p->ndisks;
  stripes_per_raid = int(part_p->length);
  // Zero groups count as one, which also keeps the division below defined: 8 disks in 0 groups
  // give 8 per group, in 2 groups 4.
  if (part_p->ngroups == 0) part_p->ngroups = 1;
  groups_per_raid = part_p->ngroups;
  // A driver's negative group count would divide by it; the partition is then taken as one group.
  disks_per_group = groups_per_raid > 0 ? disks_per_raid / groups_per_raid : disks_per_raid;
  return 0;
}

// Can be called with nothing attached. The geometry figures keep their last values, and the buffer
// mapping is separate: vrx_lib_free_buffer releases it.
int vrx_lib_detach_raid() {
  if (rd >= 0) close(rd);
  rd = -1;
  std::free(part_p);
  part_p = nullptr;
  return 0;
}

void vrx_print_partition(const vrx_partition* part) {
  std::fprintf(stderr, "\tid:%d offset:%d length:%d ndisks:%d parity groups:%d bandwidth:%d\n", part->id,
               int(part->offset), int(part->length), part->ndisks, part->ngroups, part->bandwidth);
}

void vrx_print_configuration(const vrx_config* config) {
  std::fprintf(stderr, "\tndisks:%d npartitions:%d\n", config->ndisks, config->npartitions);
}

// Needs an attached device, since the mapping is made on rd. An earlier mapping must be freed
// first, because buf_p is overwritten on success and on failure alike.
int vrx_lib_create_buffer() {
  size_t length = bytes_per_buffer > 0 && buffers > 0 ? size_t(bytes_per_buffer) * size_t(buffers) : 0;
  void* p = length ? vrx_device_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, rd, 0) : MAP_FAILED;
  if (p == MAP_FAILED) {
    // mmap was not called for a size of zero, so errno is set by hand to give the message a cause.
    if (!length) errno = EINVAL;
    sperror(kSource, 715, "mmap()");
    buf_p = nullptr;
    buf_length = 0;
    return -1;
  }
  buf_p = static_cast<unsigned char*>(p);
  buf_length = length;
  return 0;
}

int vrx_lib_free_buffer() {
  if (!buf_p) {
    std::fprintf(stderr, "%s %s %s\n", kSource, "vrx_lib_free_buffer()", "arg is NULL pointer");
    return -1;
  }
  // On failure the pointer and length are kept, so the call can be repeated.
  if (munmap(buf_p, buf_length) != 0) {
    sperror(kSource, 754, "munmap()");
    return -2;
  }
  buf_p = nullptr;
  buf_length = 0;
  return 0;
}

unsigned char* vrx_lib_get_buffer_addr(int serial) {
  if (!buf_p || buffers <= 0) return nullptr;
  // With 8 buffers, serial 11 takes buffer 3. C++ remainders follow the dividend's sign, so serial
  // -1 gives -1 and is moved up to 7.
  int k = serial % buffers;
  if (k < 0) k += buffers;
  return buf_p + size_t(k) * size_t(bytes_per_buffer);
}

int vrx_lib_read(int serial, int this_group, int this_strip, int interval, int chunks) {
  return queue(vrx_read_op, serial, this_group, this_strip, interval, chunks, 246, "ioctl(...vrx_read_op...)");
}

int vrx_lib_write(int serial, int this_group, int this_strip, int interval, int chunks) {
  return queue(vrx_write_op, serial, this_group, this_strip, interval, chunks, 294, "ioctl(...vrx_write_op...)");
}

int vrx_lib_sync_read(int serial, int this_group, int this_strip, int interval, int chunks, void* bp) {
  return sync(vrx_read_op, serial, this_group, this_strip, interval, chunks, bp, 454,
              "ioctl(...vrx_(sync)read_op...)");
}

int vrx_lib_sync_write(int serial, int this_group, int this_strip, int interval, int chunks, void* bp) {
  return sync(vrx_write_op, serial, this_group, this_strip, interval, chunks, bp, 507,
              "ioctl(...vrx_(sync)write_op...)");
}

// Pass the serial about to be issued, not the one to wait for: with 8 buffers, serial 11 waits for
// operation 3, the previous user of the same buffer.
int vrx_lib_wait_for_buffer(int serial) {
  if (serial < buffers) return 0;  // that buffer has not been used yet
  vrx_op op{};
  op.serial = serial - buffers;
  if (vrx_device_ioctl(rd, VRX_WAIT, &op) < 0) {
    sperror(kSource, 196, "ioctl(...VRX_WAIT...)");
    return -2;
  }
  return 0;
}

int vrx_lib_poll_for_buffer(int serial) {
  if (serial < buffers) return 0;
  vrx_op op{};
  op.serial = serial - buffers;
  if (vrx_device_ioctl(rd, VRX_POLL, &op) < 0) {
    sperror(kSource, 154, "ioctl(...VRX_POLL...)");
    return -1;
  }
  return errno == EBUSY ? 0 : -1;
}

// Drops any earlier batch, sent or not. A result of -2 means a negative count or no memory for the
// array; op_p is then null and vrx_lib_batch_prep refuses entries.
int vrx_lib_batch_init(int requests) {
  std::free(op_list_p);
  std::free(op_p);
  op_p = nullptr;
  list_i = 0;
  list_size = 0;
  op_list_p = static_cast<vrx_op_list*>(pageBlock(sizeof(vrx_op_list)));
  if (!op_list_p) return -1;
  if (requests < 0 || !(op_p = static_cast<vrx_op*>(pageBlock(size_t(requests) * sizeof(vrx_op))))) return -2;
  op_list_p->oplist = op_p;
  list_size = requests;
  return 0;
}

int vrx_lib_batch_prep(int serial, int this_group, int this_strip, int interval, int chunks, int op) {
  // Entries beyond those the batch was made for would write past its array.
  if (!op_p || list_i >= list_size) return -1;
  vrx_op& e = op_p[list_i];
  e.opcode = op;
  e.interval = interval;
  e.blockoffset = uint32_t(this_strip);
  e.groupoffset = this_group;
  e.chunks = uint32_t(chunks);
  e.buf = vrx_lib_get_buffer_addr(serial);
  e.serial = serial;
  e.signum = 0;
  ++list_i;
  return 0;
}

// Only success empties the batch, so the array can be refilled without another init. After a
// failure the entries remain, and a further call sends them again.
int vrx_lib_batch_execute() {
  if (!op_list_p) {
    errno = EINVAL;
    sperror(kSource, 399, "ioctl(...VRX_LIST...)");
    return -1;
  }
  op_list_p->n_ops = list_i;
  if (vrx_device_ioctl(rd, VRX_LIST, op_list_p) < 0) {
    sperror(kSource, 399, "ioctl(...VRX_LIST...)");
    return -1;
  }
  list_i = 0;
  return 0;
}

int vrx_lib_get_census(int /*serial*/) {
  vrx_census census{};
  // Must match the length of census_serials, the shared array whose address goes to the driver
  // with it.
  census.listlen = kCensusLength;
  census.serials = census_serials;
  if (vrx_device_ioctl(rd, VRX_OP_CENSUS, &census) < 0) {
    sperror(kSource, 862, "ioctl(...VRX_OP_CENSUS...)");
    return -1;
  }
  return census.ops_done;
}

int vrx_lib_tcal() {
  if (vrx_device_ioctl(rd, VRX_START_BURST, nullptr) < 0) {
    sperror(kSource, 802, "ioctl(...VRX_START_BURST...)");
    return -1;
  }
  return 0;
}

int vrx_lib_request_band(int bandwidth) {
  if (!bandInRange(bandwidth)) {
    sperror(kSource, 981, "vrx_lib_request_band, settint band to 0");
    return 0;
  }
  // One ioctl serves three requests, told apart by the pair: a bandwidth with band 0 creates, a
  // bandwidth with a band adjusts, and bandwidth 0 with a band cancels.
  vrx_band band{bandwidth, 0};
  if (vrx_device_ioctl(rd, VRX_RESERVE_BW, &band) < 0) {
    sperror(kSource, 989, "ioctl/VRX_RESERVE_BW/create, setting band to 0");
    return 0;
  }
  // The driver's answer comes back in the same record, and transfer puts it in the operations that
  // follow.
  this_band = band.band;
  return this_band;
}

int vrx_lib_adjust_band(int bandh, int bandwidth) {
  if (!bandInRange(bandwidth)) {
    sperror(kSource, 1018, "");
    return -1;
  }
  // Band 0 would turn this request into a create.
  if (bandh == 0) {
    sperror(kSource, 1023, "");
    return -2;
  }
  vrx_band band{bandwidth, bandh};
  if (vrx_device_ioctl(rd, VRX_RESERVE_BW, &band) < 0) {
    sperror(kSource, 1031, "ioctl/VRX_RESERVE_BW/adjust");
    return -1;
  }
  return 0;
}

int vrx_lib_cancel_band(int bandh) {
  if (bandh <= 0) {
    sperror(kSource, 1059, "vrx_cancel_band");
    return -1;
  }
  vrx_band band{0, bandh};
  if (vrx_device_ioctl(rd, VRX_RESERVE_BW, &band) < 0) {
    sperror(kSource, 1064, "ioctl/VRX_RESERVE_BW/cancel");
    return -1;
  }
  return 0;
}

// The log calls from here on do nothing and report success; vrx_heal.cpp still calls
// vrx_log_sync_conditional after each completed wait.
int vrx_log_open_file() { return 0; }
int vrx_log_create_buffer() { return 0; }
int vrx_log_sync_always() { return 0; }
int vrx_log_sync_conditional() { return 0; }
int vrx_log_free_buffer() { return 0; }
int vrx_log_close_file() { return 0; }
int vrx_log_experiment_begin() { return 0; }
int vrx_log_experiment_end() { return 0; }
int vrx_log_tcal_begin() { return 0; }
int vrx_log_tcal_end() { return 0; }
int vrx_log_configuration_begin() { return 0; }
int vrx_log_configuration_end() { return 0; }
int vrx_log_sync_begin() { return 0; }
int vrx_log_sync_end() { return 0; }
int vrx_log_parameter() { return 0; }
int vrx_log_read_begin() { return 0; }
int vrx_log_read_end() { return 0; }
int vrx_log_write_begin() { return 0; }
int vrx_log_write_end() { return 0; }
int vrx_log_wait_begin() { return 0; }
int vrx_log_wait_end() { return 0; }
int vrx_log_lost_frames() { return 0; }
int vrx_log_lost_frame() { return 0; }
int vrx_log_block_count() { return 0; }
int vrx_log_error_count() { return 0; }
int vrx_log_ahead() { return 0; }
int vrx_log_batch_exec_begin() { return 0; }
int vrx_log_batch_exec_end() { return 0; }
}
