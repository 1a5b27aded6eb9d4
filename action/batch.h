// The Batch module: a graph of operator and clip-port nodes in a scene-graph database, edited
// in the schematic view of a 3D editor and rendered into new clips. This header holds the
// module's configuration, its state record, start-up and shut-down, the viewers and the
// keyboard, and the processing of the graph: bringing nodes up to date for a frame number,
// rendering every Output node into a clip and previewing the current node.
#pragma once

#include <cstdint>

#include "action/batch_node.h"
#include "action/setup.h"
#include "base/config.h"
#include "base/numeric_record.h"
#include "shell/menu.h"

struct CoEditor;
struct CoIntList;
struct Correction;
struct FilterGroup;
struct IconRecord;
struct KeyStruct;
struct Viewer;
struct ClipRecord;

// ---- configuration ----
constexpr int BatchPathSize = 1024;
constexpr int BatchExtensionSize = 20;
extern char BatchDirectory[BatchPathSize];
extern char BatchFileName[BatchPathSize];
extern char BatchExtension[BatchExtensionSize];
extern const ConfigCommand BatchConfigCommands[];
int BatchConfig(const char* line);
// "Batch directory extension".
void BatchPath();

// ---- the module state ----
constexpr int BatchPortSlots = 4;
constexpr int BatchKindIconCount = 13;

struct BatchState {
  int32_t colourType = 0;
  int32_t viewingType = 0;  // 0 the schematic, 1 the result picture
  // The panel the menu shows: a node kind's code for that kind's parameters, BATCH_FRONT_CLIP
  // for the clip slots.
  int32_t subMenu = BATCH_FRONT_CLIP;
  int32_t panelKind = -1;  // the kind of the last current node that chose the panel
  int32_t editType = 0;  // 0 select and move, 1 the editor's own pointer handling
  int32_t grid = 0;
  int32_t selected = 0;
  int32_t autoSelect = 0;
  int32_t selectType = 1;
  int32_t moveType = 0;
  int32_t nodeType = BATCH_OUTPUT;
  int32_t previousNodeType = BATCH_OUTPUT;
  int32_t loadType = 0;
  int32_t logicOpType = 0;
  int32_t doubleClickProcess = 1;
  int32_t doubleClickProcessType = 1;
  int32_t doubleClickClip = 1;
  int32_t doubleClickClipType = 2;
  char nodeName[BatchPathSize] = "None";
  char clipName[BatchPortSlots][BatchPathSize] = {};
  NumericRecord clipOffset[BatchPortSlots] = {};
  c_PbUId clipId[BatchPortSlots] = {};
  int32_t clipLoaded[BatchPortSlots] = {};
  int32_t clipHasInput[BatchPortSlots] = {1, 1, 1, 1};
  int32_t clipsToLoad = 0;
  int32_t clip2IsHidden = 0, clip3IsHidden = 0;
  uint32_t colour = 0xFFFFFF;
  NumericRecord frame = {};   // the current frame, 1 to the frame count
  NumericRecord frames = {};  // the frame count
  char curNode[BatchPathSize] = "";
  // The system frame buffers, taken on entering.
  uint8_t *result = nullptr, *viewer = nullptr;  // FrameA, FrameB
  uint8_t* work[8] = {};                          // FrameC to FrameJ
  uint8_t* spare[7] = {};                         // FrameK to FrameQ
  Viewer* viewers[2] = {nullptr, nullptr};
  IconRecord* imageIcon = nullptr;
  CoIntList* frameList = nullptr;  // frames taken for node results
  Correction* correction[2] = {nullptr, nullptr};  // 0 the node editor's, 1 processing's
  KeyStruct* keyer[2] = {nullptr, nullptr};
  ActionTotalSetup* actionSetup[2] = {nullptr, nullptr};
  IconRecord* kindIcon[BatchKindIconCount] = {};
  int32_t blendingTables = 0;  // the alpha blending tables are allocated
  ClipRecord* resultClip = nullptr;
  int32_t lastViewingType = 0;
  int32_t firstStart = 1;
  CoEditor* editor = nullptr;
};
extern BatchState BatchModule;
// The filter setup Filter nodes load, named "Untitled".
extern struct FilterGroup BatchFilterGroup;

