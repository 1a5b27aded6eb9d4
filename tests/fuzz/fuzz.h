// Shared pieces of the fuzz targets: the input as a file for readers that take a path, and
// a child process for readers that end the program on bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Writes the input to this process's scratch file named `name` and returns its path.
std::string FuzzFile(const uint8_t* data, size_t size, const char* name);

// The input as a NUL-terminated string.
std::string FuzzText(const uint8_t* data, size_t size);

// Runs `body` in a child and waits for it. An exit of the child (any status) is the
// reader's own end of the program; a sanitizer report or a signal in the child aborts this
// process, so the fuzzer keeps the input.
void FuzzInChild(void (*body)(const uint8_t*, size_t), const uint8_t* data, size_t size);

// What `write` puts into a stream, as text.
std::string FuzzWritten(const std::function<void(FILE*)>& write);

// A file's text, empty when it cannot be read.
std::string FuzzReadAll(const std::string& path);

// `text` with the rest of every "CreationDate" line left out: writers date what they write by
// the clock, which two saves of the same state do not share.
std::string FuzzWithoutDates(std::string text);

// Stops the fuzzer with `what` when the two texts differ, showing the first line where they
// part.
void FuzzSame(const std::string& a, const std::string& b, const char* what);

// Stops the fuzzer with a message when a property of a target does not hold.
[[noreturn]] void FuzzFail(const char* what);
