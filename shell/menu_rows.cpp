// The menu engine's own rows. The pick, display and confirmation functions belong to the
// dispatch and drawing units; the file-library rows bind the menu editor's descriptors.
#include "shell/menu.h"

#include "shell/library.h"
#include "shell/menu_edit.h"

// Ties row names to a kind, attribute bits and the data they act on, closed by MENU_TABLE_END. A
// toggle row points at an int32_t flag and carries 1 as its value; MenuLog reports it ON while the
// two are equal, so a flag of 0 reads OFF. The three library rows share LibraryFileInit and differ
// in their descriptor. Initialisers are positional, so the nullptr placeholders keep later fields
// in place.
MenuFunctionRecord MenuMenuFunctions[] = {
    {"End", MENU_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"Menu", MENU_INCLUDE, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"ChangeMenu", MENU_CHANGE, 0x282, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"Box", MENU_BUTTON, 0x202, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"Cancell", MENU_BUTTON, 0x282, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"Confirm", MENU_TOGGLE, 0x20a, &MenuConfirmFlag, nullptr, nullptr, 1, nullptr, nullptr,
     nullptr},
    {"Video", MENU_VIDEO, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"MenuLoad", MENU_STRING, 0x28e, &MenuLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr},
    {"MenuSave", MENU_STRING, 0x28e, &MenuLibrarySave, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr},
    {"MenuRemove", MENU_STRING, 0x28e, &MenuLibraryRemove, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr},
    {"MenuSwipeX", MENU_TOGGLE, 0, &MenuSwipeX, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"MenuSwipeY", MENU_TOGGLE, 0, &MenuSwipeY, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    MENU_TABLE_END,
};
