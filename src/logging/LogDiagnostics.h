// The framework's own diagnostics: notes about unreadable configuration files, unknown
// classes and failing appenders. They go to the debugger output, never to an appender, so
// that a broken configuration cannot make logging recurse into itself.
#pragma once

#include <string>

// A problem the framework met; always reported.
void LogDiagnosticError(const std::string& Message);
// A note about the configuration's progress; reported only while SetLogDiagnosticsDebug is on.
void LogDiagnosticDebug(const std::string& Message);
void SetLogDiagnosticsDebug(bool Enabled);
bool LogDiagnosticsDebug();
