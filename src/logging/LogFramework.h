// Start-up and shut-down of the logging framework as one of the program's modules.
#pragma once

// Makes the framework's own layouts ("TLogSimpleLayout", "TLogHTMLLayout") and filter
// ("TLogLevelRangeFilter") known by class name.
void LogFrameworkInitialize();
// Closes every appender (footers are written) and releases them. The loggers stay, so
// that the application logger remains a valid reference.
void LogFrameworkFinalize();
