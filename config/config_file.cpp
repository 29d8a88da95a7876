#include "config/config_file.h"

#include <filesystem>
#include <system_error>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "ui/classlib/profile.h"

namespace config {

namespace {

// Anything of that name counts, also a folder or a file that cannot be read: the load then
// reports it, and the save refuses it, rather than going elsewhere behind the user's back.
bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

ConfigFileLocation locateConfigFile(const std::string& name) {
  ConfigFileLocation where;
  std::string here = platform::resolveCaseInsensitive(name);
  if (exists(here)) {
    where.place = ConfigPlace::currentDirectory;
    where.readPath = where.savePath = here;
    return where;
  }
  std::string userDir = platform::userConfigDirectory();
  if (!userDir.empty()) {
    std::string mine = platform::resolveCaseInsensitive(userDir + "/" + name);
    where.savePath = mine;
    if (exists(mine)) {
      where.place = ConfigPlace::userDirectory;
      where.readPath = mine;
      return where;
    }
  } else {
    // Nowhere of the user's own: the current directory is the one place left to write.
    where.savePath = here;
  }
  std::string installed = platform::findInstalledFile(name);
  if (!installed.empty()) {
    where.place = ConfigPlace::installed;
    where.readPath = installed;
  }
  return where;
}

int prepareConfigSave(const ConfigFileLocation& location) {
  if (location.savePath.empty()) return 3;
  std::string::size_type slash = location.savePath.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return 0;
  return platform::makeDirectories(location.savePath.substr(0, slash));
}

int saveConfigProfile(CProfile& profile, const ConfigFileLocation& location) {
  profile.setWriter(platform::saveWholeFile);
  bool elsewhere = !location.readPath.empty() && location.readPath != location.savePath;
  if (!elsewhere) return profile.save();
  if (prepareConfigSave(location) != 0) return kProfilePathNotFound;
  return profile.saveAs(location.savePath.c_str());
}

}  // namespace config
