// The product's name, as the main window's caption, the version information and the
// windows of the program's own (the running-program question, the message boxes of a run
// without a console) name it.
#pragma once

inline constexpr const char* ProductName = "Quarven Settings File Exporter";
