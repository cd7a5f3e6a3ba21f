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
};
