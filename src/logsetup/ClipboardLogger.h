// An appender that collects everything logged during the run and puts it on the clipboard
// as text when it is destroyed at the end of the run.
#pragma once

#include "LogAppenders.h"

class TClipboardLogger : public TLogCustomAppender {
public:
  // Closes (collecting the layout's footer) when nobody did, then replaces the clipboard's
  // contents with the collected text. A clipboard that cannot be opened or written is left
  // as it is: the end of the program must not be disturbed.
  ~TClipboardLogger() override;
  const std::string& Collected() const { return FCollected; }

protected:
  void Write(const std::string& Text) override { FCollected += Text; }

private:
  std::string FCollected;
};
