#include "platform/front_end_impl.h"

namespace platform {

std::unique_ptr<FrontEndDriver> openWindowFrontEnd(const char*, std::string& error) {
  error = "the window front end is not built yet";
  return nullptr;
}

}  // namespace platform
