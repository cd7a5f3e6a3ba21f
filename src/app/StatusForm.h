// The progress window that performs the export, and its widening of the catalogue to the
// data folder's samples sub-folder.
#pragma once

#include <string>

// Masks followed by a copy of each of its masks under "samples\", joined with ";".
std::string AddSamplesFolderMasks(const std::string& Masks);
