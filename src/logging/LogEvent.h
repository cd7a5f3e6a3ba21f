// One logging event as the appenders and layouts see it.
#pragma once

#include <string>

#include "DateTime.h"
#include "LogLevel.h"

struct TLogEvent {
  TDateTime TimeStamp;           // local time when the logger accepted the event
  const TLogLevel* Level;        // never null
  std::string Message;
  std::string ExceptionMessage;  // empty when no exception is attached
  std::string LoggerName;
  // The message in UTF-8 when it names something the ANSI code page cannot write (a file's
  // real name); empty otherwise. The HTML layout shows it, the others show Message.
  std::string MessageUtf8;
};
