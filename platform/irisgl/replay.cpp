// The replay script: input read from the file named by the environment variable
// ZELKO_EVENTS instead of the window system, so that tests and demonstrations drive the
// program exactly as a user would. One command a line; blank lines and lines starting with
// '#' are ignored:
//
//   event DEVICE VALUE   input of DEVICE (a number, or a name of device.h such as LEFTMOUSE,
//                        KEYBD, F1KEY, REDRAW) with VALUE; it sets the button or valuator
//                        and is queued when the program queues the device
//   press DEVICE         event DEVICE 1
//   release DEVICE       event DEVICE 0
//   click DEVICE         press, then release
//   key TEXT             a KEYBD event for each character of TEXT (the rest of the line after
//                        one space; escapes \n \r \t \e \\ and \xHH)
//   move X Y             moves the pointer to screen pixel (X, Y): MOUSEX X and MOUSEY Y
//   pressure P           sets the pen pressure to P (0 to 1), read with irisgl::replayPressure
//   idle                 waits until the program next blocks on an empty queue (qread)
//   screenshot FILE      writes what the screen shows to the PNG file FILE
//   later SECONDS        lets SECONDS (0 to 1000000) pass on the program's clock of whole
//                        seconds (irisgl::replaySecondsAhead) without waiting, as if the user
//                        had paused; taken with the next change of input, like pressure
//
// While the program polls (qtest, getbutton, getvaluator) each poll takes in at most one
// change of input (one event, one move, one character), so a press and a release on
// consecutive lines are both seen; "idle" holds the script until the program waits in
// qread. A modal loop (a pop-up menu) takes in one change a pass with irisgl::replayAdvance,
// which passes "idle" lines as the loop waits for input; the end of the script ends the loop
// (a menu closes with no choice). Before it passes an "idle" line, the loop is given one more
// pass when a poll took in a change of a device that the program has not read since: one read
// of several devices makes several polls, and a release taken in by a poll after the button's
// own had been read would otherwise be followed, past the "idle" line, by the next click's
// press, and never seen. When the program waits for input in qread and the script has ended,
// it ends with status 3.
// A line that cannot be read ends the program at start with status 2, naming the line.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <bitset>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/irisgl/internal.h"

