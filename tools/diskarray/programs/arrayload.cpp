// arrayload [configuration file] [device]: reads the disk-array configuration file and loads
// it into the array driver.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "tools/diskarray/vrx_config_scan.h"

namespace {

constexpr int kErrorLimit = 10000;

// The argument when given, else the environment variable when set and not empty, else the default.
const char* fileName(int argc, char** argv, int index, const char* variable, const char* fallback) {
  if (argc > index) return argv[index];
  const char* env = std::getenv(variable);
  return env && *env ? env : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  if (argc > 3) {
    std::fprintf(stderr,
                 "\nUSAGE: %s [configuration file name] [device file name]\nIf not given on the command line, file "
                 "names are taken from \nenvironment variables VRX_CONFIG_FILENAME and VRX_DEVICENAME.\nIf these "
                 "variables are not set, the file names default to\n/etc/vrx-config and /dev/vrx00.\n",
                 program);
    return 1;
  }
  const char* configFile = fileName(argc, argv, 1, "VRX_CONFIG_FILENAME", "/etc/vrx-config");
  const char* device = fileName(argc, argv, 2, "VRX_DEVICENAME", "/dev/vrx00");

  FILE* in = std::fopen(configFile, "r");
  if (!in) {
    std::fprintf(stderr, "%s: Unable to open configuration file %s: ", program, configFile);
    std::perror("");
    return 1;
  }
  vrx_config* config = nullptr;
  const int errors = vrx_scan_configuration(in, &config);
  if (errors < 0) {
    // Opened but not readable (a directory, a failing disk): refused as a file that will not open.
    const int e = errno;
    std::fprintf(stderr, "%s: Unable to open configuration file %s: ", program, configFile);
    errno = e;
    std::perror("");
    std::fclose(in);
    return 1;
  }
  if (errors != 0) {
    std::fprintf(stderr, "%s: Errors parsing configuration file %s\n", program, configFile);
    std::fclose(in);
    return 1;
  }
  std::fclose(in);

  int fd = vrx_device_open(device, O_RDWR);
  if (fd < 0) {
    std::fprintf(stderr, "%s: Unable to open vrx device %s\n", program, device);
    return 1;
  }
  // One byte beyond the limit stays 0, so a text that fills the limit still ends.
  std::vector<char> text(kErrorLimit + 1, 0);
  config->errorlimit = kErrorLimit;
  config->errortext = text.data();
  if (vrx_device_ioctl(fd, VRX_SET_CONFIG, config) < 0) {
    int e = errno;
    std::fprintf(stderr, "%s: Error setting configuration of vrx device %s: ", program, device);
    errno = e;
    std::perror("");
    if (text[0]) std::fprintf(stderr, "%s\n", text.data());
    close(fd);
    return 1;
  }
  if (text[0]) std::fprintf(stderr, "%s: Warnings while configuring %s:\n%s\n", program, device, text.data());
  close(fd);
  return 0;
}
