// The V-LAN command set against the simulated controller, one call a line of
// tests/vtr/data/vlan_commands.txt: the bytes the controller received, the status and what
// the call gave back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/arena/arena.h"
#include "tests/vtr/vlan_controller.h"
#include "vtr/vlan.h"
#include "vtr/vlancmd.h"
#include "vtr/vlanerror.h"

namespace {

using Args = std::vector<std::string>;
using Call = std::function<int32_t(VlanStruct*, const Args&, std::string&)>;

// "*N:c" is N characters c.
std::string Text(const std::string& a) {
  // Arguments are split at white space, so an empty one could not be written down; two quote
  // characters stand for it.
  if (a == "\"\"") return "";
  // Four characters is the shortest form that can repeat: "*3:x" gives "xxx". Only the character
  // right after the colon counts, and a lone "*" or "*3:" falls through and is taken literally.
  // What stands between star and colon must be a number, or std::stoi throws.
  if (a.size() > 3 && a[0] == '*') {
    size_t colon = a.find(':');
    if (colon != std::string::npos && colon + 1 < a.size())
      return std::string(size_t(std::stoi(a.substr(1, colon - 1))), a[colon + 1]);
  }
  return a;
}
// An underscore stands for a space, which the splitting of the line would otherwise swallow. Only
// the first character of a longer word is used.
char Char(const std::string& a) { return a == "_" ? ' ' : a[0]; }
int32_t Int(const std::string& a) { return std::stoi(a); }
// Three notations: "-" is the empty list, "3*7" is the value 7 three times (count first), and
// "1,2,5" is the items as written. The repeat form lets one short row pass a list longer than a
// call accepts.
std::vector<int32_t> List(const std::string& a) {
  std::vector<int32_t> out;
  if (a == "-") return out;
  if (size_t star = a.find('*'); star != std::string::npos)
    return std::vector<int32_t>(size_t(std::stoi(a.substr(0, star))), std::stoi(a.substr(star + 1)));
  std::stringstream in(a);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoi(item));
  return out;
}
// The fields are not padded, so expected times in the data must be written like "0:0:1:5", not
// "00:00:01:05".
std::string Time(int32_t h, int32_t m, int32_t s, int32_t f) {
  return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s) + ":" +
         std::to_string(f);
}

// A caller's buffer of n characters with a guard byte after it, which no call may touch.
struct Chars {
  // The buffer starts as zeros, so one that the call left alone reads back as an empty string;
  // only the extra last byte is set to the guard.
  explicit Chars(int n) : n(n), buf(size_t(n) + 1, 0) { buf[size_t(n)] = '#'; }
  char* data() { return buf.data(); }
  std::string text() const {
    EXPECT_EQ(buf[size_t(n)], '#') << "written past its " << n << " characters";
    // The scan is limited to n, so a call that fills the buffer without a terminator is still read
    // correctly and the guard never becomes part of the text. A zero byte earlier on ends the text
    // there.
    return std::string(buf.data(), strnlen(buf.data(), size_t(n)));
  }
  int n;
  std::vector<char> buf;
};

