// Layouts turn events into text for the appenders: the base class with its header,
// footer and exception answer, and the plain-text layout.
#pragma once

#include <string>

#include "LogEvent.h"
#include "LogOptionHandler.h"

class TLogCustomLayout : public TLogOptionHandler {
public:
  // Creates the option list with the "dateFormat" default.
  void Init() override;
  virtual std::string ContentType() const { return "text/plain"; }
  // Written by a stream appender whenever it opens its stream.
  virtual std::string Header() const { return std::string(); }
  // Written once when an appender closes.
  virtual std::string Footer() const { return std::string(); }
  virtual std::string Format(const TLogEvent& Event) const = 0;
  // True when the layout leaves an event's exception text to the appender, which then
  // writes it on its own line after the formatted event.
  virtual bool IgnoresException() const { return true; }
};

// "LEVEL - message" and a line break, the level name in capitals.
class TLogSimpleLayout : public TLogCustomLayout {
public:
  std::string Format(const TLogEvent& Event) const override;
};

// The line break the text layouts end their lines with.
inline constexpr const char* LogLineEnd = "\r\n";
