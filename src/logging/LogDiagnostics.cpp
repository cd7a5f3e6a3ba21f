// The framework's notes, sent to the debugger output with a "qvlog: " prefix.
#include "LogDiagnostics.h"

#include <atomic>

#include "DebugOutput.h"

namespace {
std::atomic<bool> DebugNotes{false};
}

void LogDiagnosticError(const std::string& Message) { OutputDebugText("qvlog: " + Message + "\r\n"); }

void LogDiagnosticDebug(const std::string& Message) {
  if (DebugNotes) OutputDebugText("qvlog: " + Message + "\r\n");
}

void SetLogDiagnosticsDebug(bool Enabled) { DebugNotes = Enabled; }
bool LogDiagnosticsDebug() { return DebugNotes; }
