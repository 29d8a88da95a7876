#pragma once
// Where a configuration file (KORVAN.INI, INSTLIB.INI) is read from and saved to. One in the
// current directory wins, as it always did; else the user's own copy under
// $XDG_CONFIG_HOME/korvan (~/.config/korvan); else the installed defaults, which are never
// written: a first save copies all of them (comments, driver lists) into the user's directory.
#include <string>

class CProfile;

namespace config {

enum class ConfigPlace { currentDirectory, userDirectory, installed, none };

struct ConfigFileLocation {
  ConfigPlace place = ConfigPlace::none;
  std::string readPath;  // the file to read; empty when there is none anywhere
  std::string savePath;  // where a save goes; empty when no place can be told
};

ConfigFileLocation locateConfigFile(const std::string& name);

// Makes sure the folder of location.savePath exists. 0, or 3 when it cannot be made.
int prepareConfigSave(const ConfigFileLocation& location);

// Saves a profile that was opened on location.readPath (or on savePath when nothing was read)
// where the location says: in place, or as a whole copy in the user's directory, which is made
// when missing. 0, or the profile's error number (3 when the folder cannot be made).
int saveConfigProfile(CProfile& profile, const ConfigFileLocation& location);

}  // namespace config
