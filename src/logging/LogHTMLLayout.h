// The framework's HTML layout: a document head with a style sheet, a session caption, and
// a table of events with the columns Time, Thread, Level, Logger, NDC and Message.
#pragma once

#include "LogLayouts.h"

class TLogHTMLLayout : public TLogCustomLayout {
public:
  // Also takes "title", the document title (empty unless set).
  void SetOption(const std::string& Name, const std::string& Value) override;
  std::string ContentType() const override { return "text/html"; }
  // The document head, the caption with the session's start time, the table's head row.
  std::string Header() const override;
  std::string Footer() const override;
  // One table row; the message is escaped; an exception gets a row of its own.
  std::string Format(const TLogEvent& Event) const override;
  // The exception row is part of the layout's text.
  bool IgnoresException() const override { return false; }

  const std::string& Title() const { return FTitle; }

private:
  std::string FTitle;
};

// Text with "<", ">", "&" and '"' written as HTML entities.
std::string HtmlEscaped(const std::string& Text);
