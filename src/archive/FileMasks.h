// Mask lists ("*.ini;samples\*.xml") and wildcard matching of names against masks. Names
// and masks are walked by the characters of a code page (the system's unless given): in a
// double-byte page "?" stands for one character of one or two bytes, and a second byte
// that has the value of a letter, '\' or '*' is part of its character, never one of these.
#pragma once

#include <string>
#include <vector>

#include "CodePageText.h"

// Splits a list at ";": each element trimmed of leading and trailing spaces and control
// characters; an empty element stays (it finds nothing); a trailing ";" adds none.
std::vector<std::string> SplitMaskList(const std::string& MaskList);

// The folder part of a mask: everything up to and including its last "\" or ":".
std::string MaskFolderPart(const std::string& Mask, const TCodePageText& Page = SystemCodePage());
// The name pattern: what follows the folder part.
std::string MaskNamePattern(const std::string& Mask, const TCodePageText& Page = SystemCodePage());

// Wildcard match of an upper-cased name against an upper-cased pattern: "*" any run of
// characters, "?" exactly one; "*" and "*.*" alone match every name.
bool MatchesMask(const std::string& Name, const std::string& Pattern, const TCodePageText& Page = SystemCodePage());

// MatchesMask with the letters a to z taken as A to Z in both (and no other letters; a
// byte of a character of two bytes or more is never folded).
bool MatchesMaskIgnoringCase(const std::string& Name, const std::string& Pattern,
                             const TCodePageText& Page = SystemCodePage());
