// The Accom recorder. On a serial line it has no command language: the driver plays its
// front-panel keypad, each key an escape sequence (ESC, "K" to press or "U" to release, two
// upper-case hex digits of the key code, CR), numbers typed digit by digit, with fixed naps
// between keys so that the panel follows. Over the network it takes short text commands
// through the Accom command session.
#pragma once

#include <termios.h>

#include <cstdint>

#include "ddr/ddr_recorder.h"

extern DdrFunctionStruct AccomFunctions;       // the serial template
extern DdrFunctionStruct AccomEtherFunctions;  // the network template
extern int AccomHandle;                        // the line the next key goes to
extern termios AccomTermio;                    // the line's settings, the receiver off
// The video input and the reference the driver's own presses last set (never read back).
extern int32_t AccomInput;
extern int32_t AccomReference;  // counted 0 to 3
// The rests between the panel's keys (sginap; a test lets them pass at once).
extern long (*AccomNap)(long ticks);

constexpr int32_t AccomFrameCount = 960;

// The serial driver when the port names a "/dev/tty" line, else the network driver.
int32_t AccomInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device);
// Opens the line (19200 baud, 8 bits, no parity, reads return within a second) and makes
// the record; ErrorUnix with the port when the line cannot be opened or set up.
int32_t AccomInitSerial(const char* port, float version, int32_t standard, DdrFunctionStruct** device);
// Names the command session's host; no connection is made until the first command.
int32_t AccomEtherInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device);
int32_t AccomUnInit(DdrFunctionStruct* d);

// A key pressed and released; a key pressed only.
void AccomKey(int32_t code);
void AccomKey2(int32_t code);
// Types a text on the number keys, each character pressed (without release) and followed by
// a 5-tick nap; characters without a key send nothing.
void AccomWriteNumeric(const char* text);
// The number key of a character, -1 for none.
int32_t AccomDigitKey(char c);
// A short write or read flushes both queues of the line and raises ErrorUnix.
void AccomWrite(const char* text);
void AccomRead(char* buffer, int32_t count);
// Switches the receiver on and drops pending input.
void AccomReadEn();
// Reads and echoes bytes until `acks` acknowledgements (ESC, a byte other than "H", CR) or
// `limit` reads; the buffer (limit + 1 bytes) is ended with a 0 byte and the receiver is
// switched off again. The number of bytes stored.
int32_t AccomReadAck(char* buffer, int32_t acks, int32_t limit);

int32_t AccomStop(DdrFunctionStruct* d);
int32_t AccomPlay(DdrFunctionStruct* d, float speed);
int32_t AccomRecord(DdrFunctionStruct* d, int32_t frames);
int32_t AccomJog(DdrFunctionStruct* d, int32_t frames);
int32_t AccomGoTo(DdrFunctionStruct* d, int32_t frame);
int32_t AccomVideoIn(DdrFunctionStruct* d, int32_t input);
int32_t AccomVideoRef(DdrFunctionStruct* d, int32_t reference);
int32_t AccomLoop(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t AccomLoopOn(DdrFunctionStruct* d);
int32_t AccomLoopOff(DdrFunctionStruct* d);
int32_t AccomDefineSegment(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t AccomClearSegment(DdrFunctionStruct* d, int32_t segment);
int32_t AccomGoSegment(DdrFunctionStruct* d, int32_t segment);
int32_t AccomLocationRequest(DdrFunctionStruct* d, int32_t* frame);
int32_t AccomFrames(DdrFunctionStruct* d, int32_t* count);
int32_t AccomPreRecordFrames(DdrFunctionStruct* d, int32_t frames);
int32_t AccomPostRecordFrames(DdrFunctionStruct* d);
int32_t AccomPrePlay(DdrFunctionStruct* d);
int32_t AccomPostPlay(DdrFunctionStruct* d);

int32_t AccomEtherUnInit(DdrFunctionStruct* d);
int32_t AccomEtherStop(DdrFunctionStruct* d);
int32_t AccomEtherPlay(DdrFunctionStruct* d, float speed);
int32_t AccomEtherRecord(DdrFunctionStruct* d, int32_t frames);
int32_t AccomEtherJog(DdrFunctionStruct* d, int32_t frames);
int32_t AccomEtherGoTo(DdrFunctionStruct* d, int32_t frame);
int32_t AccomEtherPrePlay(DdrFunctionStruct* d);
int32_t AccomEtherPostPlay(DdrFunctionStruct* d);