namespace irisgl::detail {

namespace {

enum class Op { Event, Move, Pressure, Later, Idle, Screenshot };

struct Command {
  Op op;
  int32_t a = 0, b = 0;
  float f = 0;
  std::string text;
  int line = 0;
};

struct Script {
  bool loaded = false, active = false;
  std::vector<Command> commands;
  size_t next = 0;
  float pressure = -1;
  int64_t secondsAhead = 0;
  // Devices whose change a poll took in and the program has not read since; the "idle" line
  // at which replayAdvance last gave the loop a pass to read them.
  std::bitset<1024> unread;
  size_t heldAt = size_t(-1);
} script;

bool deviceNumber(const std::string& word, int32_t* out) {
  static const std::map<std::string, int32_t> names = {
      {"BREAKKEY", BREAKKEY},
      {"SETUPKEY", SETUPKEY},
      {"LEFTCTRLKEY", LEFTCTRLKEY},
      {"CAPSLOCKKEY", CAPSLOCKKEY},
      {"RIGHTSHIFTKEY", RIGHTSHIFTKEY},
      {"LEFTSHIFTKEY", LEFTSHIFTKEY},
      {"ESCKEY", ESCKEY},
      {"ONEKEY", ONEKEY},
      {"TABKEY", TABKEY},
      {"QKEY", QKEY},
      {"AKEY", AKEY},
      {"SKEY", SKEY},
      {"NOSCRLKEY", NOSCRLKEY},
      {"TWOKEY", TWOKEY},
      {"THREEKEY", THREEKEY},
      {"WKEY", WKEY},
      {"EKEY", EKEY},
      {"DKEY", DKEY},
      {"FKEY", FKEY},
      {"ZKEY", ZKEY},
      {"XKEY", XKEY},
      {"FOURKEY", FOURKEY},
      {"FIVEKEY", FIVEKEY},
      {"RKEY", RKEY},
      {"TKEY", TKEY},
      {"GKEY", GKEY},
      {"HKEY", HKEY},
      {"CKEY", CKEY},
      {"VKEY", VKEY},
      {"SIXKEY", SIXKEY},
      {"SEVENKEY", SEVENKEY},
      {"YKEY", YKEY},
      {"UKEY", UKEY},
      {"JKEY", JKEY},
      {"KKEY", KKEY},
      {"BKEY", BKEY},
      {"NKEY", NKEY},
      {"EIGHTKEY", EIGHTKEY},
      {"NINEKEY", NINEKEY},
      {"IKEY", IKEY},
      {"OKEY", OKEY},
      {"LKEY", LKEY},
      {"MKEY", MKEY},
      {"ZEROKEY", ZEROKEY},
      {"MINUSKEY", MINUSKEY},
      {"PKEY", PKEY},
      {"LEFTBRACKETKEY", LEFTBRACKETKEY},
      {"SEMICOLONKEY", SEMICOLONKEY},
      {"COMMAKEY", COMMAKEY},
      {"QUOTEKEY", QUOTEKEY},
      {"RETKEY", RETKEY},
      {"PERIODKEY", PERIODKEY},
      {"VIRGULEKEY", VIRGULEKEY},
      {"ACCENTGRAVEKEY", ACCENTGRAVEKEY},
      {"EQUALKEY", EQUALKEY},
      {"RIGHTBRACKETKEY", RIGHTBRACKETKEY},
      {"BACKSLASHKEY", BACKSLASHKEY},
      {"PAD1", PAD1},
      {"PAD0", PAD0},
      {"LINEFEEDKEY", LINEFEEDKEY},
      {"BACKSPACEKEY", BACKSPACEKEY},
      {"DELKEY", DELKEY},
      {"PAD4", PAD4},
      {"PAD2", PAD2},
      {"PAD3", PAD3},
      {"PADPERIOD", PADPERIOD},
      {"PAD7", PAD7},
      {"PAD8", PAD8},
      {"PAD5", PAD5},
      {"PAD6", PAD6},
      {"PADPF2", PADPF2},
      {"PADPF1", PADPF1},
      {"LEFTARROWKEY", LEFTARROWKEY},
      {"DOWNARROWKEY", DOWNARROWKEY},
      {"PAD9", PAD9},
      {"PADMINUS", PADMINUS},
      {"PADCOMMA", PADCOMMA},
      {"PADPF4", PADPF4},
      {"PADPF3", PADPF3},
      {"RIGHTARROWKEY", RIGHTARROWKEY},
      {"UPARROWKEY", UPARROWKEY},
      {"PADENTER", PADENTER},
      {"SPACEKEY", SPACEKEY},
      {"RIGHTMOUSE", RIGHTMOUSE},
      {"MIDDLEMOUSE", MIDDLEMOUSE},
      {"LEFTMOUSE", LEFTMOUSE},
      {"MENUBUTTON", MENUBUTTON},
      {"LEFTALTKEY", LEFTALTKEY},
      {"RIGHTALTKEY", RIGHTALTKEY},
      {"RIGHTCTRLKEY", RIGHTCTRLKEY},
      {"F1KEY", F1KEY},
      {"F2KEY", F2KEY},
      {"F3KEY", F3KEY},
      {"F4KEY", F4KEY},
      {"F5KEY", F5KEY},
      {"F6KEY", F6KEY},
      {"F7KEY", F7KEY},
      {"F8KEY", F8KEY},
      {"F9KEY", F9KEY},
      {"F10KEY", F10KEY},
      {"F11KEY", F11KEY},
      {"F12KEY", F12KEY},
      {"PRINTSCREENKEY", PRINTSCREENKEY},
      {"SCROLLLOCKKEY", SCROLLLOCKKEY},
      {"PAUSEKEY", PAUSEKEY},
      {"INSERTKEY", INSERTKEY},
      {"HOMEKEY", HOMEKEY},
      {"PAGEUPKEY", PAGEUPKEY},
      {"ENDKEY", ENDKEY},
      {"PAGEDOWNKEY", PAGEDOWNKEY},
      {"NUMLOCKKEY", NUMLOCKKEY},
      {"PADVIRGULEKEY", PADVIRGULEKEY},
      {"PADASTERKEY", PADASTERKEY},
      {"PADPLUSKEY", PADPLUSKEY},
      {"MOUSEX", MOUSEX},
      {"MOUSEY", MOUSEY},
      {"CURSORX", CURSORX},
      {"CURSORY", CURSORY},
      {"KEYBD", KEYBD},
      {"RAWKEYBD", RAWKEYBD},
      {"VALMARK", VALMARK},
      {"GERROR", GERROR},
      {"REDRAW", REDRAW},
      {"WMSEND", WMSEND},
      {"WMREPLY", WMREPLY},
      {"WMGFCLOSE", WMGFCLOSE},
      {"WMTXCLOSE", WMTXCLOSE},
      {"MODECHANGE", MODECHANGE},
      {"INPUTCHANGE", INPUTCHANGE},
      {"QFULL", QFULL},
      {"PIECECHANGE", PIECECHANGE},
      {"WINCLOSE", WINCLOSE},
      {"QREADERROR", QREADERROR},
      {"WINFREEZE", WINFREEZE},
      {"WINTHAW", WINTHAW},
      {"REDRAWICONIC", REDRAWICONIC},
      {"WINQUIT", WINQUIT},
      {"DEPTHCHANGE", DEPTHCHANGE}};
  auto it = names.find(word);
  if (it != names.end()) {
    *out = it->second;
    return true;
  }
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end || v <= 0 || v >= 1024) return false;
  *out = int32_t(v);
  return true;
}

// A whole word of digits within lowest .. highest (a 16-bit value unless given).
bool number(const std::string& word, int32_t* out, long lowest = -32768, long highest = 32767) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end || errno != 0 || v < lowest || v > highest) return false;
  *out = int32_t(v);
  return true;
}

