// The Oscon video frame-buffer board's client library: attaching to the board, reaching its
// provider through shared values, and copying whole board pictures (rows of 4-byte pixels at
// the board's resolution) between host memory and the board's two display buffers or its
// frame store of numbered slots.
//
// This machine has no board: the calls work on a simulated board whose frame-store slots
// live in an image file (slot n at byte n x picture bytes) and whose resolution code (the
// provider's value number 2) is chosen by a test (OsconSimBoard) or by the environment,
// ZELKO_OSCON_BOARD="imagefile[,code]". Without a simulated board the warm start fails, as
// on a machine without the board.
#pragma once

#include <cstdint>
#include <string>

struct SPROCKET;

// Attaches this process to the board's memory without resetting it: 0, or -1 with no board.
int OSCON_init_warm();
// The picture size of the copies: code 0 640 x 480, 1 720 x 480, 2 768 x 576, 3 720 x 576.
void OSCON_set_rez_warm(int code);
// The frame-store slot of the next copy with selector 2.
void OSCON_fb3_index(int slot);
// Copies one picture from or to the board: selector 2 the frame store's selected slot, 1 the
// second display buffer, anything else the first. 0, or -1 when nothing was copied.
int OSCON_W_get_image(SPROCKET* handle, int selector, void* picture);
int OSCON_W_put_image(SPROCKET* handle, int selector, const void* picture);
// Reaches the provider program of a group, starting it when needed: a handle, or null.
SPROCKET* SPROCKET_use(const char* group, const char* program);
// Reads (write 0) or sets (write 1) one of the provider's shared values; reading gives it.
long SPROCKET_long(SPROCKET* handle, int write, int index, long value);
// Polls the shared values once; 0, or the number of values that changed since the last poll.
int SPROCKET_check(SPROCKET* handle);
// Leaves the provider and releases the handle.
void SPROCKET_goodbye(SPROCKET* handle);

// The simulated board: its image file and resolution code; OsconSimNone removes it.
void OsconSimBoard(const std::string& image, long code);
void OsconSimNone();
// The picture bytes of a resolution code (0 for a code outside 0-3).
int32_t OsconSimPictureBytes(int code);
