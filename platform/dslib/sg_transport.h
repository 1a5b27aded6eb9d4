// Requests to a real device through the Linux SCSI generic driver (SG_IO).
#pragma once

#include <scsi/sg.h>

#include "platform/dslib/dslib.h"

// The ioctl SG_IO goes through; tests put a recorder in its place.
using DsSgIoctlFunction = int (*)(int fd, unsigned long request, sg_io_hdr_t* header);
extern DsSgIoctlFunction DsSgIoctl;

// Fills an sg_io_hdr from the request, submits it and maps what came back: the status byte
// (STA_NONE when the transport failed), the bytes of command, data and sense sent, and the
// host and driver statuses as DSRT_ return codes. 0, or -1 when the ioctl failed.
int DsSgSubmit(int fd, dsreq* request);

// The return code for a completed SG_IO header.
uint8_t DsSgReturnCode(const sg_io_hdr_t& header);
