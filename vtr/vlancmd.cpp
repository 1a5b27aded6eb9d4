#include "vtr/vlancmd.h"

#include <cstring>

#include "vtr/vlanerror.h"

namespace {
int32_t EchoOnly(VlanStruct* v, const char* cmd, float version, const char* ctx) {
  if (int32_t st = VlanTx(v, cmd, version, 0, ctx)) {
    VlanError(v, st, "%s: VlanTx", ctx);
    return st;
  }
  if (int32_t st = VlanRx(v, cmd, version, 0, ctx)) {
    VlanError(v, st, "%s: VlanRx", ctx);
    return st;
  }
  return 0;
}
}  // namespace

int32_t VlanCmdReset(VlanStruct* v, const char* mode) {
  const int32_t flags = VlanFlagEchoOff | VlanFlagSilentOk;
  int32_t st = mode && std::strcmp(mode, "X") == 0
                   ? VlanTxString(v, "ZZ", "X", 2.03f, flags, "VlanCmdReset")
                   : VlanTx(v, "ZZ", 2.03f, flags, "VlanCmdReset");
  if (st) {
    VlanError(v, st, "VlanCmdReset: VlanTx");
    return st;
  }
  char text[VlanLineSize + 1];
  if ((st = VlanRxChar(v, "ZZ", 2.03f, flags, "VlanCmdReset", VlanLineSize, text))) {
    VlanError(v, st, "VlanCmdReset: VlanRxChar");
    return st;
  }
  return 0;
}

int32_t VlanCmdEchoOn(VlanStruct* v) {
  if (int32_t st = VlanTx(v, "EH", 1.0f, VlanFlagEchoOff, "VlanCmdEchoOn")) {
    VlanError(v, st, "VlanCmdEchoOn: VlanTx");
    return st;
  }
  char text[VlanLineSize + 1];
  if (int32_t st =
          VlanRxChar(v, "EH", 1.0f, VlanFlagEchoOff, "VlanCmdEchoOn", VlanLineSize, text)) {
    VlanError(v, st, "VlanCmdEchoOn: VlanRxChar");
    return st;
  }
  v->echo_on = 1;
  return 0;
}

int32_t VlanCmdEchoOff(VlanStruct* v) {
  if (int32_t st = EchoOnly(v, "EF", 1.0f, "VlanCmdEchoOff")) return st;
  v->echo_on = 0;
  return 0;
}

int32_t VlanCmdIdentify(VlanStruct* v, float* version, int32_t* standard) {
  if (int32_t st = VlanTx(v, "ID", 1.0f, 0, "VlanCmdIdentify")) {
    VlanError(v, st, "VlanCmdIdentify: VlanTx");
    return st;
  }
  char text[9];
  if (int32_t st = VlanRxChar(v, "ID", 1.0f, 0, "VlanCmdIdentify", 8, text)) {
    VlanError(v, st, "VlanCmdIdentify: VlanRxChar");
    return st;
  }
  if (int32_t st = VlanConvertId(v, version, standard, text)) {
    VlanError(v, st, "VlanCmdIdentify: VlanConvertId");
    return st;
  }
  return 0;
}

int32_t VlanCmdNodeAddress(VlanStruct* v, char type, int32_t node) {
  const char* ctx = "VlanCmdNodeAddress";
  if (type != ' ' && type != 'R' && type != 'S') {
    VlanError(v, VLAN_S_UE_ND_NODE_TYPE_INVALID, "%s: type(%c)", ctx, type);
    return VLAN_S_UE_ND_NODE_TYPE_INVALID;
  }
  // The node is checked before it is stored: the stored index selects a node record.
  if (int32_t st = VlanVerifyInt(node, 1, 1, VlanNodes)) {
    VlanError(v, st, "%s: VlanVerifyInt(%d)", ctx, node);
    return st;
  }
  if (type == ' ')
    v->node = node - 1;
  else if (type == 'R')
    v->record_node = node - 1;
  else
    v->source_node = node - 1;
  int32_t st;
  if (type == ' ') {
    st = VlanTxInt(v, "ND", 0, 1, 1, VlanNodes, node, 1.0f, 0, ctx);
  } else {
    if (v->version < 3.0f) {
      VlanError(v, VLAN_S_UE_ND_NODE_TYPE_VERSION, "%s: version(%.2f)", ctx, double(v->version));
      return VLAN_S_UE_ND_NODE_TYPE_VERSION;
    }
    const char cmd[] = {'N', 'D', ' ', type, 0};
    st = VlanTxInt(v, cmd, 0, 1, 1, VlanNodes, node, 1.0f, 0, ctx);
  }
  if (st) {
    VlanError(v, st, "%s: VlanTxInt", ctx);
    return st;
  }
  if ((st = VlanRx(v, "ND", 1.0f, 0, ctx))) {
    VlanError(v, st, "%s: VlanRx", ctx);
    return st;
  }
  return 0;
}

int32_t VlanCmdLocnReq(VlanStruct* v, int32_t node, int32_t* h, int32_t* m, int32_t* s,
                       int32_t* f, int32_t* dropFrame) {
  const char* ctx = "VlanCmdLocnReq";
  if (int32_t st = VlanTxInt(v, "LR", 0, -1, 1, VlanNodes, node, 1.0f, 0, ctx)) {
    VlanError(v, st, "%s: VlanTxInt", ctx);
    return st;
  }
  char text[VlanLineSize + 1];
  if (int32_t st = VlanRxChar(v, "LR", 1.0f, 0, ctx, VlanLineSize, text)) {
    VlanError(v, st, "%s: VlanRxChar", ctx);
    return st;
  }
  if (int32_t st = VlanConvertTimeStoI(v, h, m, s, f, dropFrame, text)) {
    VlanError(v, st, "%s: VlanConvertTimeStoI", ctx);
    return st;
  }
  return 0;
}

int32_t VlanCmdPlay(VlanStruct* v) { return EchoOnly(v, "PY", 1.0f, "VlanCmdPlay"); }
int32_t VlanCmdStop(VlanStruct* v) { return EchoOnly(v, "ST", 1.0f, "VlanCmdStop"); }
