// Configures the logger hierarchy from a property file: one "key=value" entry per line,
// keys under "qvlog.". Hierarchy-wide keys come first ("qvlog.configDebug",
// "qvlog.threshold", ...), then the root logger ("qvlog.rootLogger"), then each
// "qvlog.logger.<name>" entry in file order. A logger's value is a level (or "inherited")
// followed by appender names, separated by ","; "qvlog.appender.<name>" names an
// appender's class, "qvlog.appender.<name>.<option>" its options, ".layout" and
// ".layout.<option>" its layout, ".filter.<id>" and ".filter.<id>.<option>" its filters.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "LogHierarchy.h"

class TLogPropertyConfigurator {
public:
  // Reads FileName and configures Hierarchy. A file that cannot be read is noted in the
  // framework's diagnostics and configures nothing.
  static void Configure(const std::string& FileName, TLogHierarchy& Hierarchy = LogHierarchy());
  // The same from the file's text. An error while an appender is built ends the
  // configuration (noted in the diagnostics): what was configured before stays, the rest
  // of the entries are ignored, and no error leaves this function.
  static void ConfigureFromText(const std::string& Text, TLogHierarchy& Hierarchy = LogHierarchy());
};

// The entries of a property file in the order their keys first appear; a key given again
// replaces the earlier value. Lines are trimmed; empty lines, lines starting with "#" or
// "!" and lines without "=" are skipped; key and value are trimmed.
std::vector<std::pair<std::string, std::string>> ParseLogProperties(const std::string& Text);
