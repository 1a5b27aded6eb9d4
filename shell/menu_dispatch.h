// Menu dispatch: turns a press on a menu item into the work of its row. MenuCheck runs
// once per main-loop pass; MenuCheckCommon runs the sequence that the row's kind, its
// attribute bits and the item's flag bits select. Also the confirmation and modal waits,
// the menu stack, the hover, screen-edge and help checks, and the reset after an error.
#pragma once

#include <cstdint>

#include "shell/menu.h"

// Dispatch results.
constexpr int32_t MenuNothing = 0;  // nothing picked, or refused by the modal filter
constexpr int32_t MenuHandled = 1;
constexpr int32_t MenuRefused = 2;  // refused or put off to the next pass

void MenuCheck();
int32_t MenuCheckCommon(int32_t option);
int32_t MenuCheckModalCommon(int32_t option, const void* data);
int32_t MenuCheckOption();
int16_t MenuPick();
int16_t MenuEditPickAny();
void MenuCheckGhost();
void MenuCheckHelp();
void MenuSwipeXDisplay();
void MenuSwipeYDisplay();
int32_t MenuCheckConfirm(void (*fn)());
int32_t MenuCheckConfirmOnly(void (*fn)());
void MenuCheckModal(const void* data);
void MenuClearConfirm();
void MenuCallConfirm();
void MenuPickConfirm();
void PushMenu(int16_t menu);
void PushMenuByName(const char* name);
// The keyboard handlers installed now.
struct MenuKeyboardHandlers {
  MenuKeyboardFunction event;
  MenuKeyboardFunction input;
};
MenuKeyboardHandlers MenuKeyboardHandlersNow();
// As above, for an action that starts a module before it pushes the module's page: the menu
// left gets back `left`, taken before the start, and not the module's handlers.
void PushMenuByName(const char* name, const MenuKeyboardHandlers& left);
// Back to the menu below the current one, as a module called on behalf of another leaves;
// nothing when the picked item returns there itself once the pick is done.
void MenuReturnToCaller();
void MenuClearStatus();
void MenuErrorReset(int32_t n);

// The idle hook the main loop calls once a pass; null when none.
extern void (*IdleFunction)();
// The memory menu's "Diagnostics" (the memory-usage summary) and "DiagnosticsExit" (removes
// the installed idle function) rows.
void Diagnostics();
void DiagnosticsExit();

// What the dispatcher calls to pick, draw, log and wait; the real functions unless a test
// records the sequence instead.
struct MenuDispatchHooks {
  int16_t (*pick)();
  void (*redisplay)();
  void (*updateItem)(MenuItemRecord* item, int32_t mode);
  void (*update)(const void* data, int32_t mode);
  void (*add)(uint16_t menu);
  void (*log)();
  void (*waitOff)();
  void (*popUp)();
  void (*clearStatus)();
  MenuDispatchHooks();
};
extern MenuDispatchHooks MenuDispatch;

// Gives the engine's own rows (MenuMenuFunctions) their pick, display and confirmation
// functions; MenuInit runs it.
void MenuWireEngineRows();
