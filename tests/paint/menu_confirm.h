// The menu engine for the tests of rows that ask for a confirmation: its drawing, logging and
// waiting hooks do nothing, the pick comes from the test, and two items stand for the engine's
// Confirm row and for any other item. A press answers on the confirm item or declines on the
// other; the answering pen gives the presses.
#pragma once

#include <cstring>
#include <deque>
#include <memory>

#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/pointer.h"

namespace paint_test {

// A pen that presses as its script says, then stays up: the confirmations wait on it.
class AnsweringPen : public PointerTablet {
 public:
  static inline std::deque<bool> script;
  const char* name() const override { return "Answering pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    bool pressed = false;
    if (!script.empty()) pressed = script.front(), script.pop_front();
    *x = 10, *y = 10, *pressure = pressed ? 1000 : 0;
    return true;
  }
};

// The answering pen as the pointer's tablet for a whole test suite, and the pointer's device,
// tablet and nap put back after it.
struct AnsweringPointer {
  static void open() {
    device_ = PointerDevice, open_ = PointerTabletOpen, nap_ = PointerNap;
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<AnsweringPen>(); };
    PointerDevice = -1;
    PointerNap = [](long) { return 0L; };
    PointerInit();
  }
  static void close() {
    PointerUnInit();
    PointerDevice = device_, PointerTabletOpen = open_, PointerNap = nap_;
  }

 private:
  static inline int32_t device_ = 0;
  static inline std::unique_ptr<PointerTablet> (*open_)(const char*) = nullptr;
  static inline long (*nap_)(long) = nullptr;
};

inline void QuietMenuDispatch(int16_t (*pick)()) {
  MenuDispatch.pick = pick;
  MenuDispatch.redisplay = [] {};
  MenuDispatch.updateItem = [](MenuItemRecord*, int32_t) {};
  MenuDispatch.update = [](const void*, int32_t) {};
  MenuDispatch.add = [](uint16_t) {};
  MenuDispatch.log = [] {};
  MenuDispatch.waitOff = [] {};
  MenuDispatch.popUp = [] {};
  MenuDispatch.clearStatus = [] {};
}

class MenuConfirmItems {
 public:
  static constexpr int16_t ConfirmItem = 20, OtherItem = 21;
  // The quiet engine picking `pick`, with the two items in place.
  void install(int16_t (*pick)()) {
    QuietMenuDispatch(pick);
    MenuWireEngineRows();
    for (MenuFunctionRecord* r = MenuMenuFunctions; r->Name[0]; r++)
      if (!std::strcmp(r->Name, "Confirm")) MenuItems[ConfirmItem].Function = r;
    MenuItems[OtherItem].Function = &inert_;
  }
  void remove() {
    MenuItems[ConfirmItem] = MenuItemRecord{};
    MenuItems[OtherItem] = MenuItemRecord{};
    MenuDispatch = MenuDispatchHooks();
  }

 private:
  MenuFunctionRecord inert_{"Inert", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
};

}  // namespace paint_test
