// The writability probe: whether the program may write at a path, found out by really
// creating a file in a folder or really opening a file for writing, not by trusting
// attributes or access rights.
#pragma once

#include <string>

// A folder: true when a new file can be created in it (the probe file is deleted at once).
// An existing file: true when it can be opened for reading and writing while sharing
// everything with others; its content and time stamps stay as they were.
// Nothing at Path: the answer for the nearest folder above it, false when there is none.
// Only an unexpected error while creating the probe file leaves it.
bool IsPathWritable(const std::string& Path);
