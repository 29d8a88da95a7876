#pragma once
// korvan's command-line modes: the engine and the module files without the screen. Each takes
// the program's whole argument vector (argv[1] is the mode) and returns the exit code.
#include <string>

int runInfoCommand(int argc, char** argv);     // --info MODULE
int runRenderCommand(int argc, char** argv);   // --render OUT.wav [options] MODULE
int runConvertCommand(int argc, char** argv);  // --convert IN OUT
int runHelpCommand(int argc, char** argv);     // --help
int runVersionCommand(int argc, char** argv);  // --version

// The message Open shows for a failed load of `path` (code as loadModuleFile returns it).
std::string openErrorText(int code, const std::string& path);
// The message for a failed Save (code as saveModuleFile returns it); "" for success.
std::string saveErrorText(int code, const std::string& path);
