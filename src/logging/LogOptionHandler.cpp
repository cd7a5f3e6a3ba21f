// The option list every configurable framework object keeps.
#include "LogOptionHandler.h"

#include <cctype>

// Keeps options as name and value pairs, searched in order with letter case significant. Setting a
// name again overwrites its value in place. GetOption gives empty text for an unset name and for
// an empty value; HasOption tells them apart.
void TLogOptionHandler::SetOption(const std::string& Name, const std::string& Value) {
  for (auto& Option : FOptions) {
    if (Option.first == Name) {
      Option.second = Value;
      return;
    }
  }
  FOptions.emplace_back(Name, Value);
}

std::string TLogOptionHandler::GetOption(const std::string& Name) const {
  for (const auto& Option : FOptions) {
    if (Option.first == Name) return Option.second;
  }
  return std::string();
}

bool TLogOptionHandler::HasOption(const std::string& Name) const {
  for (const auto& Option : FOptions) {
    if (Option.first == Name) return true;
  }
  return false;
}

// Spaces are not trimmed: "YES" gives true, but "yes " gives Default.
bool LogOptionBool(const std::string& Value, bool Default) {
  std::string Lower;
  for (char C : Value) Lower += static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  if (Lower == "true" || Lower == "yes") return true;
  if (Lower == "false" || Lower == "no") return false;
  return Default;
}
