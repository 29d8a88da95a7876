#pragma once
// Where the programs find their data files (driver files, default INI files, the help file).
#include <string>
#include <vector>

namespace platform {

// The folder of the running program (no closing "/"), empty when it cannot be told.
std::string executableDirectory();

// The path under which `name` is found: as given when it exists there (the current directory
// for a bare name), else beside the program, else in the installed data folder
// (<prefix>/share/korvan, also found relative to the program's bin folder). A name holding a
// "/" is only looked up as given. When nothing exists, `name` itself.
std::string findDataFile(const std::string& name);

// The folders of the installed data files, in the order they are searched: beside the program,
// <bin>/../share/korvan, the installed data folder.
std::vector<std::string> installedDataFolders();

// The installed copy of a data file: beside the program, else in the installed data folder;
// empty when there is none. Unlike findDataFile the current directory is not looked at.
std::string findInstalledFile(const std::string& name);

// Where a user's own configuration lives: $XDG_CONFIG_HOME/korvan when that variable holds an
// absolute path, else $HOME/.config/korvan; empty when neither can be told.
std::string userConfigDirectory();

// Creates a directory and every missing one above it (0700 for new ones). 0, or 3 when it cannot.
int makeDirectories(const std::string& path);

}  // namespace platform
