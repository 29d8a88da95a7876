#pragma once
// A small demonstration dialog for trying the front ends by hand: korvan --ui-demo [--terminal].
// It goes once the menu bar is in place.

// Runs the demonstration; returns the program's exit code.
int uiDemo(int argc, char** argv);
