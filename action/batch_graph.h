// Making Batch nodes and keeping the graph well formed: an operator is made together with the
// ports that are its inputs, under a name from a per-kind counter; the reset rows put nodes
// back to their defaults; and the link rule, asked by the schematic editor before every link
// or unlink, keeps every operator with its own ports and lets a port take its picture from at
// most one upstream operator.
#pragma once

#include <cstdint>

#include "action/batch_node.h"

struct CoEditor;

constexpr int BatchOperatorKindCount = BATCH_ACTION + 1;

// The database of the Batch editor, which holds the graph; null before start-up.
CoDatabase* BatchGraphDatabase();

// Gives a port its picture icon, held in its application data and freed with it; a port that
// has one keeps it.
void BatchGivePortIcon(CoNode* port);

// The next number of each operator kind's names, 1 when the program starts; never saved.
extern uint32_t BatchNodeNameCounters[BatchOperatorKindCount];

// Writes the kind's base name followed by its counter ("output1") into name, which holds at
// least BatchSetupNameSize bytes, and advances the counter; with reset 1 the counter starts
// again from 0 first. An unknown kind is reported and leaves name as it is.
void BatchGetUniqueNodeName(int32_t kind, char* name, int32_t reset);

// The operator of the kind named name in the database, with the given functions and one port
// per entry of ports (made with their kind's functions and linked under it in order); the
// operator is reset, each port then takes its clip from its menu slot and gets its icon. Null,
// with nothing left behind, when any node cannot be made.
CoNode* BatchNodeCreate(CoDatabase* database, int32_t kind, const char* name,
                        BNodeReadFunction read, BNodeWriteFunction write, BNodeUIFunction fromUI,
                        BNodeUIFunction toUI, BNodeResetFunction reset,
                        BNodeProcessFunction process, const BatchPort* ports, int32_t portCount);

// An operator of the kind (0 to 12) with its ports in the Batch graph, named with the kind's
// next unique name (left in the node-name field), after every kind's rows went back to their
// defaults. Null when the nodes cannot be made; another code is reported and changes nothing.
CoNode* BatchAddNode(int32_t kind);

// The Batch editor's hierarchy callback: 1 allows the link (mode 0) or the unlink (mode 1) of
// child under parent, 0 refuses it with the bell. Only an operator may be linked, only under a
// port that has none yet; a port cannot be taken from its operator.
int32_t BatchLinkCheck(CoEditor* editor, CoNode* parent, CoNode* child, int32_t mode);

// Rows: reset the selected nodes after confirmation; clear clip slot k and reset the current
// operator's port of that slot.
void BatchResetNode();
void BatchClip1Reset();
void BatchClip2Reset();
void BatchClip3Reset();
void BatchClip4Reset();
