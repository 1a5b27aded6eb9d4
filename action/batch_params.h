// The parameter rows of the Batch node kinds. The module keeps one value per row, not one per
// node: a node that becomes current copies its fields into its kind's rows (toUI), and a row
// the user changes is copied back into the current node (fromUI), which marks the node and
// everything that uses its result dirty. The four clip slots show the current operator's
// ports; the setup-name fields show the setup a CC, Keyer, Filter or Action node names.
#pragma once

#include <cstdint>

#include "action/batch_node.h"
#include "base/numeric_record.h"

// ---- parameter rows ----
extern int32_t BatchOutputLocalValue;                     // flag
extern NumericRecord BatchOutputStartNumeric, BatchOutputEndNumeric;
extern int32_t BatchFlipTypeValue;                        // title index
extern NumericRecord BatchAutoMinNumeric, BatchAutoMaxNumeric, BatchAutoGainNumeric;
extern int32_t BatchPostTypeValue;                        // title index
extern NumericRecord BatchPostLevelNumeric;
extern NumericRecord BatchQCompFrontNumeric, BatchQCompBackNumeric;
extern int32_t BatchQCompInvertValue;                     // flag
extern int32_t BatchQCompTypeValue;                       // title index
extern int32_t BatchKeyTypeValue;                         // title index

// ---- setup-name fields ----
// The file-name buffers of the setup load rows of CC, Keyer, Filter and Action nodes.
constexpr int BatchSetupFieldSize = 1024;
extern char BatchCCSetupName[BatchSetupFieldSize];
extern char BatchKeyerSetupName[BatchSetupFieldSize];
extern char BatchFilterSetupName[BatchSetupFieldSize];
extern char BatchActionSetupName[BatchSetupFieldSize];

// ---- the kinds' fromUI and toUI ----
void BatchOutputFromUI(BNode* bnode, CoNode* node);
void BatchOutputToUI(BNode* bnode, CoNode* node);
void BatchColourFromUI(BNode* bnode, CoNode* node);
void BatchColourToUI(BNode* bnode, CoNode* node);
void BatchLogicFromUI(BNode* bnode, CoNode* node);
void BatchLogicToUI(BNode* bnode, CoNode* node);
void BatchFlipFromUI(BNode* bnode, CoNode* node);
void BatchFlipToUI(BNode* bnode, CoNode* node);
void BatchAutoFromUI(BNode* bnode, CoNode* node);
void BatchAutoToUI(BNode* bnode, CoNode* node);
void BatchLevelFromUI(BNode* bnode, CoNode* node);
void BatchLevelToUI(BNode* bnode, CoNode* node);
void BatchQCompFromUI(BNode* bnode, CoNode* node);
void BatchQCompToUI(BNode* bnode, CoNode* node);
void BatchKeyerFromUI(BNode* bnode, CoNode* node);
void BatchKeyerToUI(BNode* bnode, CoNode* node);
// CC, Filter and Action copy nothing from the rows (their setup changes through the setup
// rows and editors) but still mark what depends on them.
void BatchSetupFromUI(BNode* bnode, CoNode* node);
void BatchCCToUI(BNode* bnode, CoNode* node);
void BatchFilterToUI(BNode* bnode, CoNode* node);
void BatchActionToUI(BNode* bnode, CoNode* node);
// A port and the clip slot of its kind (FrontClip slot 1 to DispClip slot 4).
void BatchClipFromUI(BNode* bnode, CoNode* node);
void BatchClipToUI(BNode* bnode, CoNode* node);

// The kind's rows back to their defaults; kinds without rows (3, 4, 13, 14, above 18) change
// nothing.
void BatchResetKindMenus(int32_t kind);
// Every kind's rows back to their defaults.
void BatchResetAllMenus();

// The action of every parameter row: the current node's operator takes the rows' values.
void BatchNodeParameterChanged();
// The action of the rows of clip slot 1 to 4: the current operator's port of the slot takes
// the slot's values.
void BatchClip1Changed();
void BatchClip2Changed();
void BatchClip3Changed();
void BatchClip4Changed();
