// Look-up of the levels by name, as configuration files give them.
#include "LogLevel.h"

#include <cctype>

namespace {
// Finds a level by trimming the given text and comparing it, letter case aside, with the name of
// each level in a fixed table. The result points to a shared level object, so the caller has
// nothing to free.
std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.front()))) Text.remove_prefix(1);
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back()))) Text.remove_suffix(1);
  return Text;
}

bool SameAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I]))) return false;
  }
  return true;
}
}  // namespace

const TLogLevel* LogLevelByName(std::string_view Name) {
  static const TLogLevel* const Levels[] = {&LogLevelAll,   &LogLevelDebug, &LogLevelInfo, &LogLevelWarn,
                                            &LogLevelError, &LogLevelFatal, &LogLevelOff};
  // " Warn " is cut to "Warn" and matches "warn"; empty text matches no name and gives null.
  Name = Trimmed(Name);
  for (const TLogLevel* Level : Levels) {
    if (SameAscii(Name, Level->Name())) return Level;
  }
  return nullptr;
}