bool unescape(const std::string& in, std::string* out) {
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (++i >= in.size()) return false;
    switch (in[i]) {
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case 'e': out->push_back('\x1b'); break;
      case '\\': out->push_back('\\'); break;
      case 'x': {
        if (i + 2 >= in.size() + 0 || !std::isxdigit(uint8_t(in[i + 1])) ||
            !std::isxdigit(uint8_t(in[i + 2])))
          return false;
        out->push_back(char(std::strtol(in.substr(i + 1, 2).c_str(), nullptr, 16)));
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

[[noreturn]] void bad(const char* path, int line, const char* why) {
  std::fprintf(stderr, "irisgl: %s line %d: %s\n", path, line, why);
  std::exit(2);
}

void load() {
  script.loaded = true;
  const char* path = std::getenv("ZELKO_EVENTS");
  if (!path || !*path) return;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "irisgl: cannot read the event script %s\n", path);
    std::exit(2);
  }
  script.active = true;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') continue;
    std::istringstream words(text.substr(start));
    std::string op, w1, w2, rest;
    words >> op;
    Command c;
    c.line = line;
    int32_t dev = 0, value = 0;
    if (op == "event" || op == "press" || op == "release" || op == "click") {
      words >> w1;
      if (!deviceNumber(w1, &dev)) bad(path, line, "unknown device");
      if (op == "event") {
        words >> w2;
        if (!number(w2, &value)) bad(path, line, "bad value");
      }
      if (words >> rest) bad(path, line, "extra words");
      c.op = Op::Event;
      c.a = dev;
      c.b = op == "release" ? 0 : op == "event" ? value : 1;
      script.commands.push_back(c);
      if (op == "click") {
        c.b = 0;
        script.commands.push_back(c);
      }
    } else if (op == "key") {
      std::string chars;
      size_t at = text.find("key", start) + 3;
      if (at >= text.size() || !unescape(text.substr(at + 1), &chars) || chars.empty())
        bad(path, line, "bad text");
      for (char ch : chars) {
        c.op = Op::Event;
        c.a = KEYBD;
        c.b = uint8_t(ch);
        script.commands.push_back(c);
      }
    } else if (op == "move") {
      words >> w1 >> w2;
      if (!number(w1, &c.a) || !number(w2, &c.b) || (words >> rest))
        bad(path, line, "move needs two coordinates");
      c.op = Op::Move;
      script.commands.push_back(c);
    } else if (op == "pressure") {
      words >> w1;
      char* end = nullptr;
      c.f = std::strtof(w1.c_str(), &end);
      if (w1.empty() || *end || !(c.f >= 0 && c.f <= 1) || (words >> rest))
        bad(path, line, "pressure needs a value from 0 to 1");
      c.op = Op::Pressure;
      script.commands.push_back(c);
    } else if (op == "later") {
      words >> w1;
      if (!number(w1, &c.a, 0, 1000000) || (words >> rest))
        bad(path, line, "later needs a number of seconds from 0 to 1000000");
      c.op = Op::Later;
      script.commands.push_back(c);
    } else if (op == "idle") {
      if (words >> rest) bad(path, line, "extra words");
      c.op = Op::Idle;
      script.commands.push_back(c);
    } else if (op == "screenshot") {
      words >> c.text;
      if (c.text.empty() || (words >> rest)) bad(path, line, "screenshot needs one file name");
      c.op = Op::Screenshot;
      script.commands.push_back(c);
    } else {
      bad(path, line, "unknown command");
    }
  }
}

