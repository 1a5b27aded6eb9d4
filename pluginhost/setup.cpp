// Plug-in setup files: the values of the 64 control slots, the channels of the animated
// controls and the frame size they were made for, as keyword text in the plug-in's setup
// directory (setups/<button> under the plug-in directory).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/error.h"
#include "base/home.h"
#include "channels/chEdit.h"
#include "channels/chIO.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "pluginhost/pluginhost.h"
#include "shell/library.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

namespace {

const char* const SetupKeywords[] = {"Name",        "frameHeight", "frameWidth",    "BRIVO_OFF", "BRIVO_PUP",
                                     "BRIVO_INT",   "BRIVO_FLOAT", "BRIVO_COLOR",   "BRIVO_BOOL", "BRIVO_CHANNEL",
                                     "End",         "BRIVO_STRING", nullptr};
enum { KeyName, KeyHeight, KeyWidth, KeyOff, KeyPup, KeyInt, KeyFloat, KeyColor, KeyBool, KeyChannel, KeyEnd, KeyString };

bool keyed(int32_t slot) { return slot >= 6 && BrivoChannels[slot] && ChGetSize(BrivoChannels[slot]) > 0; }

// False when a channel could not be written: the channel writer leaves an empty block for a
// channel holding a number no reader takes, and every slot is still written so the file reads.
bool writeSlots(FILE* f) {
  bool written = true;
  for (int32_t slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot) {
    const BrivoControlEntry& e = BrivoControls[slot];
    switch (e.Kind) {
      case BrivoKindPup: std::fprintf(f, "BRIVO_PUP  %i \n", int(static_cast<BrivoPupControl*>(e.Control)->value)); break;
      case BrivoKindInt: std::fprintf(f, "BRIVO_INT  %i \n", int(static_cast<BrivoIntControl*>(e.Control)->value)); break;
      case BrivoKindFloat:
        std::fprintf(f, "BRIVO_FLOAT  %.3g \n", double(static_cast<BrivoFloatControl*>(e.Control)->value));
        break;
      case BrivoKindColor: std::fprintf(f, "BRIVO_COLOR  %u \n", unsigned(static_cast<BrivoColorControl*>(e.Control)->value)); break;
      case BrivoKindBoolean:
        std::fprintf(f, "BRIVO_BOOL  %i \n", static_cast<BrivoBooleanControl*>(e.Control)->value ? 1 : 0);
        break;
      case BrivoKindString: {
        char text[BRIVO_STRING_SIZE];
        BrivoCopyText(text, static_cast<BrivoStringControl*>(e.Control)->value, sizeof text);
        std::fprintf(f, "BRIVO_STRING %s\n", text[0] ? text : "<null>");
        break;
      }
      default: std::fputs("BRIVO_OFF \n", f); break;
    }
    if ((e.Kind == BrivoKindInt || e.Kind == BrivoKindFloat) && keyed(slot)) {
      std::fprintf(f, "BRIVO_CHANNEL  %i \n", int(slot));
      written = ChSaveOneAscii(f, BrivoChannels[slot]) != 0 && written;
    }
  }
  return written;
}

// The channels the body gave an entry.
bool ChannelsRead[BRIVO_CONTROL_SLOTS];

// What a load may change, taken before it reads: the controls' values and the channels.
class Snapshot {
 public:
  Snapshot() {
    for (int32_t slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot) {
      const BrivoControlEntry& e = BrivoControls[slot];
      Value& v = values_[slot];
      switch (e.Kind) {
        case BrivoKindPup: v.i = static_cast<BrivoPupControl*>(e.Control)->value; break;
        case BrivoKindInt: v.i = static_cast<BrivoIntControl*>(e.Control)->value; break;
        case BrivoKindFloat: v.f = static_cast<BrivoFloatControl*>(e.Control)->value; break;
        case BrivoKindColor: v.u = static_cast<BrivoColorControl*>(e.Control)->value; break;
        case BrivoKindBoolean: v.i = static_cast<BrivoBooleanControl*>(e.Control)->value; break;
        case BrivoKindString:
          BrivoCopyText(v.s, static_cast<BrivoStringControl*>(e.Control)->value, sizeof v.s);
          break;
        default: break;
      }
      if (BrivoChannels[slot]) {
        channels_[slot] = ChAllocate("");
        ChCopyInnarsNoCB(BrivoChannels[slot], channels_[slot]);
      }
    }
  }
  ~Snapshot() {
    for (ChannelStruct*& c : channels_)
      if (c) ChDispose(&c);
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  void restore() const {
    for (int32_t slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot) {
      const BrivoControlEntry& e = BrivoControls[slot];
      const Value& v = values_[slot];
      switch (e.Kind) {
        case BrivoKindPup: static_cast<BrivoPupControl*>(e.Control)->value = v.i; break;
        case BrivoKindInt: static_cast<BrivoIntControl*>(e.Control)->value = v.i; break;
        case BrivoKindFloat: static_cast<BrivoFloatControl*>(e.Control)->value = v.f; break;
        case BrivoKindColor: static_cast<BrivoColorControl*>(e.Control)->value = v.u; break;
        case BrivoKindBoolean: static_cast<BrivoBooleanControl*>(e.Control)->value = uint8_t(v.i); break;
        case BrivoKindString: BrivoCopyText(static_cast<BrivoStringControl*>(e.Control)->value, v.s, BRIVO_STRING_SIZE); break;
        default: break;
      }
      if (BrivoChannels[slot] && channels_[slot]) {
        ChClear(BrivoChannels[slot]);
        ChCopyInnarsNoCB(channels_[slot], BrivoChannels[slot]);
      }
    }
  }

 private:
  struct Value {
    int32_t i = 0;
    float f = 0;
    uint32_t u = 0;
    char s[BRIVO_STRING_SIZE] = {};
  };
  Value values_[BRIVO_CONTROL_SLOTS];
  ChannelStruct* channels_[BRIVO_CONTROL_SLOTS] = {};
};

// Whether a Float read is what a range end is written as: the three digits kept put an end of
// more digits just past itself.
bool writtenAs(float x, float end) {
  char a[32], b[32];
  std::snprintf(a, sizeof a, "%.3g", double(x));
  std::snprintf(b, sizeof b, "%.3g", double(end));
  return std::strcmp(a, b) == 0;
}

// One entry of the body for `slot`; false when the file does not fit the plug-in.
bool readEntry(FILE* f, int key, int32_t slot) {
  if (key == KeyOff) return true;
  if (slot < 0 || slot >= BRIVO_CONTROL_SLOTS) return false;
  const BrivoControlEntry& e = BrivoControls[slot];
  int32_t i = 0;
  float x = 0;
  switch (key) {
    case KeyPup: {
      if (e.Kind != BrivoKindPup || !ChGetInt(f, &i)) return false;
      auto* pup = static_cast<BrivoPupControl*>(e.Control);
      // A pop-up of no items holds 0 (BrivoCheckControls), which its setup is written with.
      const int32_t items = std::clamp(pup->count, 0, BRIVO_PUP_TITLES);
      if (i < 0 || i >= std::max(items, 1)) return false;
      pup->value = i;
      return true;
    }
    // Numbers are held to their control's range as pop-up indices are to the items: the file is
    // the user's to edit, and the plug-in takes the value as it stands. A size follows the
    // frame, past its range when a setup made on a larger frame was rescaled and saved again:
    // it keeps any finite value. NaN is in no range. A range the checks hold no value to
    // (ends high first, or NaN) refuses none either, so that what they keep loads back.
    case KeyInt: {
      if (e.Kind != BrivoKindInt || !ChGetInt(f, &i)) return false;
      auto* c = static_cast<BrivoIntControl*>(e.Control);
      if (BrivoHeldToRange(e) && (i < c->minimum || i > c->maximum)) return false;
      c->value = i;
      return true;
    }
    case KeyFloat: {
      if (e.Kind != BrivoKindFloat || !ChGetFloat(f, &x)) return false;
      auto* c = static_cast<BrivoFloatControl*>(e.Control);
      if (!std::isfinite(x)) return false;
      if (BrivoHeldToRange(e)) {
        if (x < c->minimum && writtenAs(x, c->minimum)) x = c->minimum;
        if (x > c->maximum && writtenAs(x, c->maximum)) x = c->maximum;
        if (!(x >= c->minimum && x <= c->maximum)) return false;
      }
      c->value = x;
      return true;
    }
    case KeyBool:
      if (e.Kind != BrivoKindBoolean || !ChGetInt(f, &i)) return false;
      static_cast<BrivoBooleanControl*>(e.Control)->value = uint8_t(i != 0);
      return true;
    case KeyColor: {
      // Read as a word into a number of its own: a value must fit the 32-bit colour.
      char word[32];
      if (e.Kind != BrivoKindColor || !ChGetString(f, word)) return false;
      char* end = nullptr;
      errno = 0;
      const unsigned long long v = std::strtoull(word, &end, 10);
      if (end == word || *end || errno || v > 0xFFFFFFFFull) return false;
      static_cast<BrivoColorControl*>(e.Control)->value = uint32_t(v);
      return true;
    }
    case KeyString: {
      if (e.Kind != BrivoKindString) return false;
      char* line = ChGetLine(f);
      std::string text = line ? line : "";
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (!text.empty() && text.front() == ' ') text.erase(0, 1);
      if (text == "<null>") text.clear();
      if (text.size() > size_t(BrivoTextMax)) return false;
      BrivoCopyText(static_cast<BrivoStringControl*>(e.Control)->value, text.c_str(), BRIVO_STRING_SIZE);
      return true;
    }
    case KeyChannel: {
      if (!ChGetInt(f, &i) || !BrivoChannels[slot]) return false;
      // The block opens with "Channel" and the channel's name, the rest of that line: the name
      // is the control's title, which may hold blanks and the words the block is read by
      // ("Size", "Value", "End"). The block's reader would take those for its own.
      char word[16];
      if (!ChGetString(f, word) || std::strcmp(word, "Channel") != 0 || !ChGetLine(f)) return false;
      // Read aside and taken whole: a block cut short leaves the control's animation as it was,
      // also where a load keeps what it read before its failure.
      ChannelStruct* read = ChAllocate("");
      ChCopyInnarsNoCB(BrivoChannels[slot], read);
      ChReset(read);
      const bool whole = ChReadOneAscii(f, read) == 1;
      if (whole) {
        ChClear(BrivoChannels[slot]);
        ChCopyInnarsNoCB(read, BrivoChannels[slot]);
        ChannelsRead[slot] = true;
      }
      ChDispose(&read);
      return whole;
    }
    default: return false;
  }
}

// The body after the header; the file's frame size in `width` and `height`.
bool readBody(FILE* f, int32_t* width, int32_t* height) {
  int32_t slot = 0;
  for (;;) {
    char word[64];
    if (!ChGetString(f, word)) return false;
    const int key = ChTokenParse(SetupKeywords, word);
    switch (key) {
      case KeyEnd: return true;
      case KeyName:
        // The button title, which may hold blanks, is the rest of its line.
        if (!ChGetLine(f)) return false;
        slot = 0;
        break;
      case KeyHeight:
        if (!ChGetInt(f, height)) return false;
        break;
      case KeyWidth:
        if (!ChGetInt(f, width)) return false;
        break;
      case KeyChannel:
        if (!readEntry(f, key, slot - 1)) return false;
        break;
      case KeyOff: case KeyPup: case KeyInt: case KeyFloat: case KeyColor: case KeyBool: case KeyString:
        if (!readEntry(f, key, slot)) return false;
        ++slot;
        break;
      default: return false;
    }
  }
}

double scaled(int32_t flags, double value, double sx, double sy) {
  if (flags & BRIVO_HORIZONTAL_SIZE) return value * sx;
  if (flags & BRIVO_VERTICAL_SIZE) return value * sy;
  return value;
}

// A scaled value as the control holds it: a file's value times a large ratio saturates at the
// ends of the type instead of overflowing it.
int32_t scaledInt(int32_t flags, double value, double sx, double sy) {
  return int32_t(std::clamp(scaled(flags, value, sx, sy), double(INT32_MIN), double(INT32_MAX)));
}
float scaledFloat(int32_t flags, double value, double sx, double sy) {
  const double v = scaled(flags, value, sx, sy);
  return std::isnan(v) ? float(v) : float(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
}

}  // namespace

std::string BrivoPrepareSetupDirectory() {
  std::string dir = BrivoDirectory;
  if (!dir.empty() && dir[0] == '~') dir = std::string(BaseDirectory) + dir.substr(1);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  dir += "/setups";
  // Readable by all and writable by their owner only. A plug-in's folder made here goes to the
  // user who started zelko, as the setups written into it do; the folder of folders stays
  // root's, so that no user can put a link to another place where a plug-in's folder was.
  const std::string slot = dir + "/" + BrivoPluginName();
  for (const std::string& d : {dir, slot}) {
    if (access(d.c_str(), F_OK) == 0) continue;
    if (mkdir(d.c_str(), 0755) != 0) {
      if (errno == EEXIST) continue;
      ErrorUnix("%s", d.c_str());
    }
    if (d != slot) continue;
    const int fd = open(d.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool given = fd >= 0 && (geteuid() != 0 || fchown(fd, getuid(), getgid()) == 0);
    const int e = errno;
    if (fd >= 0) close(fd);
    if (!given) {
      errno = e;
      ErrorUnix("%s", d.c_str());
    }
  }
  dir += "/";
  dir += BrivoPluginName();
  BrivoCopyText(BrivoSetupDirectory, dir.c_str(), sizeof BrivoSetupDirectory);
  return dir;
}

void BrivoWriteSetup(const char* path, bool picture) {
  // A plug-in saving from within its call has not had its records checked yet: what is written
  // is what a load takes back.
  BrivoCheckControls();
  // A setup whose animation could not all be written leaves the old file in place.
  bool refused = false;
  const bool written = BrivoReplaceFile(path, BrivoFileMode, [&refused](FILE* f) {
    ChSetIndentLevel(0);
    ChPutStringToken(f, "BrivoFileVersion", "1");
    const std::time_t now = std::time(nullptr);
    char date[64];
    BrivoCopyText(date, std::ctime(&now), sizeof date);
    date[strcspn(date, "\n")] = 0;
    ChPutStringToken(f, "CreationDate", date);
    ChPutCR(f);
    std::fprintf(f, "Name %s \n", BrivoSlotNames[BrivoCurrentSlot]);
    std::fprintf(f, "frameHeight %i \n", int(FrameHeight));
    std::fprintf(f, "frameWidth %i \n", int(FrameWidth));
    refused = !writeSlots(f);
    std::fputs("End\n", f);
    return !refused;
  });
  if (!written) {
    // A refused channel leaves the stream sound, so errno names no fault of its own.
    if (refused) errno = EINVAL;
    ErrorUnix("%s", path);
  }
  if (picture && BrivoShownBuffer) LibrarySaveProxy(path, BrivoShownBuffer);
}

void BrivoReadSetup(const char* path, bool strict) {
  const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  FILE* f = fd >= 0 ? fdopen(fd, "r") : nullptr;
  if (!f) {
    // Nothing is changed. The user who asked for the setup learns it was not loaded; a
    // plug-in's own load (as it opens, before it ever saved one) says nothing.
    const int saved = errno;
    if (fd >= 0) close(fd);
    if (!strict) return;
    char text[BrivoPathSize + 64];
    std::snprintf(text, sizeof text, "Brivo loading file:  cannot open %s: %s\n", path, std::strerror(saved));
    brivoMessage(text);
    return;
  }
  struct Closer {
    FILE*& f;
    ~Closer() {
      if (f) std::fclose(f);
    }
  } closer{f};
  // The file is read into the live controls and channels; a strict load that fails puts
  // them back as they were, so a bad file never costs the animation.
  BrivoBuildChannels();
  const Snapshot before;
  for (bool& read : ChannelsRead) read = false;
  BrivoAnimationChanged = 1;
  float version = 0;
  if (ChGetFloatToken(f, "BrivoFileVersion", &version)) {
    ChGetLine(f);
    ChGetLine(f);
  } else {
    char text[BrivoPathSize + 64];
    std::snprintf(text, sizeof text, "Brivo loading file:  Error reading file header %s\n", path);
    brivoMessage(text);
  }
  if (version != 1.0f) {
    std::fclose(f);
    f = nullptr;
    errno = EINVAL;
    ErrorUnix("%s", path);
  }
  int32_t width = 0, height = 0;
  const bool good = readBody(f, &width, &height);
  BrivoCheckControls();
  if (!good) {
    if (strict) {
      before.restore();
      std::fclose(f);
      f = nullptr;
      Error(BrivoErrorSetup, path);
    }
    brivoMessage("Incompatible Brivo setup file: initial values not set properly.\n");
  }
  // A whole file is the whole animation: channels it has no entry for have no keys.
  if (good)
    for (int32_t slot = 6; slot < BRIVO_CONTROL_SLOTS; ++slot)
      if (BrivoChannels[slot] && !ChannelsRead[slot]) ChClear(BrivoChannels[slot]);
  std::fclose(f);
  f = nullptr;
  if (width > 0 && height > 0 && (width != FrameWidth || height != FrameHeight)) BrivoRescaleControls(width, height);
  // The animation loaded becomes the editor's undo copy: an undo never brings back channels
  // older than the load.
  if (BrivoChannelEditor) CeBackupChannel(BrivoChannelEditor);
  MenuDisplay();
}

void BrivoRescaleControls(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const double sx = double(FrameWidth) / width, sy = double(FrameHeight) / height;
  for (int32_t slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot) {
    const BrivoControlEntry& e = BrivoControls[slot];
    if (e.Kind == BrivoKindFloat) {
      auto* c = static_cast<BrivoFloatControl*>(e.Control);
      c->value = scaledFloat(e.Flags, c->value, sx, sy);
    } else if (e.Kind == BrivoKindInt) {
      auto* c = static_cast<BrivoIntControl*>(e.Control);
      c->value = scaledInt(e.Flags, c->value, sx, sy);
    } else {
      continue;
    }
    ChannelStruct* channel = slot >= 6 ? BrivoChannels[slot] : nullptr;
    if (!channel || !(e.Flags & (BRIVO_HORIZONTAL_SIZE | BRIVO_VERTICAL_SIZE))) continue;
    for (int32_t k = 0; k < ChGetSize(channel); ++k) {
      ChKeyStruct* key = ChGetKeyFromIndex(channel, k);
      if (!key) continue;
      const float v = e.Kind == BrivoKindInt ? float(scaledInt(e.Flags, ChKeyGetValue(key), sx, sy))
                                             : scaledFloat(e.Flags, ChKeyGetValue(key), sx, sy);
      ChSetValue(channel, v);
      ChKey(channel, ChKeyGetFrame(key), 1);
    }
  }
}
