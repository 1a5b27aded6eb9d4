// A test's record of the graphics calls the program makes: each call's name and its numeric
// arguments in order (a property list follows the fixed arguments; a pixel pointer is 1 when
// given, 0 when null). Off while no log is set; the calls then cost one test of a pointer.
#pragma once

#include <string>
#include <vector>

namespace irisgl {

struct GLCall {
  std::string name;
  std::vector<double> args;
};

// Starts recording into `log` (appending); null stops it.
void setCallLog(std::vector<GLCall>* log);

}  // namespace irisgl
