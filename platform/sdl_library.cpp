/*
 * Fills one static table of SDL function pointers on first request and hands it out only when
 * complete.
 */
#include "platform/sdl_library.h"

#include "platform/shared_library.h"

namespace platform {

namespace {

const SdlLibrary* load() {
  static SdlLibrary table;
  const bool complete = openLibrary("libSDL2-2.0.so.0", [](void* handle) {
    bool all = true;
// The lookup stands before "&& all", so one missing symbol does not skip the rest.
#define KORVAN_SDL_LOOKUP(name) all = librarySymbol(handle, "SDL_" #name, table.name) && all;
    KORVAN_SDL_FUNCTIONS(KORVAN_SDL_LOOKUP)
#undef KORVAN_SDL_LOOKUP
    return all;
  });
  return complete ? &table : nullptr;
}

}  // namespace

const SdlLibrary* sdlLibrary() {
  static const SdlLibrary* library = load();  // thread-safe first call
  return library;
}

}  // namespace platform
