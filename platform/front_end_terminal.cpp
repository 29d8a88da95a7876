#include "platform/front_end_impl.h"

namespace platform {

std::unique_ptr<FrontEndDriver> openTerminalFrontEnd(std::string& error) {
  error = "the terminal front end is not built yet";
  return nullptr;
}

}  // namespace platform
