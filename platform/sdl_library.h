#pragma once
// SDL2 as a library loaded on first use. Linked at program start it brings in some fifty further
// libraries (display servers, sound servers) and several megabytes of resident memory, which a
// program that renders to a file or runs in the terminal never uses. Only the window front end
// and the SDL audio back end load it; the code is compiled against SDL's headers, so the types and
// constants stay SDL's own, and calls go through the table below.
#include <SDL.h>

namespace platform {

// Every SDL function the platform layer calls.
#define KORVAN_SDL_FUNCTIONS(X) \
  X(CloseAudioDevice)           \
  X(CreateRenderer)             \
  X(CreateTexture)              \
  X(CreateWindow)               \
  X(DestroyRenderer)            \
  X(DestroyTexture)             \
  X(DestroyWindow)              \
  X(free)                       \
  X(GetCurrentAudioDriver)      \
  X(GetCurrentVideoDriver)      \
  X(GetDisplayUsableBounds)     \
  X(GetError)                   \
  X(GetKeyFromScancode)         \
  X(GetModState)                \
  X(GetRendererOutputSize)      \
  X(GetWindowFlags)             \
  X(GetWindowSize)              \
  X(InitSubSystem)              \
  X(OpenAudioDevice)            \
  X(PauseAudioDevice)           \
  X(PollEvent)                  \
  X(PushEvent)                  \
  X(QuitSubSystem)              \
  X(RegisterEvents)             \
  X(RenderClear)                \
  X(RenderCopy)                 \
  X(RenderPresent)              \
  X(SetHint)                    \
  X(SetRenderDrawColor)         \
  X(SetWindowFullscreen)        \
  X(SetWindowSize)              \
  X(SetWindowTitle)             \
  X(ShowCursor)                 \
  X(StartTextInput)             \
  X(UpdateTexture)              \
  X(WaitEventTimeout)           \
  X(WarpMouseInWindow)

struct SdlLibrary {
#define KORVAN_SDL_POINTER(name) decltype(&::SDL_##name) name;
  KORVAN_SDL_FUNCTIONS(KORVAN_SDL_POINTER)
#undef KORVAN_SDL_POINTER
};

// The loaded library, or nullptr when it is not installed or lacks a function (then the caller
// fails as it would without a display or a sound device). The first call loads it, later calls
// return the same table; the library stays loaded until the program ends, since SDL's threads
// and exit handlers may still run its code.
const SdlLibrary* sdlLibrary();

}  // namespace platform
