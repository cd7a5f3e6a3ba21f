// Which running processes were started from a given program file: the export asks it of
// the main application, whose settings may not be saved yet while it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Ids of the running processes whose program file is ImagePath, lowest first. A process
// that cannot be opened or asked for its file (another user's, a protected one) is
// skipped: it could not be told apart anyway.
std::vector<uint32_t> ProcessesRunningImage(const std::string& ImagePath);

// True when A and B name the same file. Each is taken as a full path (a relative one
// against the current folder, forward slashes as backslashes) in its long form, so that an
// 8.3 short name matches its long one, and the two are compared without regard to case.
bool SameFilePath(const std::string& A, const std::string& B);
