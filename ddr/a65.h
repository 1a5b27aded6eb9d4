// The A65 and A66 recorders and their text commands. On a serial line (the A65 always, the
// A66 when its port is a "/dev/tty" line) every command is a text ended by "\r"; an armed
// command is sent without it and carried out when a lone "\r" follows. Recorders of version
// 1.3 count in fields, so frame numbers cross their line doubled. An A66 on any other port
// is a host on the network, driven through the A66 command session (ddr/ethernet.h).
#pragma once

#include <termios.h>

#include <cstdint>

#include "ddr/ddr_recorder.h"

extern DdrFunctionStruct A65Functions, A66Functions, A66EtherFunctions;  // the templates
// The serial line of all A65 and A66 serial records: the one the next command goes to.
extern int A65Handle;
// The driver's nap before it reads an answer (sginap; a test may wait for its recorder).
extern long (*A65Nap)(long ticks);

constexpr int A65LocationSize = 10;  // characters of a location answer's field

// A65: the serial line. A66: serial when the port contains "/dev/tty", else the network.
// The serial opening sets the line up at the baud rate (9600 for any unlisted rate, 0
// included), sends the seven opening commands, makes the record and checks the version:
// 1.3, 1.4 or 1.6, else error 173 (the line stays open, the record made).
int32_t A65Init(const char* port, float version, int32_t standard, DdrFunctionStruct** device, int32_t baudRate);
int32_t A66Init(const char* port, float version, int32_t standard, DdrFunctionStruct** device, int32_t baudRate);
// Closes a serial record's line.
int32_t A65A66UnInit(DdrFunctionStruct* d);

// The line's speed constant for a baud rate.
speed_t A65BaudSpeed(int32_t baudRate);
// A command (pending input discarded, the text, "\r"), an armed command (the text alone) and
// the trigger ("\r" alone) on A65Handle; a short write raises ErrorUnix with an empty text.
void A65Command(const char* text);
void A65ArmedCommand(const char* text);
void A65Trigger();
// Reads one field of an answer into text (max + 1 bytes): bytes that pass filter (all when
// null) up to max of them, ended by "\r", by a read that finds nothing, or after 100 reads.
// The count stored; text is ended with a zero byte.
int32_t A65ReadField(char* text, int (*filter)(int), int32_t max);

// The serial slots (A65 and A66 alike but for Frames).
int32_t A65Stop(DdrFunctionStruct* d);
int32_t A65Play(DdrFunctionStruct* d, float speed);
int32_t A65PrePlay(DdrFunctionStruct* d);
int32_t A65PostPlay(DdrFunctionStruct* d);
int32_t A65Record(DdrFunctionStruct* d, int32_t frames);
int32_t A65PreRecordFrames(DdrFunctionStruct* d, int32_t frames);
int32_t A65PostRecordFrames(DdrFunctionStruct* d);
int32_t A65Jog(DdrFunctionStruct* d, int32_t frames);
int32_t A65GoTo(DdrFunctionStruct* d, int32_t frame);
int32_t A65Loop(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t A65LoopOn(DdrFunctionStruct* d);
int32_t A65LoopOff(DdrFunctionStruct* d);
int32_t A65DefineSegment(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t A65ClearSegment(DdrFunctionStruct* d, int32_t segment);
int32_t A65GoSegment(DdrFunctionStruct* d, int32_t segment);
// "where": 1 when the recorder answers nothing, the frame left as preset; else 0.
int32_t A65LocationRequest(DdrFunctionStruct* d, int32_t* frame);
int32_t A65Frames(DdrFunctionStruct* d, int32_t* count);
int32_t A66Frames(DdrFunctionStruct* d, int32_t* count);
int32_t A65VideoIn(DdrFunctionStruct* d, int32_t input);
int32_t A65VideoRef(DdrFunctionStruct* d, int32_t reference);

// The network A66's slots.
int32_t A66EtherUnInit(DdrFunctionStruct* d);
int32_t A66EtherStop(DdrFunctionStruct* d);
int32_t A66EtherPlay(DdrFunctionStruct* d, float speed);
int32_t A66EtherPrePlay(DdrFunctionStruct* d);
int32_t A66EtherPostPlay(DdrFunctionStruct* d);
int32_t A66EtherRecord(DdrFunctionStruct* d, int32_t frames);
int32_t A66EtherPreRecordFrames(DdrFunctionStruct* d, int32_t frames);
int32_t A66EtherPostRecordFrames(DdrFunctionStruct* d);
int32_t A66EtherJog(DdrFunctionStruct* d, int32_t frames);
int32_t A66EtherGoTo(DdrFunctionStruct* d, int32_t frame);
int32_t A66EtherLoop(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t A66EtherLoopOn(DdrFunctionStruct* d);
int32_t A66EtherLoopOff(DdrFunctionStruct* d);
int32_t A66EtherDefineSegment(DdrFunctionStruct* d, int32_t in, int32_t out, float speed);
int32_t A66EtherClearSegment(DdrFunctionStruct* d, int32_t segment);
int32_t A66EtherGoSegment(DdrFunctionStruct* d, int32_t segment);
int32_t A66EtherLocationRequest(DdrFunctionStruct* d, int32_t* frame);
int32_t A66EtherFrames(DdrFunctionStruct* d, int32_t* count);
int32_t A66EtherVideoIn(DdrFunctionStruct* d, int32_t input);
int32_t A66EtherVideoRef(DdrFunctionStruct* d, int32_t reference);
