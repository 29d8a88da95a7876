#pragma once
// Within platform: how the file calls report a failure, for the parts of this folder that make
// system calls of their own (saves, sound files) and must report as the file calls do.
#include <string>

namespace platform {

// Keeps `err` (an errno value) as the reason lastFileError gives and returns its DOS error code.
int recordFileError(int err);
// True when the critical-error hook asks for the call that failed with `err` on `path` to be
// repeated (see setCriticalErrorHook).
bool retryFileCall(int err, const std::string& path, bool writing);

}  // namespace platform
