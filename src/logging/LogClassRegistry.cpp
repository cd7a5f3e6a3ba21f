// The three class registries, one each for the whole program.
#include "LogClassRegistry.h"

TLogClassRegistry<TLogCustomAppender>& LogAppenderClasses() {
  static TLogClassRegistry<TLogCustomAppender> Registry;
  return Registry;
}

TLogClassRegistry<TLogCustomLayout>& LogLayoutClasses() {
  static TLogClassRegistry<TLogCustomLayout> Registry;
  return Registry;
}

TLogClassRegistry<TLogCustomFilter>& LogFilterClasses() {
  static TLogClassRegistry<TLogCustomFilter> Registry;
  return Registry;
}
