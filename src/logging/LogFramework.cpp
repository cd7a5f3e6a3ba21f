// The framework's start-up (its own classes) and shut-down (every appender closed).
#include "LogFramework.h"

#include "LogClassRegistry.h"
#include "LogHTMLLayout.h"
#include "LogHierarchy.h"

void LogFrameworkInitialize() {
  RegisterLogClass<TLogSimpleLayout>(LogLayoutClasses(), "TLogSimpleLayout");
  RegisterLogClass<TLogHTMLLayout>(LogLayoutClasses(), "TLogHTMLLayout");
  RegisterLogClass<TLogLevelRangeFilter>(LogFilterClasses(), "TLogLevelRangeFilter");
}

void LogFrameworkFinalize() { LogHierarchy().Shutdown(); }
