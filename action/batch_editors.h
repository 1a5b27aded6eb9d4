// The editors of Batch's CC, Keyer and Action nodes and their setup files. An editor row hands
// the current node's inputs and setup to the colour-correction, keyer or Action module, which
// runs its own menus on them and fetches further frames through the loaders here; its exit
// function gives control back, takes over a setup file chosen meanwhile and saves the edited
// setup under the node's setup name. The setup rows load, reset and save-as a node's setup
// file; the play row plays the result clip.
#pragma once

#include <cstdint>

#include "shell/library.h"

struct ActionTotalSetup;

// The frame numbers the editor loaders last loaded for each input, -1 before any; all three
// become the current frame when an editor opens, so that its first loads do not process again.
struct BatchEditorFrames {
  int32_t front = -1, back = -1, matte = -1;
};
extern BatchEditorFrames BatchEditorLast;

// Rows "BatchCorrect", "BatchKeyer" and "BatchAction": open the editor on the current node.
void BatchCorrect();
void BatchKeyer();
void BatchAction();
// The exit functions the editors call when the user leaves them.
void BatchCorrectEnd(int32_t frame, char* setupPath);
void BatchKeyerEnd(int32_t frame);
void BatchActionEnd(int32_t frame, ActionTotalSetup* setup);

// The current operator's input port of the kind (15, 16 or 17) at the frame into the buffer:
// when changed, the port is processed again first. 1 when loaded, and for an absent back port
// (an optional input); 0 without operator, for another absent port, or when processing fails.
int32_t BatchLoadEditorInput(int32_t frame, uint8_t* buffer, int32_t portKind, int32_t changed);
// The loaders the editors call: the input is processed again only for a frame other than the
// one last loaded.
int32_t BatchLoadEditorFront(int32_t frame, uint8_t* buffer);
int32_t BatchLoadEditorBack(int32_t frame, uint8_t* buffer);
int32_t BatchLoadEditorMatte(int32_t frame, uint8_t* buffer);
// The back pictures of an Action edit: BatchLoadEditorBack in the shape Action calls.
void BatchActionBack(int32_t frame, void* buffer);
// Frames the user renders inside an editor go to the result clip.
void BatchSaveEditorResult(uint8_t* buffer, int32_t begin, int32_t end, int32_t frame);

// The setup library rows of the four kinds: load (into the kind's setup-name field) and save
// as (into one shared name buffer).
extern LibraryDescriptor BatchCCSetupLoadLibrary, BatchKeyerSetupLoadLibrary, BatchFilterSetupLoadLibrary,
    BatchActionSetupLoadLibrary;
extern LibraryDescriptor BatchCCSetupSaveAsLibrary, BatchKeyerSetupSaveAsLibrary, BatchFilterSetupSaveAsLibrary,
    BatchActionSetupSaveAsLibrary;
extern char BatchSetupSaveAsName[LibraryPathSize];

// The current operator of the kind names the chosen file (its bare name) as its setup; the
// field shows that name whatever the current node is. The file is read when the node is
// processed or edited.
void BatchSetupLoadFile(int32_t kind, char* field, const char* directory, const char* extension,
                        const char* chosen);
// The current operator of the kind takes the chosen bare name. Without a setup file that is
// only the default name of a later save; with one, the file (and a keyer's companions) is
// copied to the new name, so that the two names do not share one file.
void BatchSetupSaveAsFile(int32_t kind, const char* directory, const char* extension, const char* chosen);
// Rows: the load and save-as rows open the file browser on their descriptor; the reset rows
// put the current operator back to no setup file.
void BatchSetupLoadRow();
void BatchSetupSaveAsRow();
void BatchSetupResetRow();

// Row "BatchPlay": plays the result clip and shows the result again afterwards.
void BatchPlay();
void BatchPlayEnd();

// 1 when the name can stand for a file of a library: not empty, no directory or host part and
// not starting with '.'.
int32_t BatchIsLibraryName(const char* name);
