// Every test executable is built with this header included first. ZELKO_TEST_TMP names a
// scratch folder of the running process: CTest runs each test case as a process of its own
// and runs them in parallel, so a folder per executable would be shared by concurrent cases.
// The source and build trees are named at run time, not compiled into every test file, so a
// test object is the same in every clone and the compiler cache serves them all.
#pragma once

const char* zelkoTestTmp();
// Whether this process made its scratch folder (a child handed its parent's folder did not).
bool zelkoTestTmpMade();
const char* zelkoSourceDir();
const char* zelkoBinaryDir();
// The source tree's path joined with `relative` (which starts with "/"), kept for the life of
// the process like a string literal.
const char* zelkoSourcePath(const char* relative);

#define ZELKO_TEST_TMP (zelkoTestTmp())
#define ZELKO_SOURCE_DIR (zelkoSourceDir())
#define ZELKO_BINARY_DIR (zelkoBinaryDir())
#define ZELKO_SOURCE_PATH(relative) (zelkoSourcePath(relative))
