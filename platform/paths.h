#pragma once
// Where the programs find their data files (driver files, default INI files, the help file).
#include <string>

namespace platform {

// The folder of the running program (no closing "/"), empty when it cannot be told.
std::string executableDirectory();

// The path under which `name` is found: as given when it exists there (the current directory
// for a bare name), else beside the program, else in the installed data folder
// (<prefix>/share/korvan, also found relative to the program's bin folder). A name holding a
// "/" is only looked up as given. When nothing exists, `name` itself.
std::string findDataFile(const std::string& name);

}  // namespace platform
