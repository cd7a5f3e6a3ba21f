// The log file's HTML layout: the framework's HTML document header with the path of the
// logging configuration in its caption and without the Logger and NDC columns, a footer
// that leaves the document open for the next run's table, and compact coloured rows.
#pragma once

#include <cstdint>

#include "CodePageText.h"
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

// The row of Event as Format writes it, with the given separators and thread identifier,
// its text taken in the code page CodePage (the system's unless given).
std::string HTMLAppenderRow(const TLogEvent& Event, const TFormatSettings& Settings, uint32_t ThreadId,
                            unsigned CodePage = SystemCodePage().Number());
