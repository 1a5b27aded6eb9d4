// Numbered operator messages from "/bin/res/message.res", the message box state, the
// background messages and their log ("/.messagelog"), the help box state, and file-name
// cleaning.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int MessageCount = 891;       // entries 0 to 890
constexpr int MessageBufferSize = 200;  // longer messages are cut to 199 characters

extern char MessageLogFileName[1024];
extern FILE* MessageLogFd;
extern char MessageBuffer[MessageBufferSize];
extern char MessageBackgroundBuffer[MessageBufferSize];
extern int32_t MessageBackgroundMenu;

// The message box and the help box, in window coordinates; the menu engine fills them
// from the "Message" and "HelpMessage" items it draws.
extern int16_t MessageX, MessageY, MessageWidth, MessageHeight, MessageTitleX, MessageTitleY;
extern uint8_t MessageButton, MessageColor;
extern int16_t MessageIcon;
extern int32_t MessageBits;
// The menu whose "Message" item placed the box last (-1: none yet). A message is drawn only
// while that menu is shown: a menu without a box of its own shows none, rather than one at
// the place of the box of the menu shown before it.
extern int32_t MessageBoxMenu;
// The menu the foreground message belongs to (-1: any): the menu shown when it was shown, or
// the one a row opens while that row's action runs (`MessageOpeningMenu`, -1 outside it). A
// message stays with its menu: it is drawn again whenever that menu is, and in no other.
extern int32_t MessageMenu;
extern int32_t MessageOpeningMenu;
extern int16_t HelpX, HelpY, HelpWidth, HelpHeight, HelpTitleX, HelpTitleY;
extern uint8_t HelpButton, HelpColor;
extern int16_t HelpIcon;

// Draws the message box with the given text (back buffer, then a rectangle copy to the
// front). Installed by the menu drawing; while it is null nothing is drawn.
extern void (*MessageDrawBox)(const char* text);
// The menu shown now (MenuCurrent); while it is null only messages for any menu show.
extern int32_t (*MessageCurrentMenu)();

void MessageInit();
// Display functions of the "Message" and "HelpMessage" rows (MessageMenuFunctions and
// HelpMenuFunctions): they record the item being drawn as the box's place and look.
void MessageDisplayInit();
void HelpDisplayInit();
// Reads the message resource file at path (MessageInit reads BaseDirectory's).
void MessageRead(const char* path);
void MessageDisplay(int n, ...);
void MessageReDisplay();
// Empties the foreground message.
void MessageClear();
void MessageBackground(int menu, int n, ...);
void MessageCheck();
void HelpDisplay(int n);
void UnixValidName(char* dst, const char* src, int size);

// The format of message n ("SYSTEM : UNKNOWN MESSAGE" when the file does not define it).
const char* MessageText(int n);
