// arraymend -d device -h bad_adapter,bad_target[,lun] -n new_adapter,new_target[,lun] [-l log]:
// puts the new disk in the failed disk's place in the array's configuration and rebuilds it.
#include <cerrno>
#include <cstdio>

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
  vrx_lib_set_bytes_per_buffer(vrx_lib_get_disks_per_raid() * VRX_HEAL_STEP * 512);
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
  int new_index = VrxFindDisk(*dc, fresh);
  if (new_index < 0) return notFound(fresh, &dc, fd);
  int heal_index = VrxFindDisk(*dc, heal);
  if (heal_index < 0) return notFound(heal, &dc, fd);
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
  bool healed = vrx_heal(device, &fresh) == 0;
  if (healed) std::fprintf(stderr, "Disk heal successful\n");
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
