#pragma once
// The box that asks what to do about a disk failure a retry may cure (a write-protected or
// missing medium, a device I/O error). It is drawn over whatever is on screen and puts it back
// exactly when answered.
#include <string>

// Answers, as DOS took them.
enum { ceIgnore = 0, ceRetry = 1, ceFail = 3 };
// Actions the caller allows.
enum { ceAllowFail = 0x08, ceAllowRetry = 0x10, ceAllowIgnore = 0x20 };

// drive 0 = A; -1 for a device that is not a disk, which fails at once without a box.
// errorCode 0..12 (write protected, unknown unit, drive not ready, ...).
int criticalErrorHandler(int drive, int errorCode, int flags);
// The same box with the name of the failing "drive" given as text (on Linux the mount point
// the file lies on).
int criticalErrorBox(const std::string& driveName, int errorCode, int flags);

// Makes the file layer ask the box before it reports a failure that a retry may cure.
void installCriticalErrorHandler();
