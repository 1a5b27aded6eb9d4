/*
 * Checks how scaninvent lists SCSI devices and how ScsiDevicePath turns an address into a device
 * path, first with a list in ZELKO_INVENT_SCSI and then with a directory tree named by
 * ZELKO_INVENT_SYSFS. Both inputs are environment variables and so shared by the whole process;
 * each test that sets one unsets it before it ends. The walk passes entries to a callback whose
 * non-zero answer ends it and becomes scaninvent's result. The last test checks which description
 * strings DsSimDisk accepts.
 */
#include "platform/dslib/invent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dslib/dslib_sim.h"

namespace {

struct Item {
  int cls, type, adapter, unit;
  bool operator==(const Item&) const = default;
};

int collect(inventory_t* i, void* arg) {
  auto* items = static_cast<std::vector<Item>*>(arg);
  items->push_back({i->inv_class, i->inv_type, i->inv_controller, i->inv_unit});
  // The third item answers 7, so "1:1;1:2;1:3;1:4" yields three items and never reaches 1:4.
  return items->size() == 3 ? 7 : 0;
}

TEST(SimulatedInventory, EntriesInOrderMalformedOnesSkippedAndTheWalkStopsWhenAsked) {
  // An entry is adapter:unit with an optional ":tape"; without it the item is a disk. A malformed
  // entry must not end the walk: 3:4, the last one, is still found.
  const struct {
    const char* name;
    const char* list;
    std::vector<Item> items;
    int result;
  } cases[] = {
      {"empty", "", {}, 0},
      {"disks and a tape", "1:0;0:5:tape;2:3", {{INV_DISK, INV_SCSIDRIVE, 1, 0}, {INV_TAPE, INV_SCSIQIC, 0, 5}, {INV_DISK, INV_SCSIDRIVE, 2, 3}}, 7},
      {"malformed entries", "1;x:2;-1:2;1:-2;1:2:disk;1:2x;;3:4", {{INV_DISK, INV_SCSIDRIVE, 3, 4}}, 0},
      {"the walk stops at a non-zero answer", "1:1;1:2;1:3;1:4", {{2, 2, 1, 1}, {2, 2, 1, 2}, {2, 2, 1, 3}}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("ZELKO_INVENT_SCSI", c.list, 1);
    std::vector<Item> items;
    EXPECT_EQ(scaninvent(collect, &items), c.result);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(ScsiDevicePath(12, 3, 0), "/dev/scsi/sc12d3l0");
  }
  unsetenv("ZELKO_INVENT_SCSI");
}

// The kernel's disks from a stand-in for /sys/class/scsi_disk: each item opens its own generic
// device, whichever channel it is on.
TEST(KernelInventory, EachDiskIsReachedThroughItsOwnChannel) {
  const std::string root = std::string(ZELKO_TEST_TMP) + "/scsi_disk";
  std::filesystem::remove_all(root);
  // The names read adapter:channel:target:lun and are not created in address order, so the sorted
  // result expected below cannot come from creation order.
  for (const char* disk : {"0:1:1:0/device/scsi_generic/sg2", "0:0:1:0/device/scsi_generic/sg1",
                           "0:0:1:1/device/scsi_generic/sg4", "2:3:0:0/device/scsi_generic/sg7", "1:0:5:0/device",
                           "host0"})
    std::filesystem::create_directories(root + "/" + disk);
  unsetenv("ZELKO_INVENT_SCSI");
  setenv("ZELKO_INVENT_SYSFS", root.c_str(), 1);
  std::vector<inventory_t> items;
  EXPECT_EQ(scaninvent(
                [](inventory_t* i, void* arg) {
                  static_cast<std::vector<inventory_t>*>(arg)->push_back(*i);
                  return 0;
                },
                &items),
            0);
  std::vector<std::vector<int>> listed;
  for (const inventory_t& i : items)
    listed.push_back({i.inv_class, i.inv_controller, i.inv_channel, i.inv_unit});
  // Lun 0 only, in address order.
  EXPECT_EQ(listed, (std::vector<std::vector<int>>{
                        {INV_DISK, 0, 0, 1}, {INV_DISK, 0, 1, 1}, {INV_DISK, 1, 0, 5}, {INV_DISK, 2, 3, 0}}));
  // Adapter 0, target 1, lun 0 is sg1 on channel 0 but sg2 on channel 1. Lun 1 is left out of the
  // walk, yet its path still resolves.
  const struct {
    int adapter, target, lun, channel;
    const char* path;
  } cases[] = {
      {0, 1, 0, 0, "/dev/sg1"},
      {0, 1, 0, 1, "/dev/sg2"},
      {0, 1, 1, 0, "/dev/sg4"},
      {2, 0, 0, 3, "/dev/sg7"},
      {2, 0, 0, 0, "/dev/scsi/sc2d0l0"},  // no disk on that channel
      {1, 5, 0, 0, "/dev/scsi/sc1d5l0"},  // a disk without a generic device
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ScsiDevicePath(c.adapter, c.target, c.lun, c.channel), c.path);
  }
  unsetenv("ZELKO_INVENT_SYSFS");
  std::filesystem::remove_all(root);
}

TEST(SimulatedDisk, DescriptionsNameFourFieldsAndKnownOptions) {
  // Empty fields count, so "|||" passes, while one unknown option rejects the whole text.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"V|P|R|S", true},   {"V|P|R|S|notready|peripheral=0x1f|mutestart", true}, {"V|P|R", false},
      {"V|P|R|S|fast", false}, {"|||", true},
  };
  for (const auto& c : cases) EXPECT_EQ(DsSimDisk::FromDescription(c.text) != nullptr, c.valid) << c.text;
}

}  // namespace
