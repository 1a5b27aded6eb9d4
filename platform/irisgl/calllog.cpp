// The call log of the tests.
#include "platform/irisgl/calllog.h"

#include "platform/irisgl/internal.h"

namespace irisgl {

namespace detail {
std::vector<GLCall>* callLog = nullptr;
}

void setCallLog(std::vector<GLCall>* log) { detail::callLog = log; }

}  // namespace irisgl
