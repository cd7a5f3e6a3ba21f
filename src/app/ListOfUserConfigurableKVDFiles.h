// The catalogue of the main application's user-configurable files: the masks of the files
// that belong in the export, and the masks of those to leave out again.
#pragma once

#include <string>

// The 29 include masks, joined with ";".
std::string GetUserConfigurableFileMasks();
// The exclusion masks, joined with ";".
std::string GetExcludedFileMasks();