// Builds the map from command name to a wrapper that turns the words of a data line into typed
// arguments and writes what came back into the string. The macros below make each line of
// vlancmd.def an assignment into c; commands of an irregular shape are added by hand after the
// include. A name assigned twice would silently keep the later wrapper.
std::map<std::string, Call> Calls() {
  std::map<std::string, Call> c;
#define VLAN_ECHO(name, mn, ver) \
  c[#name] = [](VlanStruct* v, const Args&, std::string&) { return VlanCmd##name(v); };
// The limits from the table are dropped here on purpose of the expansion: the wrapper passes the
// number as it stands, so a row can hand the call a value out of range. The wrappers index their
// arguments without a check, so a row must supply as many words as its wrapper reads.
#define VLAN_INT(name, mn, ver, min, max, bare) \
  c[#name] = [](VlanStruct* v, const Args& a, std::string&) { return VlanCmd##name(v, Int(a[0])); };
// The three zeros only fill the parameter list of VLAN_INT, whose expansion does not use them.
#define VLAN_SPEED(name, mn, ver, limit) VLAN_INT(name, mn, ver, 0, 0, 0)
#define VLAN_TIME(name, mn, ver)                                                    \
  c[#name] = [](VlanStruct* v, const Args& a, std::string&) {                       \
    return VlanCmd##name(v, Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3]));            \
  };
// The temporary string lives until the end of the full expression, so its pointer is valid for the
// whole call but not after the return.
#define VLAN_STRING(name, mn, ver)                                                        \
  c[#name] = [](VlanStruct* v, const Args& a, std::string&) {                             \
    return VlanCmd##name(v, Text(a[0]).c_str());                                          \
  };
#define VLAN_CHOICE(name, mn, ver, chars, status) \
  c[#name] = [](VlanStruct* v, const Args& a, std::string&) { return VlanCmd##name(v, Char(a[0])); };
#define VLAN_CHOICE2(name, mn, ver, c1, st1, c2, st2)                                 \
  c[#name] = [](VlanStruct* v, const Args& a, std::string&) {                         \
    return VlanCmd##name(v, Char(a[0]), Char(a[1]));                                  \
  };
// The vector is a named local so that the pointer from data() stays valid during the call. For "-"
// the count passed is 0.
#define VLAN_LIST(name, mn, ver, min, max)                                                \
  c[#name] = [](VlanStruct* v, const Args& a, std::string&) {                             \
    std::vector<int32_t> l = List(a[0]);                                                  \
    return VlanCmd##name(v, l.data(), int32_t(l.size()));                                 \
  };
#define VLAN_DIGITS(name, mn, ver, space) VLAN_LIST(name, mn, ver, 0, 0)
// The buffer has exactly the n characters the table promises, so one byte more lands on the guard.
// The text is taken whatever the status, which lets a row also state what a failed call leaves
// behind.
#define VLAN_GET_CHARS(name, mn, ver, n)                                   \
  c[#name] = [](VlanStruct* v, const Args&, std::string& out) {            \
    Chars b(n);                                                            \
    int32_t st = VlanCmd##name(v, b.data());                               \
    out = b.text();                                                        \
    return st;                                                             \
  };
// The odd starting value shows up as "-12345" when the call does not write its result, which a
// start of 0 would hide.
#define VLAN_GET_INT(name, mn, ver)                                        \
  c[#name] = [](VlanStruct* v, const Args&, std::string& out) {            \
    int32_t x = -12345;                                                    \
    int32_t st = VlanCmd##name(v, &x);                                     \
    out = std::to_string(x);                                               \
    return st;                                                             \
  };
// Here the fields start at zero, so a call that writes nothing reports "0:0:0:0".
#define VLAN_GET_TIME(name, mn, ver)                                       \
  c[#name] = [](VlanStruct* v, const Args&, std::string& out) {            \
    int32_t h = 0, m = 0, s = 0, f = 0;                                    \
    int32_t st = VlanCmd##name(v, &h, &m, &s, &f);                         \
    out = Time(h, m, s, f);                                                \
    return st;                                                             \
  };
#define VLAN_NODE_CHARS(name, mn, ver, bare, n)                            \
  c[#name] = [](VlanStruct* v, const Args& a, std::string& out) {          \
    Chars b(n);                                                            \
    int32_t st = VlanCmd##name(v, Int(a[0]), b.data());                    \
    out = b.text();                                                        \
    return st;                                                             \
  };
// The last value starts at -1 while the time starts at zero, so a call that writes nothing reports
// "0:0:0:0 -1".
#define VLAN_NODE_LOCN(name, mn, ver)                                      \
  c[#name] = [](VlanStruct* v, const Args& a, std::string& out) {          \
    int32_t h = 0, m = 0, s = 0, f = 0, df = -1;                           \
    int32_t st = VlanCmd##name(v, Int(a[0]), &h, &m, &s, &f, &df);         \
    out = Time(h, m, s, f) + " " + std::to_string(df);                     \
    return st;                                                             \
  };
// Expands to nothing: these entries need a wrapper written by hand below. One left out is noticed
// in the first test, where its name is never covered and the map is smaller than VlanCmdCount.
#define VLAN_SPECIAL(name, mn, ver)
#include "vtr/vlancmd.def"
#include "vtr/vlancmd_undef.def"
  // Reads four consecutive words as a time, starting at index at: 0 when the time is the whole
  // argument list, 1 when another argument comes first. For the words "5 1 2 3 4" and at = 1 the
  // result is 1, 2, 3, 4. The wrappers capture it by value because they outlive this function.
  auto time4 = [](const Args& a, size_t at) {
    return std::vector<int32_t>{Int(a[at]), Int(a[at + 1]), Int(a[at + 2]), Int(a[at + 3])};
  };
  c["ClearNode"] = [](VlanStruct* v, const Args&, std::string&) { return VlanCmdClearNode(v); };
  c["JogForward"] = [](VlanStruct* v, const Args&, std::string&) { return VlanCmdJogForward(v); };
  c["EchoOff"] = [](VlanStruct* v, const Args&, std::string& out) {
    int32_t st = VlanCmdEchoOff(v);
    // Reports the flag in the handle rather than anything from the controller, so the row checks
    // that the call updated its own state too.
    out = "echo=" + std::to_string(v->echo_on);
    return st;
  };
  c["EchoOn"] = [](VlanStruct* v, const Args&, std::string& out) {
    // Cleared first, so that a value of 1 afterwards can only come from the call and not from an
    // earlier row.
    v->echo_on = 0;
    int32_t st = VlanCmdEchoOn(v);
    out = "echo=" + std::to_string(v->echo_on);
    return st;
  };
  c["EEOn"] = [](VlanStruct* v, const Args&, std::string& out) {
    int32_t st = VlanCmdEEOn(v);
    // The bits are looked up after the call, under the node the handle has selected at that
    // moment; the result therefore depends on which node earlier rows chose.
    out = "bits=" + std::to_string(v->node_info[v->node].statusBits);
    return st;
  };
  c["EEOff"] = [](VlanStruct* v, const Args&, std::string& out) {
    int32_t st = VlanCmdEEOff(v);
    out = "bits=" + std::to_string(v->node_info[v->node].statusBits);
    return st;
  };
  c["Reset"] = [](VlanStruct* v, const Args& a, std::string&) { return VlanCmdReset(v, Char(a[0])); };
  c["Identify"] = [](VlanStruct* v, const Args&, std::string& out) {
    float version = 0;
    int32_t standard = -1;
    int32_t st = VlanCmdIdentify(v, &version, &standard);
    char text[32];
    // Two decimals hide the rounding of a float: 3.06f prints as "3.06" although its exact value
    // differs slightly.
    std::snprintf(text, sizeof text, "%.2f %d", double(version), standard);
    out = text;
    return st;
  };
  c["NodeAddress"] = [](VlanStruct* v, const Args& a, std::string& out) {
    char type = Char(a[0]);
    int32_t st = VlanCmdNodeAddress(v, type, Int(a[1]));
    // Each type changes a different field of the handle, and the one reported is the one it should
    // change. For any other type the result stays empty, so such a row can only check status and
    // bytes.
    if (type == ' ') out = "node=" + std::to_string(v->node);
    if (type == 'R') out = "record=" + std::to_string(v->record_node);
    if (type == 'S') out = "source=" + std::to_string(v->source_node);
    return st;
  };
  c["GotoLocn"] = [time4](VlanStruct* v, const Args& a, std::string&) {
    auto t = time4(a, 0);
    return VlanCmdGotoLocn(v, t[0], t[1], t[2], t[3]);
  };
  c["LoadTrigger"] = [time4](VlanStruct* v, const Args& a, std::string&) {
    auto t = time4(a, 0);
    return VlanCmdLoadTrigger(v, t[0], t[1], t[2], t[3]);
  };
  c["PulseTimeSet"] = [time4](VlanStruct* v, const Args& a, std::string&) {
    auto t = time4(a, 0);
    return VlanCmdPulseTimeSet(v, t[0], t[1], t[2], t[3]);
  };
  c["RelayTrigger"] = [time4](VlanStruct* v, const Args& a, std::string&) {
    auto t = time4(a, 1);
    return VlanCmdRelayTrigger(v, Int(a[0]), t[0], t[1], t[2], t[3]);
  };
  c["SwitchMemory"] = [time4](VlanStruct* v, const Args& a, std::string&) {
    auto t = time4(a, 1);
    return VlanCmdSwitchMemory(v, Int(a[0]), t[0], t[1], t[2], t[3]);
  };
  c["SwitchTrigger"] = [time4](VlanStruct* v, const Args& a, std::string&) {
    auto t = time4(a, 1);
    return VlanCmdSwitchTrigger(v, Text(a[0]).c_str(), t[0], t[1], t[2], t[3]);
  };
  c["TrackSelectNew"] = [time4](VlanStruct* v, const Args& a, std::string&) {
    auto t = time4(a, 1);
    return VlanCmdTrackSelectNew(v, Text(a[0]).c_str(), t[0], t[1], t[2], t[3]);
  };
  c["VarSpeedChange"] = [time4](VlanStruct* v, const Args& a, std::string&) {
    auto t = time4(a, 1);
    return VlanCmdVarSpeedChange(v, Int(a[0]), t[0], t[1], t[2], t[3]);
  };
  c["VarSpeedPlay"] = [](VlanStruct* v, const Args& a, std::string&) { return VlanCmdVarSpeedPlay(v, Int(a[0])); };
  c["SyncBump"] = [](VlanStruct* v, const Args& a, std::string&) { return VlanCmdSyncBump(v, Int(a[0])); };
  c["SpeedCheck"] = [](VlanStruct* v, const Args& a, std::string& out) {
    // As with the generated integer reads, an unwritten result is visible as "-12345".
    int32_t x = -12345;
    int32_t st = VlanCmdSpeedCheck(v, Int(a[0]), &x);
    out = std::to_string(x);
    return st;
  };
  c["KbdRepeatTime"] = [](VlanStruct* v, const Args& a, std::string&) {
    return VlanCmdKbdRepeatTime(v, Char(a[0]), Int(a[1]));
  };
  c["KbdKeyType"] = [](VlanStruct* v, const Args& a, std::string&) {
    return VlanCmdKbdKeyType(v, Char(a[0]), Int(a[1]), Char(a[2]), Text(a[3]).c_str());
  };
  c["EditSync"] = [](VlanStruct* v, const Args& a, std::string&) { return VlanCmdEditSync(v, Char(a[0])); };
  c["EndCondition"] = [](VlanStruct* v, const Args& a, std::string&) {
    return VlanCmdEndCondition(v, Text(a[0]).c_str());
  };
  c["PassToTransport"] = [](VlanStruct* v, const Args& a, std::string&) {
    return VlanCmdPassToTransport(v, Text(a[0]).c_str());
  };
  c["UserBitSet"] = [](VlanStruct* v, const Args& a, std::string&) {
    return VlanCmdUserBitSet(v, Text(a[0]).c_str());
  };
  c["NodeGroup"] = [](VlanStruct* v, const Args& a, std::string&) {
    std::vector<int32_t> l = List(a[1]);
    return VlanCmdNodeGroup(v, Char(a[0]), l.data(), int32_t(l.size()));
  };
  c["RelayPulse"] = [](VlanStruct* v, const Args& a, std::string&) {
    std::vector<int32_t> l = List(a[0]);
    return VlanCmdRelayPulse(v, l.data(), int32_t(l.size()));
  };
  c["SelectRecord"] = [](VlanStruct* v, const Args& a, std::string&) {
    std::vector<int32_t> l = List(a[0]);
    return VlanCmdSelectRecord(v, l.data(), int32_t(l.size()));
  };
  c["RdNodeSelect"] = [](VlanStruct* v, const Args& a, std::string& out) {
    int32_t x = -12345;
    int32_t st = VlanCmdRdNodeSelect(v, Char(a[0]), &x);
    out = std::to_string(x);
    return st;
  };
  c["LocnCont"] = [](VlanStruct* v, const Args&, std::string& out) {
    int32_t h = 0, m = 0, s = 0, f = 0, df = -1;
    int32_t st = VlanCmdLocnCont(v, &h, &m, &s, &f, &df);
    out = Time(h, m, s, f) + " " + std::to_string(df);
    return st;
  };
  c["LocnStatus"] = [](VlanStruct* v, const Args& a, std::string& out) {
    // Both trailing values start at -1, so a call that stops before filling them is told apart
    // from one that reports 0.
    int32_t h = 0, m = 0, s = 0, f = 0, df = -1, tr = -1;
    int32_t st = VlanCmdLocnStatus(v, Int(a[0]), &h, &m, &s, &f, &df, &tr);
    out = Time(h, m, s, f) + " " + std::to_string(df) + " " + std::to_string(tr);
    return st;
  };
  c["StatusReport"] = [](VlanStruct* v, const Args& a, std::string& out) {
    int32_t tr = -1;
    int32_t st = VlanCmdStatusReport(v, Int(a[0]), &tr);
    out = std::to_string(tr);
    return st;
  };
  c["DeviceType"] = [](VlanStruct* v, const Args&, std::string& out) {
    // Filled with '#' and read with a limit of 4, so the text is bounded even without a
    // terminator: an untouched buffer gives "#### -1", while a terminated three-letter type gives
    // just its letters.
    char type[4] = {'#', '#', '#', '#'};
    int32_t n = -1;
    int32_t st = VlanCmdDeviceType(v, type, &n);
    out = std::string(type, strnlen(type, 4)) + " " + std::to_string(n);
    return st;
  };
  c["DownloadOptionCode"] = [](VlanStruct* v, const Args& a, std::string& out) {
    // Room for a single character and no terminator; a call that added a closing zero would
    // overwrite the guard.
    Chars b(1);
    int32_t st = VlanCmdDownloadOptionCode(v, Text(a[0]).c_str(), b.data());
    out = b.text();
    return st;
  };
  c["EditClockEnable"] = [](VlanStruct* v, const Args& a, std::string& out) {
    int32_t h = 0, m = 0, s = 0, f = 0;
    int32_t st = VlanCmdEditClockEnable(v, Int(a[0]), &h, &m, &s, &f);
    out = Time(h, m, s, f);
    return st;
  };
  c["EditClockRd"] = [](VlanStruct* v, const Args&, std::string& out) {
    int32_t h = 0, m = 0, s = 0, f = 0;
    int32_t st = VlanCmdEditClockRd(v, &h, &m, &s, &f);
    out = Time(h, m, s, f);
    return st;
  };
  c["EditStatus"] = [](VlanStruct* v, const Args&, std::string& out) {
    int32_t x = -1;
    int32_t st = VlanCmdEditStatus(v, &x);
    out = std::to_string(x);
    return st;
  };
  c["EditStatusBinaryRd"] = [](VlanStruct* v, const Args&, std::string& out) {
    Chars b(VlanEditStatusBinarySize);
    int32_t st = VlanCmdEditStatusBinaryRd(v, b.data());
    out = b.text();
    return st;
  };
  c["RelayRd"] = [](VlanStruct* v, const Args&, std::string& out) {
    int32_t x = -1;
    int32_t st = VlanCmdRelayRd(v, &x);
    out = std::to_string(x);
    return st;
  };
  c["SwitchConfigRd"] = [](VlanStruct* v, const Args& a, std::string& out) {
    // The same n sizes the buffer and is passed as the limit, so a row with a small n checks that
    // the call respects the caller's size: the guard sits directly behind it.
    int n = Int(a[1]);
    Chars b(n);
    int32_t st = VlanCmdSwitchConfigRd(v, Text(a[0]).c_str(), b.data(), n);
    out = b.text();
    return st;
  };
  c["SwitchPatternRd"] = [](VlanStruct* v, const Args& a, std::string& out) {
    Chars b(VlanLineSize + 1);
    int32_t st = VlanCmdSwitchPatternRd(v, Char(a[0]), b.data());
    out = b.text();
    return st;
  };
  return c;
}

// Strips spaces only; tabs and carriage returns stay. A string that is empty or all spaces gives
// an empty one, because find_first_not_of then returns npos. For "  ab " a is 2 and b is 3, so two
// characters are kept.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only the pair backslash and r is converted, into one carriage return, and the extra step of
    // i skips the r. Any other backslash, including one at the very end, is copied unchanged.
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'r') {
      out += '\r';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// One row of the data file. call still holds the "@" prefixes and the arguments, bytes is "-" when
// nothing may be sent, and hasOut separates a row that expects an empty result from one that makes
// no claim about it.
struct Case {
  int line;
  std::string call, bytes, answer, out;
  int32_t status;
  bool hasOut;
};

std::vector<Case> ReadCases() {
  std::ifstream in(std::string(ZELKO_SOURCE_DIR) + "/tests/vtr/data/vlan_commands.txt");
  std::vector<Case> cases;
  std::string text;
  // The counter also advances for comments and blank lines, so the number in a failure message is
  // the real line in the data file.
  for (int n = 1; std::getline(in, text); ++n) {
    // The comment mark is looked for in the untrimmed text, so '#' must be in the first column; an
    // indented one would be parsed as a row.
    if (Trim(text).empty() || text[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(text);
    // A bar as the very last character yields no further column. To expect an empty result a row
    // therefore writes two quote characters in the fifth column.
    for (std::string part; std::getline(ss, part, '|');) f.push_back(Trim(part));
    if (f.size() < 4) {
      // Recorded without leaving the function, so one malformed row fails the test but the
      // remaining rows still run.
      ADD_FAILURE() << "line " << n << ": " << text;
      continue;
    }
    // The file order is call, bytes, answer, status, result, whereas the struct keeps the strings
    // together; hence f[4] is placed before f[3].
    cases.push_back({n, f[0], f[1], f[2], f.size() > 4 ? f[4] : "", std::stoi(f[3]), f.size() > 4});
  }
  return cases;
}

// Runs all rows on one handle and one simulated controller: set up the handle, queue the answer,
// make the call, compare, then clear the received bytes for the next row. State that a call leaves
// in the handle carries over, so the order of the rows can matter.
TEST(VlanCommands, EveryCallSendsItsLineAndReadsItsAnswer) {
  // A writable array, because mkdtemp replaces the X characters in place; each run gets a
  // directory of its own.
  char dir[] = "/tmp/zvlcXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ArenaSetDirectory(std::string(dir) + "/run");
  VlanResetWaitMsec = 0;
  SimVlanController sim(306, 'P');
  auto v = std::make_unique<VlanStruct>();
  ASSERT_EQ(VlanInit(v.get(), 0, sim.path().c_str(), 9600), 0);
  // Drops whatever the initialisation sent, so the first row is compared with its own bytes only.
  sim.clearLines();

  std::map<std::string, Call> calls = Calls();
  std::set<std::string> covered;
  std::vector<Case> cases = ReadCases();
  // A data file that cannot be opened gives an empty vector; without this the loop would simply
  // not run.
  ASSERT_GT(cases.size(), 200u);
  for (const Case& c : cases) {
    std::stringstream ss(c.call);
    Args args;
    for (std::string a; ss >> a;) args.push_back(a);
    // Set again for every row, so that a prefix affects only the row it stands in.
    v->version = 3.06f;
    v->video_standard = 0;
    // Prefixes come before the command name and may be combined: "@1.5 @ntsc Name 3" sets version
    // 1.5 and standard 1 and leaves "Name 3". Anything after "@" other than "ntsc" must be a
    // number.
    while (!args.empty() && args[0][0] == '@') {
      if (args[0] == "@ntsc")
        v->video_standard = 1;
      else
        v->version = std::stof(args[0].substr(1));
      args.erase(args.begin());
    }
    ASSERT_FALSE(args.empty()) << "line " << c.line;
    std::string name = args[0];
    args.erase(args.begin());
    auto it = calls.find(name);
    // Must stop the test, since the iterator is dereferenced below.
    ASSERT_NE(it, calls.end()) << "line " << c.line << ": no call " << name;
    covered.insert(name);
    // A dash marks a call that has to be refused before it sends. No answer is queued for it,
    // because an unused one would be left over for the next row.
    bool sends = c.bytes != "-";
    if (sends) {
      SimVlanController::Canned reply;
      if (c.answer == "<silent>") {
        reply.silent = true;
      } else if (c.answer.rfind("<raw>", 0) == 0) {
        reply.raw = true;
        // The five characters of "<raw>" are cut off and the rest goes through Text, so
        // "<raw>*300:x" queues an answer of 300 characters.
        reply.text = Text(c.answer.substr(5));
      } else {
        reply.text = c.answer;
      }
      // Has to happen before the call, which runs to its end on this thread and leaves no later
      // chance to supply an answer.
      sim.queue(reply);
    }
    std::string out;
    int32_t status = it->second(v.get(), args, out);
    EXPECT_EQ(status, c.status) << "line " << c.line << ": " << c.call;
    EXPECT_EQ(sim.bytes(), sends ? Unescape(c.bytes) : "") << "line " << c.line << ": " << c.call;
    if (c.hasOut) { EXPECT_EQ(out, Text(c.out)) << "line " << c.line << ": " << c.call; }
    // Checked for rows with a failing status too: no way out of a call may leave the lock held.
    EXPECT_EQ(v->lock_held, 0) << "line " << c.line;
    sim.clearLines();
  }
  // Nothing arrives late: every refused call sent nothing at all.
  sim.settle();
  EXPECT_EQ(sim.bytes(), "");
  // Every command in the table needs at least one row in the data file, so a new entry without a
  // row fails here.
  for (const VlanCmdEntry& e : VlanCmdTable) EXPECT_TRUE(covered.count(e.name)) << e.name;
  // With every table name covered above and the names unique, equal sizes mean that no wrapper
  // exists for a command outside the table.
  EXPECT_EQ(calls.size(), size_t(VlanCmdCount));

  // The order matters: the handle is closed before its arena is detached, and rmdir removes only
  // empty directories, so the file goes first, then the inner directory, then the outer one.
  VlanUnInit(v.get());
  usdetach(v->arena);
  unlink(v->usinit_fname);
  rmdir((std::string(dir) + "/run").c_str());
  rmdir(dir);
}

// The edit-clock count (0 to 4095 frames) of "QK" and "QL" becomes a time of the handle's own
// standard: split at 25 frames a second on PAL and 30 on NTSC, so that every count in range
// is a time VlanVerifyTime accepts.
TEST(VlanCommands, TheEditClockCountIsATimeOfTheHandlesStandard) {
  char dir[] = "/tmp/zvlcXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ArenaSetDirectory(std::string(dir) + "/run");
  VlanResetWaitMsec = 0;
  SimVlanController sim(306, 'P');
  auto v = std::make_unique<VlanStruct>();
  ASSERT_EQ(VlanInit(v.get(), 0, sim.path().c_str(), 9600), 0);
  v->version = 3.06f;
  struct Row {
    int32_t standard, count;
    const char* time;
  };
  // The counts sit on both sides of each second boundary, 24/25 and 29/30, where the two standards
  // part. The largest, 4095, is 163 seconds and 20 frames at 25 a second, so 2:43:20, but 136
  // seconds and 15 frames at 30, so 2:16:15.
  const Row rows[] = {
      {0, 0, "0:0:0:0"},     {0, 24, "0:0:0:24"},   {0, 25, "0:0:1:0"},   {0, 29, "0:0:1:4"},
      {0, 30, "0:0:1:5"},    {0, 4095, "0:2:43:20"}, {1, 0, "0:0:0:0"},    {1, 24, "0:0:0:24"},
      {1, 25, "0:0:0:25"},   {1, 29, "0:0:0:29"},   {1, 30, "0:0:1:0"},   {1, 4095, "0:2:16:15"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.standard == 1 ? "NTSC " : "PAL ") << row.count);
    v->video_standard = row.standard;
    // Exactly large enough: three letters, three hex digits, the Z and the terminator. Counts up
    // to 4095 fit three digits; 30 gives "ECK01EZ" and 4095 gives "ECKFFFZ".
    char answer[8];
    std::snprintf(answer, sizeof answer, "ECK%03XZ", unsigned(row.count));
    // Both commands get the same answer and must give the same time, so each row checks the
    // conversion on both paths. The answer is queued inside the loop because each call uses one
    // up.
    for (bool read : {true, false}) {
      sim.queue({answer});
      // A start of -1 cannot match any expected time, so a field left unwritten fails the
      // comparison even in the rows for count 0.
      int32_t h = -1, m = -1, s = -1, f = -1;
      const int32_t st = read ? VlanCmdEditClockRd(v.get(), &h, &m, &s, &f)
                              : VlanCmdEditClockEnable(v.get(), row.count, &h, &m, &s, &f);
      EXPECT_EQ(st, 0) << (read ? "QK" : "QL");
      EXPECT_EQ(VlanVerifyTime(v.get(), h, m, s, f), 0) << (read ? "QK" : "QL");
      EXPECT_EQ(Time(h, m, s, f), row.time) << (read ? "QK" : "QL");
      EXPECT_EQ(v->lock_held, 0);
    }
  }
  sim.settle();

  VlanUnInit(v.get());
  usdetach(v->arena);
  unlink(v->usinit_fname);
  rmdir((std::string(dir) + "/run").c_str());
  rmdir(dir);
}

TEST(VlanCommands, TheTableNamesEachMnemonicOnce) {
  std::set<std::string> names, mnemonics;
  for (const VlanCmdEntry& e : VlanCmdTable) {
    // insert reports false in second when the value is already present, so the failure names the
    // later of two entries that share a name; the next line does the same for mnemonics.
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_TRUE(mnemonics.insert(e.mnemonic).second) << e.mnemonic;
    EXPECT_EQ(std::strlen(e.mnemonic), 2u) << e.name;
    EXPECT_GE(e.version, 1.0f) << e.name;
    EXPECT_LE(e.version, 3.07f) << e.name;
  }
}

}  // namespace
