/*
 * Turns the tape layer's requests into ioctl calls on an open st descriptor: raw SCSI for the
 * block limits, MTIOCTOP for the rest, with the kernel's errno passed on.
 */
#include "platform/tape/tape_st.h"

#include <errno.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>

#include <cstring>

// READ BLOCK LIMITS through the driver's SCSI pass-through: the largest block in bytes 1 to 3,
// the smallest in bytes 4 and 5.
int StBlockLimits(int fd, int32_t* minBlock, int32_t* maxBlock) {
  unsigned char cdb[6] = {0x05, 0, 0, 0, 0, 0};
  unsigned char data[6] = {};
  unsigned char sense[32] = {};
  sg_io_hdr_t io;
  std::memset(&io, 0, sizeof io);
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.cmd_len = sizeof cdb;
  io.cmdp = cdb;
  io.dxfer_len = sizeof data;
  io.dxferp = data;
  io.mx_sb_len = sizeof sense;
  io.sbp = sense;
  io.timeout = 20000;
  if (ioctl(fd, SG_IO, &io) != 0) return -1;
  // SG_IO returning 0 says only that the command was carried out; a device, host or driver error,
  // or fewer than 6 bytes, shows up here.
  if (io.status != 0 || io.host_status != 0 || io.driver_status != 0 || io.resid > 0) {
    errno = EIO;
    return -1;
  }
  *maxBlock = int32_t((uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | data[3]);
  *minBlock = int32_t((uint32_t(data[4]) << 8) | data[5]);
  return 0;
}

int StSetBlock(int fd, int32_t blockSize) {
  struct mtop op = {MTSETBLK, blockSize};
  return ioctl(fd, MTIOCTOP, &op);
}

int StOperation(int fd, short code, int32_t count) {
  short linuxOp;
  // Plain numbers, because sys/mtio.h defines MTFSF and the others as macros; they must match the
  // codes in tape.h.
  switch (code) {
    case 1: linuxOp = MTFSF; break;
    case 2: linuxOp = MTBSF; break;
    case 5: linuxOp = MTWEOF; break;
    case 6: linuxOp = MTREW; break;
    case 12: linuxOp = MTEOM; break;
    case 22: linuxOp = MTSEEK; break;
    default: errno = EINVAL; return -1;
  }
  struct mtop op = {linuxOp, count};
  return ioctl(fd, MTIOCTOP, &op);
}
