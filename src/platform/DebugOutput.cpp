// The replaceable debugger-output sink.
#include "DebugOutput.h"

namespace {
// Keeps one sink for the whole process, empty at first; text goes to it, or to the platform's own
// output while it is empty.
TDebugOutputSink& CurrentSink() {
  static TDebugOutputSink Sink;
  return Sink;
}
}  // namespace

void OutputDebugText(const std::string& Text) {
  TDebugOutputSink& Sink = CurrentSink();
  if (Sink) {
    Sink(Text);
  } else {
    PlatformDebugOutput(Text);
  }
}

TDebugOutputSink SetDebugOutputSink(TDebugOutputSink Sink) {
  TDebugOutputSink Previous = std::move(CurrentSink());
  CurrentSink() = std::move(Sink);
  return Previous;
}