// ---- start-up, shut-down, entering and leaving ----
void BatchInit();
void BatchUnInit();
void BatchEnter();  // row "Batch"
void BatchEnd();    // row "BatchEnd"
// Makes the viewer of the viewing type current with the viewer buffer.
void BatchSetViewer();
void BatchSetViewingType(int32_t type);  // rows "BatchSchematic" and "BatchResult"
void BatchSetEditType();                 // row "BatchEditType"
void BatchSetGrid();                     // row "BatchGrid"
void BatchDisplay();
void BatchGhost();
void BatchKeyboardInput(int16_t character);
void BatchKeyboardEvent(int16_t device);
// The expose callback of the schematic editor.
void BatchEditorExpose(CoEditor* editor, int32_t interactive, int32_t swap);
// The draw callback of every Batch node in the schematic.
void BatchNodeDraw(CoNode* node, int32_t x, int32_t y);
// Rebuilds the icons of the ports whose icon is out of date, below the node.
void BatchRebuildPortIcons(CoNode* node);
// The editor's database root, or null before start-up.
CoNode* BatchRoot();

extern MenuFunctionRecord BatchMenuFunctions[];

// ---- the Action render ----
// What Batch needs of Action to render an Action node: a setup file read into a full setup,
// and one frame of a setup rendered into a buffer over a back picture. Action fills these in
// when it starts; while they are empty an Action node cannot render and fails.
struct BatchActionInterface {
  // 1 when the setup file was read into setup.
  int32_t (*loadSetup)(const char* path, ActionTotalSetup* setup) = nullptr;
  // 1 when the frame was rendered into destination; the setup then belongs to Action. 0 when
  // nothing was rendered; the setup stays the caller's.
  int32_t (*processBuffer)(ActionTotalSetup* setup, uint8_t* destination, uint8_t* back,
                           void* backSource, int32_t frame) = nullptr;
  // Opens the Action menus' edit of setup at frame, with frames frames: 1 when opened, and the
  // setup then belongs to Action; end runs when the user leaves, and backSource serves the
  // back pictures meanwhile.
  int32_t (*editSetup)(ActionTotalSetup* setup, void (*backSource)(int32_t frame, void* buffer),
                       void (*end)(int32_t frame, ActionTotalSetup* setup), int32_t frame,
                       int32_t frames) = nullptr;
  // Writes the module's live state (the edited setup, while an edit is open) to the setup
  // file at path, replacing it.
  void (*saveSetup)(const char* path) = nullptr;
};
extern BatchActionInterface BatchActionIndirect;

// ---- processing ----
// Brings the node and everything below it up to date for the frame (from 1): null on
// success, else the node at which processing stopped.
CoNode* BatchProcessOne(CoNode* node, int32_t frame);
// Sets the port's frame from its child operator or its clip; see batch_process.cpp.
void BatchGetClipFrame(BNode* bnode, CoNode* node, int32_t frame);
// Copies the node's result into the buffer: 1 when a frame was read; 0 when the buffer was
// filled instead (white for a matte port, black otherwise).
int32_t BatchLoadNodeFrame(CoNode* node, uint8_t* buffer);
// Recomputes the frame of every port at or below the node, marking its icon when the frame
// changed or when forced.
void BatchRefreshClipFrames(CoNode* node, int32_t frame, int32_t force);
// A free frame of the store for a node result, recorded in the frame list; -1 when full.
int32_t BatchAllocateNodeFrame();
// Gives back every frame of the frame list; operators and ports fed by operators forget theirs.
void BatchReleaseNodeFrames();
void BatchProcess();  // row "BatchProcess"
void BatchPreview();  // row "BatchPreview"
[[noreturn]] void BatchReportFailure(CoNode* node);
// Begins (begin set), ends (end set) or extends the result clip with the buffer; 0 when the
// frame store had no frame for it.
int32_t BatchOutputClip(uint8_t* buffer, int32_t begin, int32_t end, int32_t frame,
                        const char* name);

// The process functions of the kinds.
int32_t BatchOutputProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchMonoProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchNegativeProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchColourProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchLogicProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchFlipProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchAutoProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchLevelProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchCCProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchKeyerProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchFilterProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchActionProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchQCompProcess(BNode* bnode, CoNode* node, int32_t frame);
int32_t BatchClipProcess(BNode* bnode, CoNode* node, int32_t frame);  // the four ports
