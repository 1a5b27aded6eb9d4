// Action on other modules' states: a caller hands in an `ActionTotalSetup` of its own, which is
// made the module's state for the time of the call while the module's own state waits on a
// stack of two slots, and comes back afterwards. A caller can read a setup file into its setup,
// render one frame of it into a buffer over a back picture of its own, or let the user edit it
// in the Action menus until the row ActionEnd.
//
// Setups handed in are full ones (ActionTotalSetupAllocate (0)); a light one is refused.
// Ownership: a setup given to a render or an edit that ran belongs to Action from then on and
// is freed by it (after the render, or once the end callback of the edit returned). A call
// that did not run leaves the setup to the caller. Main thread only; the callbacks run inside
// these calls.
#pragma once

#include <cstdint>

#include "action/layerLoad.h"
#include "action/setup.h"

// Told the current frame and the caller's setup when the user leaves an edit; the module
// state is still the caller's, so the callback may save it.
using ActionIndirectEndFunction = void (*)(int32_t frame, ActionTotalSetup* setup);

// The caller's back pictures while its setup is current, or null: the loader asks it for the
// back whenever the back clip is marked External.
extern ActionBackSourceFunction ActionBackSource;

// ---- the state stack ----
// Parks the module's state (a copy of the live settings; its layer list, editor and channel
// editor, which stay the module's): 1, or 0 when two states are parked already or no slot
// could be made.
int32_t ActionStatePush();
// Brings the last parked state back; nothing when none is parked.
void ActionStatePop();
// The number of parked states, 0 to 2.
int32_t ActionStateDepth();

// ---- the calls ----
// Reads the setup file at path (a full path in the Action library) into setup, a full setup,
// quietly: 1 when it was read, 0 when the file could not be read or the stack was full.
int32_t ActionIndirectLoadSetup(const char* path, ActionTotalSetup* setup);
// Renders frame (from 1) of setup at full quality into destination (FrameByteSize bytes) with
// back as the back picture, and backSource, when set, serving later back pictures. 1 when the
// picture is in destination: the setup has then been freed. 0 when the stack was full or the
// render was interrupted before it gave a picture: destination is left alone and the setup
// stays the caller's.
int32_t ActionIndirectProcessBuffer(ActionTotalSetup* setup, uint8_t* destination, uint8_t* back,
                                    ActionBackSourceFunction backSource, int32_t frame);
// Opens the module for editing setup at frame, with frames frames; the caller then shows the
// Action menus. 1 when opened; 0 when the stack was full, and the setup stays the caller's.
int32_t ActionIndirectCall(ActionTotalSetup* setup, ActionBackSourceFunction backSource,
                           ActionIndirectEndFunction endCallback, int32_t frame, int32_t frames);
// Ends an edit: the end callback runs, the caller's setup is freed and the module's own state
// comes back. Without an edit in progress it only forgets the back source.
void ActionIndirectEnd();
// The caller's setup of the edit in progress, or null outside an edit.
ActionTotalSetup* ActionIndirectSetup();
// Forgets the edit in progress without ending it: no end callback runs, the setup is left to
// its caller (which frees it) and the back source is dropped. The state stack is not touched.
// The module's shut-down runs it.
void ActionIndirectForget();

// Gives Batch its way of rendering Action nodes; run once when the module starts.
void ActionIndirectInit();
