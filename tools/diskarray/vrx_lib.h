// The user library of the disk-array driver: one partition device per process, attached,
// given mapped transfer buffers that serial numbers rotate through, and driven with single
// transfers, batches, waits, a census and bandwidth reservations. Every failed driver request
// is reported through sperror under the source name "vrx_lib" and returned as a negative result.
#pragma once

#include "zevezazave/vrxDriver.h"

extern "C" {
void vrx_lib_set_bytes_per_buffer(int bytes_per_buffer_arg);
void vrx_lib_set_buffers(int buffers_arg);
int vrx_lib_get_stripes_per_raid();
int vrx_lib_get_groups_per_raid();
int vrx_lib_get_disks_per_raid();
// The partition's length in blocks (VRX_CAPACITY at attach); it need not be whole stripes.
int vrx_lib_get_blocks_per_raid();
// The device's descriptor; -1 after a detach. A failed attach leaves the device it opened
// open (no partition attached) until the next attach or a detach.
int vrx_lib_get_filedesc();
int vrx_lib_get_band();
// The id of the attached partition; -1 when none is attached.
int vrx_lib_get_partition_id();

int vrx_lib_attach_raid(const char* devicename_p, const char* raid_config_filnam);
int vrx_lib_detach_raid();
void vrx_print_partition(const vrx_partition* part);
void vrx_print_configuration(const vrx_config* config);

int vrx_lib_create_buffer();
int vrx_lib_free_buffer();
unsigned char* vrx_lib_get_buffer_addr(int serial);

int vrx_lib_read(int serial, int this_group, int this_strip, int interval, int chunks);
int vrx_lib_write(int serial, int this_group, int this_strip, int interval, int chunks);
int vrx_lib_sync_read(int serial, int this_group, int this_strip, int interval, int chunks, void* bp);
int vrx_lib_sync_write(int serial, int this_group, int this_strip, int interval, int chunks, void* bp);
int vrx_lib_wait_for_buffer(int serial);
int vrx_lib_poll_for_buffer(int serial);

int vrx_lib_batch_init(int requests);
int vrx_lib_batch_prep(int serial, int this_group, int this_strip, int interval, int chunks, int op);
int vrx_lib_batch_execute();

int vrx_lib_get_census(int serial);
int vrx_lib_tcal();
int vrx_lib_request_band(int bandwidth);
int vrx_lib_adjust_band(int bandh, int bandwidth);
int vrx_lib_cancel_band(int bandh);

// The timing-log hooks: each does nothing and returns 0.
int vrx_log_open_file();
int vrx_log_create_buffer();
int vrx_log_sync_always();
int vrx_log_sync_conditional();
int vrx_log_free_buffer();
int vrx_log_close_file();
int vrx_log_experiment_begin();
int vrx_log_experiment_end();
int vrx_log_tcal_begin();
int vrx_log_tcal_end();
int vrx_log_configuration_begin();
int vrx_log_configuration_end();
int vrx_log_sync_begin();
int vrx_log_sync_end();
int vrx_log_parameter();
int vrx_log_read_begin();
int vrx_log_read_end();
int vrx_log_write_begin();
int vrx_log_write_end();
int vrx_log_wait_begin();
int vrx_log_wait_end();
int vrx_log_lost_frames();
int vrx_log_lost_frame();
int vrx_log_block_count();
int vrx_log_error_count();
int vrx_log_ahead();
int vrx_log_batch_exec_begin();
int vrx_log_batch_exec_end();
}
