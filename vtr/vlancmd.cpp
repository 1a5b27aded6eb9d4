/*
 * Turns each controller command into one line sent and one answer read, through small helpers that
 * add the command's name to a failure report. The regular commands come from vtr/vlancmd.def,
 * included twice: its rows expand first to functions, then to the entries of VlanCmdTable.
 * Commands with forms of their own are written out below the table. A successful send is followed
 * by a read, so that no answer is left for the next command to find. The echo, node and EE state
 * in the handle is shared between commands.
 */
#include "vtr/vlancmd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vtr/vlanerror.h"

namespace {

constexpr int32_t MaxNode = VlanNodes;

// Hands the status back after reporting it, so that a caller can report and return in one
// statement.
int32_t Fail(VlanStruct* v, int32_t st, const char* ctx, const char* what) {
  VlanError(v, st, "%s: %s", ctx, what);
  return st;
}

// Formats a line or the part of a line before its time into the line buffer; a text that
// does not fit is refused with 29 and nothing is sent.
int32_t Format(char* line, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int32_t Format(char* line, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line, VlanLineSize, fmt, ap);
  va_end(ap);
  // vsnprintf gives the length the whole text needs, even when it had to cut it. 79 characters are
  // the longest that fit in 80 bytes with the terminator; a length of 80 is refused.
  return n < 0 || n >= VlanLineSize ? VLAN_S_UE_EC_CMD_TOO_LONG : 0;
}

// The flags are 0 here and in the helpers below, so neither VlanFlagEchoOff nor VlanFlagSilentOk
// is in force. ZZ and EH need such flags and therefore call the library directly.
int32_t SendLine(VlanStruct* v, const char* line, float ver, const char* ctx) {
  if (int32_t st = VlanTx(v, line, ver, 0, ctx)) return Fail(v, st, ctx, "VlanTx");
  return 0;
}

int32_t SendString(VlanStruct* v, const char* cmd, const char* arg, float ver, const char* ctx) {
  if (int32_t st = VlanTxString(v, cmd, arg ? arg : "", ver, 0, ctx))
    return Fail(v, st, ctx, "VlanTxString");
  return 0;
}

int32_t SendInt(VlanStruct* v, const char* cmd, int32_t min, int32_t max, int32_t bare,
                int32_t value, float ver, const char* ctx) {
  // VlanTxInt takes bare before min and max, while this helper takes it after them. All are
  // int32_t, so the compiler would not notice a swap.
  if (int32_t st = VlanTxInt(v, cmd, 0, bare, min, max, value, ver, 0, ctx))
    return Fail(v, st, ctx, "VlanTxInt");
  return 0;
}

int32_t SendTime(VlanStruct* v, const char* cmd, int32_t h, int32_t m, int32_t s, int32_t f,
                 float ver, const char* ctx) {
  if (int32_t st = VlanTxTime(v, cmd, h, m, s, f, ver, 0, ctx))
    return Fail(v, st, ctx, "VlanTxTime");
  return 0;
}

int32_t ReadEcho(VlanStruct* v, const char* cmd, float ver, const char* ctx) {
  if (int32_t st = VlanRx(v, cmd, ver, 0, ctx)) return Fail(v, st, ctx, "VlanRx");
  return 0;
}

// An answer of n characters or more leaves text without a terminator. Callers that scan it keep
// one zeroed byte more, as VlanCmdIdentify does with 8 characters in a buffer of 9.
int32_t ReadChars(VlanStruct* v, const char* cmd, float ver, const char* ctx, int32_t n,
                  char* text) {
  if (int32_t st = VlanRxChar(v, cmd, ver, 0, ctx, n, text)) return Fail(v, st, ctx, "VlanRxChar");
  return 0;
}

// The whole answer (at most 80 characters), terminated.
int32_t ReadText(VlanStruct* v, const char* cmd, float ver, const char* ctx, char* text) {
  // The buffer must have VlanLineSize + 1 bytes: an answer of 80 characters fills all that
  // VlanRxChar writes, and the terminator goes to index 80.
  if (int32_t st = ReadChars(v, cmd, ver, ctx, VlanLineSize, text)) return st;
  text[VlanLineSize] = 0;
  return 0;
}

int32_t ReadInt(VlanStruct* v, const char* cmd, float ver, const char* ctx, int32_t* value) {
  if (int32_t st = VlanRxInt(v, cmd, ver, 0, ctx, value)) return Fail(v, st, ctx, "VlanRxInt");
  return 0;
}

int32_t ReadTime(VlanStruct* v, const char* cmd, float ver, const char* ctx, int32_t* h,
                 int32_t* m, int32_t* s, int32_t* f) {
  if (int32_t st = VlanRxTime(v, cmd, ver, 0, ctx, h, m, s, f))
    return Fail(v, st, ctx, "VlanRxTime");
  return 0;
}

int32_t Echo(VlanStruct* v, const char* cmd, float ver, const char* ctx) {
  if (int32_t st = SendLine(v, cmd, ver, ctx)) return st;
  return ReadEcho(v, cmd, ver, ctx);
}

// strchr also finds the terminator of its string, so without the first test a zero character would
// pass as a permitted choice.
bool OneOf(char c, const char* chars) { return c != 0 && std::strchr(chars, c) != nullptr; }

// With a limit of 99, a speed of 150 becomes 99 and -150 becomes -99.
int32_t Clamp(int32_t value, int32_t limit) {
  return value < -limit ? -limit : value > limit ? limit : value;
}

// The mnemonic, one space and the values joined by "," (separate) or run together.
int32_t SendList(VlanStruct* v, const char* head, const int32_t* list, int32_t count,
                 int32_t separate, int32_t min, int32_t max, float ver, const char* ctx) {
  char line[VlanLineSize];
  if (int32_t st = Format(line, "%s", head)) return st;
  // A count of 0 passes even with a null pointer; a null pointer with a positive count is refused
  // before it can be read.
  if (count < 0 || (count > 0 && !list)) return VLAN_S_UE_LIST_VALUE_INVALID;
  if (int32_t st = VlanFmtAppendList(line, VlanLineSize, list, count, separate, min, max)) {
    // Only a bad value is reported through VlanError here; a list too long for the line gives its
    // status alone.
    if (st == VLAN_S_UE_LIST_VALUE_INVALID) Fail(v, st, ctx, "VlanFmtAppendList");
    return st;
  }
  if (int32_t st = SendLine(v, line, ver, ctx)) return st;
  return ReadEcho(v, head, ver, ctx);
}

int32_t CommaList(VlanStruct* v, const char* cmd, const int32_t* list, int32_t count,
                  int32_t min, int32_t max, float ver, const char* ctx) {
  // Room for six characters of mnemonic, the space and the terminator; snprintf would cut a longer
  // one without notice.
  char head[8];
  std::snprintf(head, sizeof head, "%s ", cmd);
  return SendList(v, head, list, count, 1, min, max, ver, ctx);
}

// Five entries of a list for a trace line, zeros past its end.
int32_t At(const int32_t* list, int32_t count, int32_t i) {
  // The traces run before SendList has checked the list, so a null pointer or a short count must
  // be harmless here.
  return list && i < count ? list[i] : 0;
}

// A line whose time follows a prefix of its own (the prefix ends in ",").
int32_t PrefixTime(VlanStruct* v, const char* prefix, int32_t h, int32_t m, int32_t s,
                   int32_t f, float ver, const char* ctx, const char* cmd) {
  // The prefix is passed in the mnemonic's place, while the answer is read against cmd: for relay
  // 5 these are "RT 5," and "RT".
  if (int32_t st = SendTime(v, prefix, h, m, s, f, ver, ctx)) return st;
  return ReadEcho(v, cmd, ver, ctx);
}

}  // namespace

