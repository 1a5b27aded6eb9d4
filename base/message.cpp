#include "base/message.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

#include "base/error.h"
#include "base/home.h"
#include "base/log.h"
#include "base/resource.h"

char MessageLogFileName[1024] = {};
FILE* MessageLogFd = nullptr;
char MessageBuffer[MessageBufferSize] = {};
char MessageBackgroundBuffer[MessageBufferSize] = {};
int32_t MessageBackgroundMenu = -1;

int16_t MessageX = 100, MessageY = 100, MessageWidth = 200, MessageHeight = 50;
int16_t MessageTitleX = 0, MessageTitleY = 0;
uint8_t MessageButton = 0, MessageColor = 0;
int16_t MessageIcon = 0;
int32_t MessageBits = 0;
int32_t MessageBoxMenu = -1;
int32_t MessageMenu = -1;
int32_t MessageOpeningMenu = -1;
int16_t HelpX = 100, HelpY = 100, HelpWidth = 200, HelpHeight = 50;
int16_t HelpTitleX = 0, HelpTitleY = 0;
uint8_t HelpButton = 0, HelpColor = 0;
int16_t HelpIcon = 0;

void (*MessageDrawBox)(const char* text) = nullptr;
int32_t (*MessageCurrentMenu)() = nullptr;

namespace {

const char MessageUnknown[] = "SYSTEM : UNKNOWN MESSAGE";
const char MessageFileName[] = "/bin/res/message.res";
ResourceEntry Messages[MessageCount];

void format(char* buffer, int n, va_list ap) {
  vsnprintf(buffer, MessageBufferSize, MessageText(n), ap);
}

// The box drawn now belongs to the menu shown.
bool boxShown() {
  return MessageBoxMenu == -1 || !MessageCurrentMenu || MessageCurrentMenu() == MessageBoxMenu;
}

// The foreground message belongs to the menu shown.
bool messageOfMenuShown() { return MessageMenu == -1 || !MessageCurrentMenu || MessageCurrentMenu() == MessageMenu; }

}  // namespace

const char* MessageText(int n) {
  if (n < 0 || n >= MessageCount || !Messages[n].defined) return MessageUnknown;
  return Messages[n].text.c_str();
}

void MessageRead(const char* path) {
  ResourceRead(path, Messages, MessageCount - 1, MessageUnknown, "Message");
}

void MessageInit() {
  std::string path = std::string(BaseDirectory) + MessageFileName;
  std::string logPath = std::string(BaseDirectory) + "/.messagelog";
  if (logPath.size() >= sizeof MessageLogFileName) {
    errno = ENAMETOOLONG;
    ErrorUnixFatal("%s", logPath.c_str());
  }
  memcpy(MessageLogFileName, logPath.c_str(), logPath.size() + 1);
  MessageRead(path.c_str());
  if (MessageLogFd) fclose(MessageLogFd);
  MessageLogFd = LogOpenFile(MessageLogFileName, true);
  if (!MessageLogFd) ErrorUnixFatal("%s", MessageLogFileName);
}

void MessageDisplay(int n, ...) {
  va_list ap;
  va_start(ap, n);
  format(MessageBuffer, n, ap);
  va_end(ap);
  MessageMenu = MessageOpeningMenu >= 0 ? MessageOpeningMenu : MessageCurrentMenu ? MessageCurrentMenu() : -1;
  MessageReDisplay();
}

void MessageReDisplay() {
  if (MessageBuffer[0] && MessageDrawBox && boxShown() && messageOfMenuShown()) MessageDrawBox(MessageBuffer);
}

void MessageClear() { MessageBuffer[0] = 0; }

namespace {
// Background children leave their report while the main program shows and clears it.
std::mutex BackgroundLock;
}  // namespace

void MessageBackground(int menu, int n, ...) {
  char text[MessageBufferSize];
  va_list ap;
  va_start(ap, n);
  format(text, n, ap);
  va_end(ap);
  {
    std::lock_guard<std::mutex> hold(BackgroundLock);
    std::memcpy(MessageBackgroundBuffer, text, sizeof text);
    MessageBackgroundMenu = int16_t(menu);
  }
  if (MessageLogFd) {
    fprintf(MessageLogFd, "%s\n", text);
    fflush(MessageLogFd);
  }
  Log("%s\n", text);
}

void MessageCheck() {
  char text[MessageBufferSize];
  {
    std::lock_guard<std::mutex> hold(BackgroundLock);
    if (!MessageBackgroundBuffer[0]) return;
    if (MessageBackgroundMenu != -1 &&
        !(MessageCurrentMenu && MessageCurrentMenu() == MessageBackgroundMenu))
      return;
    // Until the menu's own box has been drawn there is no place to show it.
    if (!boxShown()) return;
    std::memcpy(text, MessageBackgroundBuffer, sizeof text);
    MessageBackgroundBuffer[0] = 0;
    MessageBackgroundMenu = -1;
  }
  if (MessageDrawBox) MessageDrawBox(text);
}

void HelpDisplay(int) {}

void UnixValidName(char* dst, const char* src, int size) {
  int written = 0;
  if (size >= 1) {
    for (; *src && written < size - 1; ++src) {
      unsigned char c = static_cast<unsigned char>(*src);
      if (c == ' ') dst[written++] = '_';
      else if (c == '_' || isalnum(c)) dst[written++] = char(c);
      else dst[written++] = '#';
    }
    dst[written] = 0;
  }
}
