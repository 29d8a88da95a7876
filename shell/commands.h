#pragma once
// korvan's command-line modes: the engine and the module files without the screen. Each takes
// the program's whole argument vector (argv[1] is the mode) and returns the exit code.
#include <string>

#include "formats/results.h"  // openErrorText, saveErrorText, cantSaveText

int runInfoCommand(int argc, char** argv);     // --info MODULE
int runRenderCommand(int argc, char** argv);   // --render OUT.wav [options] MODULE
int runConvertCommand(int argc, char** argv);  // --convert IN OUT
int runHelpCommand(int argc, char** argv);     // --help
int runVersionCommand(int argc, char** argv);  // --version


// Exit code of a command line korvan cannot take (an unknown option, a bad option value).
inline constexpr int kUsageExitCode = 2;
// The tracker's own arguments: --window, --terminal and at most one module. Prints what is wrong
// and returns false for anything else that starts with "-" (never taken for a module name).
bool trackerArgumentsValid(int argc, char** argv);
