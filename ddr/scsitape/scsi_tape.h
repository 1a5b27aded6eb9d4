// The record of one open SCSI tape device and the layers that work on it. The library has
// five layers, each calling only the one below: the block interface (scsi_if.h), the device
// operations with their retry policy (scsi_lib.h), one request per SCSI command
// (scsi_req.h), the command builders and executor (scsi_ds.h), and the result words
// (scsi_status.h). Every function returns a result word; nothing is raised.
#pragma once

#include <cstdint>

#include "ddr/scsitape/scsi_status.h"

struct dsreq;

constexpr int ScsiDeviceNameSize = 80;
constexpr int32_t ScsiDstMaxBlocks = 2047;

struct ScsiTapeStruct {
  int32_t device_type;
  char device_name[ScsiDeviceNameSize];
  int32_t fixed_length;
  int32_t reloaded;
  int32_t max_blocks;
  uint8_t position_flags;
  int32_t partition;
  int32_t first_block;  // also the cached block position; -1 unknown
  int32_t last_block;
  int32_t buffer_blocks;
  int32_t buffer_bytes;
  int32_t position_vendor1;
  int32_t position_vendor2;
  int32_t position_vendor3;
  int32_t block_length;
  int32_t block_count;
  int32_t density;
  int32_t max_block_length;
  int32_t min_block_length;
  dsreq* request;
  uint8_t sense_data[24];
  uint8_t inquiry_data[36];
  uint8_t position_data[28];
  uint8_t mode_data[108];
  uint8_t block_limits_data[6];
  uint8_t log_page_data[84];
  uint8_t log_supported_data[10];
  uint8_t diagnostic_data[12];
  uint8_t config_data[20];
};

// Retry classes of ScsiStatusRetry.
constexpr int ScsiRetryTransport = 1;
constexpr int ScsiRetryPositioning = 2;

// Whether an operation that failed with `result` is tried again: the interface's AGAIN,
// TIMEOUT and PARITY codes retry; in the positioning class NOT READY reloads the medium
// first (setting `reloaded`) and retries when the load succeeded.
int ScsiStatusRetry(ScsiTapeStruct* tape, ScsiResult result, int retryClass);
