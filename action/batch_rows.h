// The Batch menu rows of the time line, the file rows and the graph editing rows, as
// initialisers of MenuFunctionRecord for the module's menu table (BatchMenuFunctions) to
// take in: the table is one aggregate, so its rows are spliced in where it is defined.
#pragma once

#include "action/batch.h"
#include "action/batch_edit.h"
#include "action/batch_params.h"
#include "action/batch_timeline.h"
#include "shell/library.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"

// Builds the Batch menu's rows as brace initialisers held in macros, so that nothing is defined
// until the table expands them. BATCH_ROW fills the parts that ordinary rows share, a null display
// function and MenuPickRect; BatchTimeLine and BatchColour write the whole record out because each
// brings its own display function. Both row lists put commas between their records but none after
// the last, so the table must supply the comma that follows a list. Rows refer to BatchModule
// fields and parameter values by address. The clip-loading rows pass their function as second with
// a null action, unlike the other button rows, so argument order matters.
#define BATCH_ROW(name, kind, attributes, data, action, second, value) \
  MenuFunctionRecord { name, kind, attributes, data, action, second, value, nullptr, MenuPickRect, nullptr }

// Current frame, frame count, transport, time line, files and the node name.
#define BATCH_TIMELINE_MENU_ROWS                                                                          \
  BATCH_ROW("BatchFrame", MENU_INT, 0x226, &BatchModule.frame, BatchFrameChange, nullptr, 0),             \
      BATCH_ROW("BatchFrames", MENU_INT, 0x226, &BatchModule.frames, BatchFramesChange, nullptr, 0),      \
      BATCH_ROW("BatchFirst", MENU_BUTTON, 0x21a, nullptr, BatchFirst, nullptr, 0),                       \
      BATCH_ROW("BatchStepBackward", MENU_BUTTON, 0x21a, nullptr, BatchStepBackward, nullptr, 0),         \
      BATCH_ROW("BatchBackward", MENU_BUTTON, 0x21a, nullptr, BatchBackward, nullptr, 0),                 \
      BATCH_ROW("BatchForward", MENU_BUTTON, 0x21a, nullptr, BatchForward, nullptr, 0),                   \
      BATCH_ROW("BatchStepForward", MENU_BUTTON, 0x21a, nullptr, BatchStepForward, nullptr, 0),           \
      BATCH_ROW("BatchLast", MENU_BUTTON, 0x21a, nullptr, BatchLast, nullptr, 0),                         \
      BATCH_ROW("BatchPreviousKey", MENU_BUTTON, 0x21a, nullptr, BatchPreviousKey, nullptr, 0),           \
      BATCH_ROW("BatchNextKey", MENU_BUTTON, 0x21a, nullptr, BatchNextKey, nullptr, 0),                   \
      MenuFunctionRecord{"BatchTimeLine", MENU_BUTTON, 0x212, &BatchModule.frame, BatchTimeLinePick,      \
                         nullptr, 0, BatchTimeLineDisplay, MenuPickRect, nullptr},                        \
      BATCH_ROW("BatchLoad", MENU_STRING, 0x28e, &BatchLibraryLoad, LibraryFileInit, nullptr, 0),         \
      BATCH_ROW("BatchSave", MENU_STRING, 0x28e, &BatchLibrarySave, LibraryFileInit, nullptr, 0),         \
      BATCH_ROW("BatchRemove", MENU_STRING, 0x28e, &BatchLibraryRemove, LibraryFileInit, nullptr, 0),     \
      BATCH_ROW("BatchChangeNodeName", MENU_STRING, 0x606, &BatchNodeNameField, nullptr, nullptr, 0)

