// Every test executable is built with this header included first. ZELKO_TEST_TMP names a
// scratch folder of the running process: CTest runs each test case as a process of its own
// and runs them in parallel, so a folder per executable would be shared by concurrent cases.
#pragma once

const char* zelkoTestTmp();

#define ZELKO_TEST_TMP (zelkoTestTmp())
