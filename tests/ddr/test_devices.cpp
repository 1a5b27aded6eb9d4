// The device busy registry and the front ends' selection checks it drives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ddr/devices.h"
#include "base/error.h"

namespace {

// Checks the global list of devices in use: registering appends an entry, a second registration
// under the same name changes nothing, and lookups compare names exactly. The tests change the
// registry through its calls and read it back with order(), which walks DeviceBusyList from its
// head. ErrorOf turns a raised ErrorUnwind into its number and a normal return into 0, so error
// checks are plain comparisons.
template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}

class DeviceRegistry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
  // The list is global and outlives a test, so entries are removed by the head's own name until
  // none is left for the next test.
  void TearDown() override {
    while (DeviceBusyList) DeviceNotBusy(DeviceBusyList->name);
  }
  static std::string order() {
    std::string s;
    for (DeviceBusyNode* n = DeviceBusyList; n; n = n->next) s += std::string(n->name) + "/" + n->owner + ";";
    return s;
  }
};

TEST_F(DeviceRegistry, RegistrationOrderFirstOwnerAndExactNames) {
  DeviceBusy("hostA", "Ethernet Load");
  DeviceBusy("/dev/scsi/sc0d1l0", "SCSI Save");
  // hostA is already registered, so its first owner, Ethernet Load, stays and no second entry
  // appears.
  DeviceBusy("hostA", "GIO Save");
  DeviceBusy("HOSTA", "Ethernet Save");
  EXPECT_EQ(order(), "hostA/Ethernet Load;/dev/scsi/sc0d1l0/SCSI Save;HOSTA/Ethernet Save;");
  EXPECT_EQ(DeviceCheckBusy("hostA"), 1);
  EXPECT_EQ(DeviceCheckBusy("hosta"), 0);
  DeviceNotBusy("never");
  DeviceNotBusy("hostA");
  EXPECT_EQ(DeviceCheckBusy("hostA"), 0);
  EXPECT_EQ(order(), "/dev/scsi/sc0d1l0/SCSI Save;HOSTA/Ethernet Save;");
}

TEST_F(DeviceRegistry, MissingNameIsNeverBusy) {
  DeviceBusy(nullptr, "Ethernet Load");
  EXPECT_EQ(DeviceBusyList, nullptr);
  EXPECT_EQ(DeviceCheckBusy(nullptr), 0);
  EXPECT_EQ(ErrorOf([] { DeviceErrorIfBusy(nullptr, "SCSI"); }), 0);
  DeviceNotBusy(nullptr);
}

TEST_F(DeviceRegistry, BusyErrorNamesLabelDeviceAndOwner) {
  EXPECT_EQ(ErrorOf([] { DeviceErrorIfBusy("hostA", "ETHERNET"); }), 0);
  DeviceBusy("hostA", "Ethernet Load");
  EXPECT_EQ(ErrorOf([] { DeviceErrorIfBusy("hostA", "ETHERNET"); }), 750);
  EXPECT_NE(std::strstr(ERROR_Buffer, "ETHERNET"), nullptr) << ERROR_Buffer;
  EXPECT_NE(std::strstr(ERROR_Buffer, "hostA"), nullptr) << ERROR_Buffer;
  EXPECT_NE(std::strstr(ERROR_Buffer, "Ethernet Load"), nullptr) << ERROR_Buffer;
}

}  // namespace
