#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace platform {

namespace {

const SdlLibrary* load() {
  // The name of the runtime package's library, the one the -dev package's link would pick too.
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static SdlLibrary table;
  bool complete = true;
#define KORVAN_SDL_LOOKUP(name)                                                         \
  table.name = reinterpret_cast<decltype(table.name)>(dlsym(handle, "SDL_" #name)); \
  complete = complete && table.name != nullptr;
  KORVAN_SDL_FUNCTIONS(KORVAN_SDL_LOOKUP)
#undef KORVAN_SDL_LOOKUP
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  return &table;
}

}  // namespace

const SdlLibrary* sdlLibrary() {
  static const SdlLibrary* library = load();  // thread-safe first call
  return library;
}

}  // namespace platform
