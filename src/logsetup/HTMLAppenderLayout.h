// The log file's HTML layout: the framework's HTML document header with the path of the
// logging configuration in its caption and without the Logger and NDC columns, a footer
// that leaves the document open for the next run's table, and compact coloured rows.
#pragma once

#include <cstdint>

#include "DateTime.h"
#include "LogHTMLLayout.h"

class TLogHTMLAppenderLayout : public TLogHTMLLayout {
public:
  // ContinuesFile: the text goes at the end of an existing log file, so the header leaves
  // out the document head. Runs the layout's initialiser (its option defaults).
  explicit TLogHTMLAppenderLayout(bool ContinuesFile);
  bool ContinuesFile() const { return FContinuesFile; }

  // For a new file the whole document header; for a continued one its last five lines.
  std::string Header() const override;
  // "</table>" and a line break: no end of body or document.
  std::string Footer() const override;
  // One table row, plus a row with the exception message when there is one.
  std::string Format(const TLogEvent& Event) const override;

private:
  const bool FContinuesFile;
};

// The row of Event as Format writes it, with the given separators and thread identifier.
std::string HTMLAppenderRow(const TLogEvent& Event, const TFormatSettings& Settings, uint32_t ThreadId);

// Utf8 with every character outside ASCII written as a numeric character reference
// ("&#35373;"): the log declares no character set and its other text is ANSI, and a
// reference shows the character whatever the reader takes the file's bytes for. A byte
// that starts no valid UTF-8 sequence becomes '?'.
std::string HtmlCharacterReferences(const std::string& Utf8);