// Runs one command; true when it changed the input state.
bool run(const Command& c) {
  switch (c.op) {
    case Op::Event:
      pushEvent(Device(c.a), short(c.b));
      return true;
    case Op::Move:
      pushEvent(MOUSEX, short(c.a));
      pushEvent(MOUSEY, short(c.b));
      return true;
    case Op::Pressure:
      script.pressure = c.f;
      return false;
    case Op::Later:
      script.secondsAhead += c.a;
      return false;
    case Op::Screenshot:
      if (!irisgl::screenshot(c.text.c_str()))
        std::fprintf(stderr, "irisgl: event script line %d: cannot write %s: %s\n", c.line,
                     c.text.c_str(), std::strerror(errno));
      return false;
    case Op::Idle:
      return false;
  }
  return false;
}

}  // namespace

bool replayActive() {
  if (!script.loaded) load();
  return script.active;
}

bool replayStep(bool block) {
  if (!replayActive()) return false;
  while (script.next < script.commands.size()) {
    const Command& c = script.commands[script.next];
    if (c.op == Op::Idle && !block) return true;
    ++script.next;
    bool changed = run(c);
    if (!block && changed) {
      if (c.op == Op::Move) {
        script.unread.set(MOUSEX);
        script.unread.set(MOUSEY);
      } else if (c.op == Op::Event && c.a >= 0 && c.a < 1024) {
        script.unread.set(size_t(c.a));
      }
    }
    if (block ? !queueEmpty() : changed) return true;
  }
  return !queueEmpty();
}

void replayRead(Device dev) {
  if (dev < 1024) script.unread.reset(dev);
}

}  // namespace irisgl::detail

bool irisgl::replayAdvance() {
  using namespace irisgl::detail;
  if (!replayActive()) return false;
  if (script.unread.any() && script.next < script.commands.size() &&
      script.commands[script.next].op == Op::Idle && script.heldAt != script.next) {
    script.heldAt = script.next;
    script.unread.reset();
    return true;
  }
  while (script.next < script.commands.size())
    if (run(script.commands[script.next++])) return true;
  return false;
}

void irisgl::replayWaitForInput() {
  if (!irisgl::detail::replayActive()) return;
  while (!replayAdvance()) {
    short value = 0;
    qread(&value);
  }
}

float irisgl::replayPressure() {
  irisgl::detail::replayActive();
  return irisgl::detail::script.pressure;
}

int64_t irisgl::replaySecondsAhead() {
  irisgl::detail::replayActive();
  return irisgl::detail::script.secondsAhead;
}
