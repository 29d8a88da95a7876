#pragma once
// The front ends that present the text screen and deliver keys and mouse: a window (SDL2), the
// terminal, or headless (tests: nothing is shown, keys and mouse are injected through
// keyboard.h and mouse.h and the screen is read back through text_screen.h). Without an opened
// front end the program runs headless.
#include <optional>
#include <string>

#include "platform/key_layouts.h"

namespace platform {

enum class FrontEndChoice { automatic, window, terminal, headless };
enum class FrontEndKind { headless, window, terminal };

// Opens a front end. `automatic` tries the window and falls back to the terminal. Returns 0 on
// success; otherwise a clear message is in `error` and the program stays headless.
int frontEndOpen(FrontEndChoice choice, const char* title, std::string& error);
void frontEndClose();
FrontEndKind frontEndKind();

// Moves waiting input into the key queue and the mouse driver, and presents the screen when a
// frame is due (about 60 times a second). Cheap enough to call in every polling loop.
void pollInput();
// Presents the screen, then blocks until input arrives, another thread or a signal wakes the
// program (wake_up.h), a timer of the front end falls due (the window's cursor blink, the end of
// a terminal key sequence), or, while the screen moves by itself, a frame time has passed.
// With none of these it sleeps for as long as nothing happens.
void waitForInput();
// Asked at every wait: true while the screen shows something that moves without input (the play
// position while sound plays), so that the wait comes back once a frame. nullptr: never.
using FrameDemand = bool (*)();
void setFrameDemand(FrameDemand demand);
// Presents what changed now.
void presentScreen();

// The window's or the terminal's title (UTF-8), until the next call; the one from before the
// program started is put back when the front end closes. Headless it is only remembered.
void frontEndSetTitle(const std::string& title);
std::string frontEndTitle();
// A function the front end asks for the title before it presents the screen, so that the title
// follows what it names (a song and its unsaved changes) without every change telling it.
using TitleSource = std::string (*)();
void frontEndSetTitleSource(TitleSource source);
// The keyboard layout of the window's keymap; nothing in the terminal and headless.
std::optional<KeyboardLayout> frontEndKeyboardLayout();

// Pointer moved by the program (the mouse driver's set-position function).
void frontEndWarpPointer(int cellX, int cellY);
// Gives the terminal back to a child program (the DOS shell) and takes it again.
void frontEndSuspend();
void frontEndResume();

// Headless waiting: with nothing to read, waitForInput calls this handler, which may inject input
// (or fail the test). Without a handler, waiting headless with nothing queued is a fault: the
// program would wait for ever, so it stops with a message.
using IdleHandler = void (*)(void* user);
void headlessSetIdleHandler(IdleHandler handler, void* user);

}  // namespace platform
