// The framework's HTML layout: a document head with a style sheet, a session caption, and
// a table of events with the columns Time, Thread, Level, Logger, NDC and Message.
#pragma once

#include "CodePageText.h"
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

// The HTML log is written in ASCII: every character outside it is a numeric character
// reference ("&#34920;" for 表). The page declares no character set, and runs under other
// code pages append to the same file (a header is written once); a reference shows the
// character whatever the reader takes the file's bytes for.
// Utf8 with every character outside ASCII written as a reference. A byte that starts no
// valid UTF-8 sequence becomes '?'.
std::string HtmlCharacterReferences(const std::string& Utf8);
// Text of the code page CodePage (the system's unless given) with every character outside
// ASCII written as a reference, converted as the system converts that page.
std::string HtmlCharacterReferencesOf(const std::string& Text, unsigned CodePage = SystemCodePage().Number());