// ---- the commands of the table's regular forms ----

#define VLAN_ECHO(name, mn, ver) \
  int32_t VlanCmd##name(VlanStruct* v) { return Echo(v, mn, ver, "VlanCmd" #name); }
#define VLAN_INT(name, mn, ver, min, max, bare)                                   \
  int32_t VlanCmd##name(VlanStruct* v, int32_t value) {                           \
    if (int32_t st = SendInt(v, mn, min, max, bare, value, ver, "VlanCmd" #name)) \
      return st;                                                                  \
    return ReadEcho(v, mn, ver, "VlanCmd" #name);                                 \
  }
// A speed beyond the limit is brought to the limit instead of being refused. limit stands in
// parentheses behind the minus sign so that an expression given for it is negated whole.
#define VLAN_SPEED(name, mn, ver, limit)                                        \
  int32_t VlanCmd##name(VlanStruct* v, int32_t speed) {                         \
    if (int32_t st = SendInt(v, mn, -(limit), limit, -(limit), Clamp(speed, limit), ver, \
                             "VlanCmd" #name))                                  \
      return st;                                                                \
    return ReadEcho(v, mn, ver, "VlanCmd" #name);                               \
  }
#define VLAN_TIME(name, mn, ver)                                                          \
  int32_t VlanCmd##name(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f) {      \
    if (int32_t st = SendTime(v, mn, h, m, s, f, ver, "VlanCmd" #name)) return st;        \
    return ReadEcho(v, mn, ver, "VlanCmd" #name);                                         \
  }
#define VLAN_STRING(name, mn, ver)                                                 \
  int32_t VlanCmd##name(VlanStruct* v, const char* text) {                         \
    if (int32_t st = SendString(v, mn, text, ver, "VlanCmd" #name)) return st;     \
    return ReadEcho(v, mn, ver, "VlanCmd" #name);                                  \
  }
#define VLAN_CHOICE(name, mn, ver, chars, status)                                 \
  int32_t VlanCmd##name(VlanStruct* v, char c) {                                  \
    if (!OneOf(c, chars)) return status;                                          \
    const char arg[] = {c, 0};                                                    \
    if (int32_t st = SendString(v, mn, arg, ver, "VlanCmd" #name)) return st;     \
    return ReadEcho(v, mn, ver, "VlanCmd" #name);                                 \
  }
// The first character is judged before the second, so when both are wrong the caller gets st1. A
// and B are sent as the argument "A B".
#define VLAN_CHOICE2(name, mn, ver, c1, st1, c2, st2)                             \
  int32_t VlanCmd##name(VlanStruct* v, char first, char second) {                 \
    if (!OneOf(first, c1)) return st1;                                            \
    if (!OneOf(second, c2)) return st2;                                           \
    const char arg[] = {first, ' ', second, 0};                                   \
    if (int32_t st = SendString(v, mn, arg, ver, "VlanCmd" #name)) return st;     \
    return ReadEcho(v, mn, ver, "VlanCmd" #name);                                 \
  }
#define VLAN_LIST(name, mn, ver, min, max)                                        \
  int32_t VlanCmd##name(VlanStruct* v, const int32_t* list, int32_t count) {      \
    return CommaList(v, mn, list, count, min, max, ver, "VlanCmd" #name);         \
  }
// Values run together can be told apart only because each is held to one digit, 1 to 9: 1, 3 and 4
// become 134. mn must be a string literal, since the variant with a space joins it to " " at
// compile time.
#define VLAN_DIGITS(name, mn, ver, space)                                               \
  int32_t VlanCmd##name(VlanStruct* v, const int32_t* options, int32_t count) {         \
    return SendList(v, space ? mn " " : mn, options, count, 0, 1, 9, ver, "VlanCmd" #name); \
  }
// The caller's buffer must hold n bytes, plus a zeroed one if it is to be used as a string.
#define VLAN_GET_CHARS(name, mn, ver, n)                                        \
  int32_t VlanCmd##name(VlanStruct* v, char* text) {                            \
    if (int32_t st = SendLine(v, mn, ver, "VlanCmd" #name)) return st;          \
    return ReadChars(v, mn, ver, "VlanCmd" #name, n, text);                     \
  }
#define VLAN_GET_INT(name, mn, ver)                                             \
  int32_t VlanCmd##name(VlanStruct* v, int32_t* value) {                        \
    if (int32_t st = SendLine(v, mn, ver, "VlanCmd" #name)) return st;          \
    return ReadInt(v, mn, ver, "VlanCmd" #name, value);                         \
  }
#define VLAN_GET_TIME(name, mn, ver)                                                         \
  int32_t VlanCmd##name(VlanStruct* v, int32_t* h, int32_t* m, int32_t* s, int32_t* f) {     \
    if (int32_t st = SendLine(v, mn, ver, "VlanCmd" #name)) return st;                       \
    return ReadTime(v, mn, ver, "VlanCmd" #name, h, m, s, f);                                \
  }
#define VLAN_NODE_CHARS(name, mn, ver, bare, n)                                       \
  int32_t VlanCmd##name(VlanStruct* v, int32_t node, char* text) {                    \
    if (int32_t st = SendInt(v, mn, 1, MaxNode, bare, node, ver, "VlanCmd" #name))    \
      return st;                                                                      \
    return ReadChars(v, mn, ver, "VlanCmd" #name, n, text);                           \
  }
// The answer is read whole into a local buffer and only then converted, so a failed send or read
// leaves the outputs untouched.
#define VLAN_NODE_LOCN(name, mn, ver)                                                        \
  int32_t VlanCmd##name(VlanStruct* v, int32_t node, int32_t* h, int32_t* m, int32_t* s,    \
                        int32_t* f, int32_t* dropFrame) {                                    \
    const char* ctx = "VlanCmd" #name;                                                       \
    if (int32_t st = SendInt(v, mn, 1, MaxNode, -1, node, ver, ctx)) return st;              \
    char text[VlanLineSize + 1];                                                             \
    if (int32_t st = ReadText(v, mn, ver, ctx, text)) return st;                             \
    if (int32_t st = VlanConvertTimeStoI(v, h, m, s, f, dropFrame, text))                    \
      return Fail(v, st, ctx, "VlanConvertTimeStoI");                                        \
    return 0;                                                                                \
  }
// Expands to nothing in this pass because these commands are written by hand below; the second
// pass still gives them a row in the table.
#define VLAN_SPECIAL(name, mn, ver)
#include "vtr/vlancmd.def"
#include "vtr/vlancmd_undef.def"

// Each kind of row starts with name, mnemonic and version; the rest differs from kind to kind and
// is swallowed by the variadic part. A new kind needs a definition in both passes, and the first
// set must be undefined before this one can take its names.
#define VLAN_ROW(name, mn, ver, ...) {#name, mn, ver},
#define VLAN_ECHO VLAN_ROW
#define VLAN_INT VLAN_ROW
#define VLAN_SPEED VLAN_ROW
#define VLAN_TIME VLAN_ROW
#define VLAN_STRING VLAN_ROW
#define VLAN_CHOICE VLAN_ROW
#define VLAN_CHOICE2 VLAN_ROW
#define VLAN_LIST VLAN_ROW
#define VLAN_DIGITS VLAN_ROW
#define VLAN_GET_CHARS VLAN_ROW
#define VLAN_GET_INT VLAN_ROW
#define VLAN_GET_TIME VLAN_ROW
#define VLAN_NODE_CHARS VLAN_ROW
#define VLAN_NODE_LOCN VLAN_ROW
#define VLAN_SPECIAL VLAN_ROW
// More rows than VlanCmdCount do not compile, while fewer would leave empty entries at the end, so
// the count has to change with the .def file.
const VlanCmdEntry VlanCmdTable[VlanCmdCount] = {
#include "vtr/vlancmd.def"
};
#undef VLAN_ROW
#include "vtr/vlancmd_undef.def"

// ---- the commands of their own forms ----

int32_t VlanCmdReset(VlanStruct* v, char mode) {
  // The reset has to work while echo is off, and a line that stays silent after it must not count
  // as a failure.
  const int32_t flags = VlanFlagEchoOff | VlanFlagSilentOk;
  const char* ctx = "VlanCmdReset";
  int32_t st = mode == 'X' ? VlanTxString(v, "ZZ", "X", 2.03f, flags, ctx)
                           : VlanTx(v, "ZZ", 2.03f, flags, ctx);
  if (st) return Fail(v, st, ctx, mode == 'X' ? "VlanTxString" : "VlanTx");
  // The answer is read to take it off the line and then dropped, so it needs no terminator.
  char text[VlanLineSize + 1];
  if ((st = VlanRxChar(v, "ZZ", 2.03f, flags, ctx, VlanLineSize, text)))
    return Fail(v, st, ctx, "VlanRxChar");
  return 0;
}

int32_t VlanCmdEchoOn(VlanStruct* v) {
  const char* ctx = "VlanCmdEchoOn";
  // The command has to get through while echo is still off, hence the flag on both the send and
  // the read. echo_on is set only after the answer has arrived, so a failure leaves the old state.
  if (int32_t st = VlanTx(v, "EH", 1.0f, VlanFlagEchoOff, ctx)) return Fail(v, st, ctx, "VlanTx");
  char text[VlanLineSize + 1];
  if (int32_t st = VlanRxChar(v, "EH", 1.0f, VlanFlagEchoOff, ctx, VlanLineSize, text))
    return Fail(v, st, ctx, "VlanRxChar");
  v->echo_on = 1;
  return 0;
}

int32_t VlanCmdEchoOff(VlanStruct* v) {
  // EF uses the ordinary helpers, with flags 0, so echo_on is cleared only once its answer has
  // been read.
  if (int32_t st = Echo(v, "EF", 1.0f, "VlanCmdEchoOff")) return st;
  v->echo_on = 0;
  return 0;
}

int32_t VlanCmdIdentify(VlanStruct* v, float* version, int32_t* standard) {
  const char* ctx = "VlanCmdIdentify";
  if (int32_t st = SendLine(v, "ID", 1.0f, ctx)) return st;
  // Nine zeroed bytes for eight characters: the last one ends the string for VlanConvertId.
  char text[9] = {};
  if (int32_t st = ReadChars(v, "ID", 1.0f, ctx, 8, text)) return st;
  if (int32_t st = VlanConvertId(v, version, standard, text))
    return Fail(v, st, ctx, "VlanConvertId");
  return 0;
}

int32_t VlanCmdNodeAddress(VlanStruct* v, char type, int32_t node) {
  const char* ctx = "VlanCmdNodeAddress";
  if (type != ' ' && type != 'R' && type != 'S') return VLAN_S_UE_ND_NODE_TYPE_INVALID;
  // The node is checked before it is stored: the stored index selects a node record.
  if (int32_t st = VlanVerifyInt(node, 1, 1, MaxNode)) return st;
  // Node 1 is kept as index 0 and node 31 as 30, matching node_info. Choosing a record or source
  // node does not move v->node, which the EE commands use.
  if (type == ' ')
    v->node = node - 1;
  else if (type == 'R')
    v->record_node = node - 1;
  else
    v->source_node = node - 1;
  if (type != ' ' && v->version < 3.0f) return VLAN_S_UE_ND_NODE_TYPE_VERSION;
  // For 'R' and 'S' the type becomes part of the mnemonic, "ND R" or "ND S", while the answer is
  // read against ND in either case.
  const char typed[] = {'N', 'D', ' ', type, 0};
  if (int32_t st = SendInt(v, type == ' ' ? "ND" : typed, 1, MaxNode, 1, node, 1.0f, ctx))
    return st;
  return ReadEcho(v, "ND", 1.0f, ctx);
}

int32_t VlanCmdClearNode(VlanStruct* v) {
  if (VlanDebug) std::printf("VlanCmdClearNode: clearing node.\n");
  return Echo(v, "CL", 1.0f, "VlanCmdClearNode");
}

int32_t VlanCmdJogForward(VlanStruct* v) {
  if (VlanDebug) std::printf("VlanCmdJogForward: enter\n");
  int32_t st = Echo(v, "JF", 1.05f, "VlanCmdJogForward");
  if (VlanDebug) std::printf("VlanCmdJogForward: exit \n");
  return st;
}

int32_t VlanCmdGotoLocn(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f) {
  const char* ctx = "VlanCmdGotoLocn";
  if (VlanDebug) std::printf("VlanCmdGotoLocn: hh,mm,ss,ff(%d,%d,%d,%d)\n", h, m, s, f);
  if (int32_t st = SendTime(v, "GT", h, m, s, f, 1.0f, ctx)) return st;
  return ReadEcho(v, "GT", 1.0f, ctx);
}

int32_t VlanCmdVarSpeedPlay(VlanStruct* v, int32_t speed) {
  const char* ctx = "VlanCmdVarSpeedPlay";
  if (VlanDebug) std::printf("VlanCmdVarSpeedPlay: enter speed(%d)\n", speed);
  if (int32_t st = SendInt(v, "VP", -99, 99, -99, Clamp(speed, 99), 2.02f, ctx)) return st;
  return ReadEcho(v, "VP", 2.02f, ctx);
}

int32_t VlanCmdSpeedCheck(VlanStruct* v, int32_t speed, int32_t* value) {
  const char* ctx = "VlanCmdSpeedCheck";
  // The speed is not clamped as in VlanCmdVarSpeedPlay; a value outside -99 to 99 reaches
  // VlanTxInt as it is, together with the range.
  if (int32_t st = SendInt(v, "CA", -99, 99, -99, speed, 2.02f, ctx)) return st;
  return ReadInt(v, "CA", 2.02f, ctx, value);
}

int32_t VlanCmdLocnStatus(VlanStruct* v, int32_t node, int32_t* h, int32_t* m, int32_t* s,
                          int32_t* f, int32_t* dropFrame, int32_t* transport) {
  const char* ctx = "VlanCmdLocnStatus";
  if (int32_t st = SendInt(v, "LS", 1, MaxNode, -1, node, 1.0f, ctx)) return st;
  char text[VlanLineSize + 1];
  if (int32_t st = ReadText(v, "LS", 1.0f, ctx, text)) return st;
  if (int32_t st = VlanConvertTimeStoI(v, h, m, s, f, dropFrame, text))
    return Fail(v, st, ctx, "VlanConvertTimeStoI");
  // The transport word follows the eleven characters of the timecode and one separator.
  const char* word = std::strlen(text) > 12 ? text + 12 : "";
  // For "01:02:03:04 PLAY" word points to the P at index 12. An answer of 12 characters or fewer
  // gives an empty word instead of a pointer beyond the text. The time outputs may already be set
  // when this conversion fails.
  if (int32_t st = VlanConvertTransportStatus(v, transport, word))
    return Fail(v, st, ctx, "VlanConvertTransportStatus");
  return 0;
}

int32_t VlanCmdStatusReport(VlanStruct* v, int32_t node, int32_t* transport) {
  const char* ctx = "VlanCmdStatusReport";
  if (int32_t st = SendInt(v, "SR", 1, MaxNode, -1, node, 1.0f, ctx)) return st;
  char text[VlanLineSize + 1];
  if (int32_t st = ReadText(v, "SR", 1.0f, ctx, text)) return st;
  if (int32_t st = VlanConvertTransportStatus(v, transport, text))
    return Fail(v, st, ctx, "VlanConvertTransportStatus");
  return 0;
}

int32_t VlanCmdLocnCont(VlanStruct* v, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                        int32_t* dropFrame) {
  const char* ctx = "VlanCmdLocnCont";
  // The send below names only version 1.0, so the 3.0 that this command asks for is enforced here;
  // 3.0 itself passes.
  if (v->version < 3.0f) return VLAN_S_UE_LC_VERSION_TOO_EARLY;
  if (int32_t st = SendLine(v, "LC", 1.0f, ctx)) return st;
  char text[VlanLineSize + 1];
  if (int32_t st = ReadText(v, "LC", 1.0f, ctx, text)) return st;
  if (int32_t st = VlanConvertTimeStoI(v, h, m, s, f, dropFrame, text))
    return Fail(v, st, ctx, "VlanConvertTimeStoI");
  return 0;
}

int32_t VlanCmdEEOn(VlanStruct* v) {
  if (int32_t st = Echo(v, "YE", 1.05f, "VlanCmdEEOn")) return st;
  // The mark is made only after the controller has answered, for the node last stored in v->node;
  // a failed command leaves the record unchanged.
  VlanVStatusSet(v, v->node, 1);
  return 0;
}

int32_t VlanCmdEEOff(VlanStruct* v) {
  if (int32_t st = Echo(v, "NE", 1.05f, "VlanCmdEEOff")) return st;
  VlanVStatusClr(v, v->node, 1);
  return 0;
}

int32_t VlanCmdDeviceType(VlanStruct* v, char* type, int32_t* number) {
  const char* ctx = "VlanCmdDeviceType";
  if (int32_t st = SendLine(v, "DT", 1.0f, ctx)) return st;
  char text[6] = {};
  if (int32_t st = ReadChars(v, "DT", 1.0f, ctx, 5, text)) return st;
  char head[4] = {};
  int n = 0;
  // %3c takes three characters as they come, blanks included, and adds no terminator; the zeroed
  // head supplies it. "ABC12" gives ABC and 12, while "ABC" alone converts one item and is
  // refused.
  if (std::sscanf(text, "%3c%d", head, &n) < 2) {
    VlanError(v, VLAN_S_VE_DT_INVALID_RESPONSE, "VlanCmdDeviceType: sscanf bad format.");
    return VLAN_S_VE_DT_INVALID_RESPONSE;
  }
  // Copies the terminator as well, so type needs four bytes. Both outputs stay untouched on the
  // failures above.
  std::memcpy(type, head, 4);
  *number = n;
  return 0;
}

int32_t VlanCmdDownloadOptionCode(VlanStruct* v, const char* code, char* answer) {
  const char* ctx = "VlanCmdDownloadOptionCode";
  if (int32_t st = SendString(v, "DO", code, 3.0f, ctx)) return st;
  return ReadChars(v, "DO", 3.0f, ctx, 1, answer);
}

int32_t VlanCmdEditClockEnable(VlanStruct* v, int32_t count, int32_t* h, int32_t* m, int32_t* s,
                               int32_t* f) {
  const char* ctx = "VlanCmdEditClockEnable";
  if (int32_t st = SendInt(v, "QL", 0, 4095, 0, count, 3.0f, ctx)) return st;
  char text[VlanLineSize + 1];
  if (int32_t st = ReadText(v, "QL", 3.0f, ctx, text)) return st;
  if (int32_t st = VlanConvertTimeECtoI(v, h, m, s, f, text))
    return Fail(v, st, ctx, "VlanConvertTimeECtoI");
  return 0;
}

int32_t VlanCmdEditClockRd(VlanStruct* v, int32_t* h, int32_t* m, int32_t* s, int32_t* f) {
  const char* ctx = "VlanCmdEditClockRd";
  if (int32_t st = SendLine(v, "QK", 3.0f, ctx)) return st;
  char text[8] = {};
  if (int32_t st = ReadChars(v, "QK", 3.0f, ctx, 7, text)) return st;
  if (int32_t st = VlanConvertTimeECtoI(v, h, m, s, f, text))
    return Fail(v, st, ctx, "VlanConvertTimeECtoI");
  return 0;
}

int32_t VlanCmdEditStatus(VlanStruct* v, int32_t* status) {
  const char* ctx = "VlanCmdEditStatus";
  if (int32_t st = SendLine(v, "ES", 1.0f, ctx)) return st;
  char text[13] = {};
  if (int32_t st = ReadChars(v, "ES", 1.0f, ctx, 12, text)) return st;
  if (int32_t st = VlanConvertEditStatus(v, status, text))
    return Fail(v, st, ctx, "VlanConvertEditStatus");
  if (VlanDebug) std::printf("VlanCmdEditStatus: returning edit_status_int(%d)\n", *status);
  return 0;
}

int32_t VlanCmdEditStatusBinaryRd(VlanStruct* v, char* answer) {
  const char* ctx = "VlanCmdEditStatusBinaryRd";
  if (int32_t st = SendLine(v, "QY", 3.0f, ctx)) return st;
  return ReadChars(v, "QY", 3.0f, ctx, VlanEditStatusBinarySize, answer);
}

int32_t VlanCmdEditSync(VlanStruct* v, char mode) {
  const char* ctx = "VlanCmdEditSync";
  // mode is the character '0', '1' or '2', not a number. A zero byte is refused too, and the
  // message shows it as '?' because %c would put a terminator into the text and cut it short.
  if (!OneOf(mode, "012")) {
    VlanError(v, VLAN_S_UE_SY_INVALID_SYNC_MODE, "VlanCmdEditSync: sync_mode(%c) invalid\n",
              mode ? mode : '?');
    return VLAN_S_UE_SY_INVALID_SYNC_MODE;
  }
  const char arg[] = {mode, 0};
  if (int32_t st = SendString(v, "SY", arg, 1.0f, ctx)) return st;
  return ReadEcho(v, "SY", 1.0f, ctx);
}

int32_t VlanCmdEndCondition(VlanStruct* v, const char* condition) {
  const char* ctx = "VlanCmdEndCondition";
  if (!condition) condition = "";
  if (std::strlen(condition) > 14) return VLAN_S_UE_EC_CMD_TOO_LONG;
  if (int32_t st = SendString(v, "EC", condition, 1.0f, ctx)) return st;
  return ReadEcho(v, "EC", 1.0f, ctx);
}

int32_t VlanCmdKbdKeyType(VlanStruct* v, char shift, int32_t key, char type, const char* arg) {
  const char* ctx = "VlanCmdKbdKeyType";
  // These three types need 3.06, more than the 3.0 given to the send, so they are refused here
  // first.
  if ((type == 'M' || type == 'N' || type == 'O') && v->version < 3.06f)
    return VLAN_S_SW_CMD_VERSION;
  char text[VlanLineSize];
  const char* a = arg ? arg : "";
  // With shift 'S', key 5, type 'M' and the argument "ABC" the text is S05MAB: the key is padded
  // to two digits and at most two characters of the argument are used.
  if (int32_t st = Format(text, "%s%02d%c%.2s", shift == 'S' ? "S" : "", key, type, a))
    return st;
  if (int32_t st = SendString(v, "KT", text, 3.0f, ctx)) return st;
  return ReadEcho(v, "KT", 3.0f, ctx);
}

int32_t VlanCmdKbdRepeatTime(VlanStruct* v, char target, int32_t time) {
  const char* ctx = "VlanCmdKbdRepeatTime";
  if (target != 'I' && target != 'S') return VLAN_S_UE_KR_REPEAT_TARGET_ERROR;
  // The target is part of the mnemonic sent, KRI or KRS, but the answer is read against KR.
  const char cmd[] = {'K', 'R', target, 0};
  if (int32_t st = SendInt(v, cmd, 1, 99, 1, time, 3.0f, ctx)) return st;
  return ReadEcho(v, "KR", 3.0f, ctx);
}

int32_t VlanCmdLoadTrigger(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f) {
  const char* ctx = "VlanCmdLoadTrigger";
  // An hour of -1 asks for the command without a time; the other three fields are then ignored.
  if (h == -1) return Echo(v, "LT", 3.07f, ctx);
  if (int32_t st = SendTime(v, "LT", h, m, s, f, 3.07f, ctx)) return st;
  return ReadEcho(v, "LT", 3.07f, ctx);
}

int32_t VlanCmdNodeGroup(VlanStruct* v, char type, const int32_t* nodes, int32_t count) {
  const char* ctx = "VlanCmdNodeGroup";
  if (type != 'S' && type != 'R') return VLAN_S_UE_NG_NODE_TYPE_INVALID;
  if (VlanDebug)
    std::printf("VlanCmdNodeGroup: node_type(%c) n_node(%d) [%d,%d,%d,%d,%d]\n", type, count,
                At(nodes, count, 0), At(nodes, count, 1), At(nodes, count, 2),
                At(nodes, count, 3), At(nodes, count, 4));
  // The head already holds the type and a trailing blank, so SendList is called instead of
  // CommaList: type S with nodes 1, 2 and 3 gives "NG S 1,2,3".
  const char head[] = {'N', 'G', ' ', type, ' ', 0};
  return SendList(v, head, nodes, count, 1, 1, MaxNode, 3.0f, ctx);
}

int32_t VlanCmdRelayPulse(VlanStruct* v, const int32_t* relays, int32_t count) {
  if (VlanDebug)
    std::printf("VlanCmdRelayPulse: n_relay(%d) [%d,%d,%d,%d,%d]\n", count, At(relays, count, 0),
                At(relays, count, 1), At(relays, count, 2), At(relays, count, 3),
                At(relays, count, 4));
  return CommaList(v, "RP", relays, count, 0, 16, 2.0f, "VlanCmdRelayPulse");
}

int32_t VlanCmdSelectRecord(VlanStruct* v, const int32_t* nodes, int32_t count) {
  if (VlanDebug)
    std::printf("VlanCmdSelectRecord: n_node(%d) [%d,%d,%d,%d,%d]\n", count, At(nodes, count, 0),
                At(nodes, count, 1), At(nodes, count, 2), At(nodes, count, 3),
                At(nodes, count, 4));
  return CommaList(v, "NR", nodes, count, 1, MaxNode, 2.04f, "VlanCmdSelectRecord");
}

namespace {
// Lower case is refused. The empty text passes, so a caller that needs a certain length must check
// it itself.
bool HexText(const char* text) {
  for (const char* p = text; *p; ++p)
    if (!((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'F'))) return false;
  return true;
}
}  // namespace

int32_t VlanCmdPassToTransport(VlanStruct* v, const char* hex) {
  const char* ctx = "VlanCmdPassToTransport";
  if (!hex) hex = "";
  if (!HexText(hex)) return VLAN_S_UE_HEX_DIGIT_INVALID;
  if (int32_t st = SendString(v, "PC", hex, 2.09f, ctx)) return st;
  return ReadEcho(v, "PC", 2.09f, ctx);
}

int32_t VlanCmdUserBitSet(VlanStruct* v, const char* bits) {
  const char* ctx = "VlanCmdUserBitSet";
  // The length comes first, so "12ab" is refused for its length and "1234abcd" for its digits.
  if (!bits || std::strlen(bits) != 8) return VLAN_S_UE_SU_BIT_LEN_NOT_8;
  if (!HexText(bits)) return VLAN_S_UE_HEX_DIGIT_INVALID;
  if (int32_t st = SendString(v, "SU", bits, 2.09f, ctx)) return st;
  return ReadEcho(v, "SU", 2.09f, ctx);
}

int32_t VlanCmdPulseTimeSet(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f) {
  const char* ctx = "VlanCmdPulseTimeSet";
  // Exactly one minute is the longest time let through: 0:1:0:0 passes, 0:1:0:1 and 0:2:0:0 do
  // not.
  if (h > 0 || m > 1 || (m == 1 && (s != 0 || f != 0))) {
    VlanError(v, VLAN_S_UE_SP_PULSE_TIME_TOO_LARGE, "VlanCmdPulseTimeSet: time[%d:%d:%d:%d] > 60 sec.",
              h, m, s, f);
    return VLAN_S_UE_SP_PULSE_TIME_TOO_LARGE;
  }
  if (int32_t st = SendTime(v, "SP", h, m, s, f, 2.0f, ctx)) return st;
  return ReadEcho(v, "SP", 2.0f, ctx);
}

int32_t VlanCmdRdNodeSelect(VlanStruct* v, char type, int32_t* node) {
  const char* ctx = "VlanCmdRdNodeSelect";
  if (type != ' ' && type != 'R' && type != 'S') return VLAN_S_UE_XN_INVALID_NODE_TYPE;
  int32_t st;
  // A blank type asks with the bare mnemonic. The number read goes to the caller alone; the
  // indices stored in the handle are not changed.
  if (type == ' ') {
    st = SendLine(v, "XN", 3.0f, ctx);
  } else {
    const char arg[] = {type, 0};
    st = SendString(v, "XN", arg, 3.0f, ctx);
  }
  if (st) return st;
  return ReadInt(v, "XN", 3.0f, ctx, node);
}

int32_t VlanCmdRelayRd(VlanStruct* v, int32_t* bits) {
  const char* ctx = "VlanCmdRelayRd";
  if (int32_t st = SendLine(v, "RA", 3.06f, ctx)) return st;
  char text[3] = {};
  if (int32_t st = ReadChars(v, "RA", 3.06f, ctx, 2, text)) return st;
  unsigned value = 0;
  int used = 0;
  // %n tells how many characters were used, so that a lone digit is refused: "1F" uses 2 and gives
  // 31, while "7" converts but uses only 1.
  if (std::sscanf(text, "%2x%n", &value, &used) != 1 || used != 2) {
    VlanError(v, VLAN_S_VE_RSP_INT_FAIL, "VlanCmdRelayRd: sscanf of rsp failed.");
    return VLAN_S_VE_RSP_INT_FAIL;
  }
  *bits = int32_t(value);
  return 0;
}

int32_t VlanCmdRelayTrigger(VlanStruct* v, int32_t relay, int32_t h, int32_t m, int32_t s,
                            int32_t f) {
  const char* ctx = "VlanCmdRelayTrigger";
  if (relay < 0 || relay > 16) {
    VlanError(v, VLAN_S_UE_RT_INVALID_RELAY, "VlanCmdRelayTrigger: invalid relay(%d)", relay);
    return VLAN_S_UE_RT_INVALID_RELAY;
  }
  if (VlanDebug)
    std::printf("VlanCmdRelayTrigger: relay(%d) time[%d:%d:%d:%d]\n", relay, h, m, s, f);
  char prefix[VlanLineSize];
  // The relay is within 0 to 16 by now, so the prefix has at most six characters ("RT 16,") and
  // the result of Format can be ignored.
  Format(prefix, "RT %d,", relay);
  return PrefixTime(v, prefix, h, m, s, f, 2.0f, ctx, "RT");
}

int32_t VlanCmdSwitchMemory(VlanStruct* v, int32_t address, int32_t h, int32_t m, int32_t s,
                            int32_t f) {
  char prefix[VlanLineSize];
  // The address is cut to its low 16 bits and written as four digits: 0x12345 goes out as 2345 and
  // -1 as FFFF, with no error.
  Format(prefix, "WM %04X,", unsigned(address) & 0xFFFFu);
  return PrefixTime(v, prefix, h, m, s, f, 3.02f, "VlanCmdSwitchMemory", "WM");
}

int32_t VlanCmdSwitchTrigger(VlanStruct* v, const char* sw, int32_t h, int32_t m, int32_t s,
                             int32_t f) {
  char prefix[VlanLineSize];
  // sw is the caller's text of any length, so unlike the numeric prefixes this one can be too long
  // and the status matters.
  if (int32_t st = Format(prefix, "WT %s,", sw ? sw : "")) return st;
  return PrefixTime(v, prefix, h, m, s, f, 2.0f, "VlanCmdSwitchTrigger", "WT");
}

int32_t VlanCmdTrackSelectNew(VlanStruct* v, const char* tracks, int32_t h, int32_t m,
                              int32_t s, int32_t f) {
  const char* ctx = "VlanCmdTrackSelectNew";
  if (!tracks) tracks = "";
  if (VlanDebug)
    std::printf("VlanCmdTrackSelectNew: tracks(%s) [%d:%d:%d:%d]\n", tracks, h, m, s, f);
  // Without tracks the bare NT is sent and the time is ignored.
  if (!*tracks) return Echo(v, "NT", 2.02f, ctx);
  char prefix[VlanLineSize];
  if (int32_t st = Format(prefix, "NT %s,", tracks)) return st;
  return PrefixTime(v, prefix, h, m, s, f, 2.02f, ctx, "NT");
}

int32_t VlanCmdVarSpeedChange(VlanStruct* v, int32_t speed, int32_t h, int32_t m, int32_t s,
                              int32_t f) {
  const char* ctx = "VlanCmdVarSpeedChange";
  // -100 stands for a command without a speed and must be tested before the clamp, which would
  // turn it into -99. Its neighbour -101 has no such meaning and is sent as -99.
  if (speed == -100) return PrefixTime(v, "VC", h, m, s, f, 2.02f, ctx, "VC");
  char prefix[VlanLineSize];
  Format(prefix, "VC %d,", Clamp(speed, 99));
  return PrefixTime(v, prefix, h, m, s, f, 2.02f, ctx, "VC");
}

int32_t VlanCmdSyncBump(VlanStruct* v, int32_t frames) {
  if (frames == 0 || frames < -99 || frames > 99) return VLAN_S_UE_SB_FRAME_INVALID;
  char line[VlanLineSize];
  // %+d writes the sign for positive values too: 5 gives SB+5 and -5 gives SB-5.
  Format(line, "SB%+d", frames);
  if (int32_t st = SendLine(v, line, 2.1f, "VlanCmdSyncBump")) return st;
  return ReadEcho(v, "SB", 2.1f, "VlanCmdSyncBump");
}

int32_t VlanCmdSwitchConfigRd(VlanStruct* v, const char* selector, char* text, int32_t size) {
  const char* ctx = "VlanCmdSwitchConfigRd";
  // A negative size is taken as 0; the command is still sent and its answer read.
  if (size < 0) size = 0;
  if (int32_t st = SendString(v, "WC", selector, 2.0f, ctx)) return st;
  return ReadChars(v, "WC", 2.0f, ctx, size, text);
}

int32_t VlanCmdSwitchPatternRd(VlanStruct* v, char selector, char* text) {
  const char* ctx = "VlanCmdSwitchPatternRd";
  const char arg[] = {selector, 0};
  if (int32_t st = SendString(v, "WP", arg, 2.02f, ctx)) return st;
  // The room needed depends on the selector: 'A' gives a single character without a terminator,
  // any other needs VlanLineSize + 1 bytes because ReadText puts a zero at index 80.
  if (selector == 'A') return ReadChars(v, "WP", 2.02f, ctx, 1, text);
  return ReadText(v, "WP", 2.02f, ctx, text);
}
