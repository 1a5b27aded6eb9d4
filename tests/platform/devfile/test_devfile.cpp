/*
 * Checks that names listed in an environment variable open simulated devices that record their
 * calls, while other paths reach the plain system calls. Devices stay in a registry until they are
 * unregistered, so each test removes what it added; the second test relies on this to find image
 * descriptors left open.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/devfile/devfile.h"

namespace {

TEST(DevFile, SimulatedDevicesNamedInTheEnvironmentAndPlainFiles) {
  const std::string dir = ZELKO_TEST_TMP;
  // Entries are name=kind:image, with an optional standard after a comma, and semicolons between
  // them. The last two cannot be made into devices and must not keep the first two from being
  // registered.
  const std::string list = "/dev/sim/wsd=wsd:" + dir + "/w.img;/dev/sim/gio=giowsd:" + dir + "/g.img,1;" +
                           "/dev/sim/bad=tape:" + dir + "/t.img;/dev/sim/none=accom:";
  ASSERT_EQ(setenv("ZELKO_DEVFILE_SIM", list.c_str(), 1), 0);
  EXPECT_NE(dynamic_cast<DevFileWsd*>(DevFileFind("/dev/sim/wsd").get()), nullptr);
  auto* gio = dynamic_cast<DevFileGioWsd*>(DevFileFind("/dev/sim/gio").get());
  ASSERT_NE(gio, nullptr);
  EXPECT_EQ(gio->frameBytes(), 342 * 4096) << "standard 1";
  EXPECT_EQ(DevFileFind("/dev/sim/bad"), nullptr) << "unknown kind";
  EXPECT_EQ(DevFileFind("/dev/sim/none"), nullptr) << "no image";
  EXPECT_EQ(DevFileFind("/dev/sim/ws"), nullptr);
  // The list has been taken in by now: the open below still finds the device without the variable.
  unsetenv("ZELKO_DEVFILE_SIM");

  // A simulated device keeps its own position; a goto block stands it on a frame.
  const int fd = DevFileOpen("/dev/sim/wsd", O_RDWR);
  ASSERT_GE(fd, 0);
  char block[512] = "goto 7";
  EXPECT_EQ(DevFileWrite(fd, block, sizeof block), 512);
  EXPECT_EQ(DevFileSeek(fd, 0, SEEK_CUR), 512);
  // 512 - 1000 would put the position at -488, so the seek is refused.
  EXPECT_EQ(DevFileSeek(fd, -1000, SEEK_CUR), -1);
  EXPECT_EQ(DevFileClose(fd), 0);
  auto wsd = std::dynamic_pointer_cast<DevFileWsd>(DevFileFind("/dev/sim/wsd"));
  EXPECT_EQ(wsd->frame(), 7);
  EXPECT_EQ(wsd->calls().front().kind, DevFileCall::Open);
  EXPECT_EQ(wsd->calls().back().kind, DevFileCall::Close);

  // Anything else is the plain system calls.
  const std::string path = dir + "/plain";
  const int plain = DevFileOpen(path.c_str(), O_RDWR | O_CREAT);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(DevFileWrite(plain, "abc", 3), 3);
  EXPECT_EQ(DevFileSeek(plain, 1, SEEK_SET), 1);
  char c[2] = {};
  EXPECT_EQ(DevFileRead(plain, c, 2), 2);
  EXPECT_EQ(std::string(c, 2), "bc");
  EXPECT_EQ(DevFileClose(plain), 0);
  DevFileUnregister("/dev/sim/wsd");
  DevFileUnregister("/dev/sim/gio");
}


// The descriptors this process holds.
int OpenDescriptors() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  // The count includes the . and .. entries and the directory's own descriptor, so only the
  // difference between two counts means something.
  int n = 0;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

TEST(DevFile, RecordersCloseTheirImageWhenDropped) {
  const std::string image = std::string(ZELKO_TEST_TMP) + "/dropped.img";
  const struct {
    const char* kind;
    std::function<std::shared_ptr<DevFileRecorder>()> make;
  } kinds[] = {
      {"wsd", [&] { return std::make_shared<DevFileWsd>(image, 0); }},
      {"accom", [&] { return std::make_shared<DevFileAccom>(image, 1); }},
      {"giowsd", [&] { return std::make_shared<DevFileGioWsd>(image, 0); }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    const int before = OpenDescriptors();
    // The registry gets the only share, so unregistering destroys the recorder; an image left open
    // each time would add 20 to the count.
    for (int i = 0; i < 20; ++i) {
      DevFileRegister("/dev/sim/dropped", k.make());
      DevFileUnregister("/dev/sim/dropped");
    }
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

}  // namespace
