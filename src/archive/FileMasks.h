// Mask lists ("*.ini;samples\*.xml") and wildcard matching of names against masks.
#pragma once

#include <string>
#include <vector>

// Splits a list at ";": each element trimmed of leading and trailing spaces and control
// characters; an empty element stays (it finds nothing); a trailing ";" adds none.
std::vector<std::string> SplitMaskList(const std::string& MaskList);

// The folder part of a mask: everything up to and including its last "\" or ":".
std::string MaskFolderPart(const std::string& Mask);
// The name pattern: what follows the folder part.
std::string MaskNamePattern(const std::string& Mask);

// Wildcard match of an upper-cased name against an upper-cased pattern: "*" any run of
// characters, "?" exactly one; "*" and "*.*" alone match every name.
bool MatchesMask(const std::string& Name, const std::string& Pattern);

// MatchesMask after upper-casing the letters a to z of both (and no other letters).
bool MatchesMaskIgnoringCase(const std::string& Name, const std::string& Pattern);