// Node rows, the parameter rows of the current node and the clip slots' rows.
#define BATCH_EDIT_MENU_ROWS                                                                                 \
  BATCH_ROW("BatchAddNode", MENU_BUTTON, 0x21a, nullptr, BatchAddNodeRow, nullptr, 0),                       \
      BATCH_ROW("BatchDelNode", MENU_BUTTON, 0x21a, nullptr, BatchDelNode, nullptr, 0),                      \
      BATCH_ROW("BatchCopyNode", MENU_BUTTON, 0x21a, nullptr, BatchCopyNode, nullptr, 0),                    \
      BATCH_ROW("BatchNodeType", MENU_INT, 0x213, &BatchModule.nodeType, BatchNodeTypeChange, nullptr, 0),   \
      BATCH_ROW("BatchLogicOpType", MENU_INT, 0x21b, &BatchModule.logicOpType, BatchParameterChange,         \
                nullptr, 0),                                                                                 \
      BATCH_ROW("BatchColourType", MENU_INT, 0x21b, &BatchModule.colourType, BatchParameterChange, nullptr,  \
                0),                                                                                          \
      BATCH_ROW("BatchQCompFront", MENU_FLOAT, 0x226, &BatchQCompFrontNumeric, BatchParameterChange,         \
                nullptr, 0),                                                                                 \
      BATCH_ROW("BatchQCompBack", MENU_FLOAT, 0x226, &BatchQCompBackNumeric, BatchParameterChange, nullptr,  \
                0),                                                                                          \
      BATCH_ROW("BatchQCompType", MENU_INT, 0x21b, &BatchQCompTypeValue, BatchParameterChange, nullptr, 0),  \
      BATCH_ROW("BatchQCompInvert", MENU_TOGGLE, 0x213, &BatchQCompInvertValue, BatchParameterChange,        \
                nullptr, 1),                                                                                 \
      BATCH_ROW("BatchFlipType", MENU_INT, 0x21b, &BatchFlipTypeValue, BatchParameterChange, nullptr, 0),    \
      BATCH_ROW("BatchAutoMin", MENU_FLOAT, 0x226, &BatchAutoMinNumeric, BatchParameterChange, nullptr, 0),  \
      BATCH_ROW("BatchAutoMax", MENU_FLOAT, 0x226, &BatchAutoMaxNumeric, BatchParameterChange, nullptr, 0),  \
      BATCH_ROW("BatchAutoGain", MENU_FLOAT, 0x226, &BatchAutoGainNumeric, BatchParameterChange, nullptr,    \
                0),                                                                                          \
      BATCH_ROW("BatchPostType", MENU_INT, 0x21b, &BatchPostTypeValue, BatchParameterChange, nullptr, 0),    \
      BATCH_ROW("BatchPostLevel", MENU_INT, 0x226, &BatchPostLevelNumeric, BatchParameterChange, nullptr,    \
                0),                                                                                          \
      BATCH_ROW("BatchOutputLocal", MENU_TOGGLE, 0x213, &BatchOutputLocalValue, BatchParameterChange,        \
                nullptr, 1),                                                                                 \
      BATCH_ROW("BatchOutputStart", MENU_INT, 0x226, &BatchOutputStartNumeric, BatchParameterChange,         \
                nullptr, 0),                                                                                 \
      BATCH_ROW("BatchOutputEnd", MENU_INT, 0x226, &BatchOutputEndNumeric, BatchParameterChange, nullptr,    \
                0),                                                                                          \
      BATCH_ROW("BatchKeyType", MENU_INT, 0x21b, &BatchKeyTypeValue, BatchParameterChange, nullptr, 0),      \
      MenuFunctionRecord{"BatchColour", MENU_COLOR, 0x206, &BatchModule.colour, BatchColourChange, nullptr,  \
                         0, MenuDrawColor, MenuPickRect, nullptr},                                           \
      BATCH_ROW("BatchClip1Offset", MENU_INT, 0x226, &BatchModule.clipOffset[0], BatchClip1OffsetChange,     \
                nullptr, 0),                                                                                 \
      BATCH_ROW("BatchClip2Offset", MENU_INT, 0x226, &BatchModule.clipOffset[1], BatchClip2OffsetChange,     \
                nullptr, 0),                                                                                 \
      BATCH_ROW("BatchClip3Offset", MENU_INT, 0x226, &BatchModule.clipOffset[2], BatchClip3OffsetChange,     \
                nullptr, 0),                                                                                 \
      BATCH_ROW("BatchClip4Offset", MENU_INT, 0x226, &BatchModule.clipOffset[3], BatchClip4OffsetChange,     \
                nullptr, 0),                                                                                 \
      BATCH_ROW("BatchLoadClip1", MENU_BUTTON, 0x21a, nullptr, nullptr, BatchLoadClip1, 0),                  \
      BATCH_ROW("BatchLoadClip2", MENU_BUTTON, 0x21a, nullptr, nullptr, BatchLoadClip2, 0),                  \
      BATCH_ROW("BatchLoadClip3", MENU_BUTTON, 0x21a, nullptr, nullptr, BatchLoadClip3, 0),                  \
      BATCH_ROW("BatchLoadClip4", MENU_BUTTON, 0x21a, nullptr, nullptr, BatchLoadClip4, 0),                  \
      BATCH_ROW("BatchLoadClipAll", MENU_BUTTON, 0x21a, nullptr, nullptr, BatchLoadClipAll, 0),              \
      BATCH_ROW("BatchClip2ToggleHide", MENU_TOGGLE, 0x213, &BatchModule.clip2IsHidden,                      \
                BatchClip2ToggleHide, nullptr, 1),                                                           \
      BATCH_ROW("BatchClip3ToggleHide", MENU_TOGGLE, 0x213, &BatchModule.clip3IsHidden,                      \
                BatchClip3ToggleHide, nullptr, 1)
