// korvan: the tracker, or one of its command-line modes when the first argument names one.
#include <cstring>

#include "shell/commands.h"
#include "shell/startup.h"

namespace {

struct Mode {
  const char* option;
  int (*run)(int argc, char** argv);
};

// One line per mode; the list ends with the empty entry.
const Mode kModes[] = {
    {"--info", runInfoCommand},       {"--render", runRenderCommand},
    {"--convert", runConvertCommand}, {"--help", runHelpCommand},
    {"--version", runVersionCommand},
    {nullptr, nullptr},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1)
    for (const Mode* m = kModes; m->option; ++m)
      if (std::strcmp(argv[1], m->option) == 0) return m->run(argc, argv);
  if (!trackerArgumentsValid(argc, argv)) return kUsageExitCode;
  return runTracker(argc, argv);
}
