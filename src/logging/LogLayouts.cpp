// The layout defaults and the plain-text layout.
#include "LogLayouts.h"

#include <cctype>

// Sets a default date format, which an option configured after Init replaces, and formats events
// with the level name upper-cased in a copy.
void TLogCustomLayout::Init() {
  TLogOptionHandler::Init();
  SetOption("dateFormat", "yyyy-mm-dd hh:nn:ss.zzz");
}

std::string TLogSimpleLayout::Format(const TLogEvent& Event) const {
  std::string Level = Event.Level->Name();
  for (char& C : Level) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return Level + " - " + Event.Message + LogLineEnd;
}
