// The appenders' per-event sequence, closing, the level-range filter and the stream appender.
#include "LogAppenders.h"

#include "LogDiagnostics.h"

// Carries an event from DoAppend through the threshold, the filters and the layout to Write, which
// the stream appender sends to the stream it owns. The appender's lock is held throughout, and
// closing writes the footer before the stream is freed. The layout has to be in place before
// SetStream, since the header is taken from it there and a later SetLayout writes none.
void TLogLevelRangeFilter::SetOption(const std::string& Name, const std::string& Value) {
  // A null from LogLevelByName clears the bound, and Decide then leaves that side open.
  if (Name == "levelMin") FMin = LogLevelByName(Value);
  if (Name == "levelMax") FMax = LogLevelByName(Value);
  if (Name == "acceptOnMatch") FAcceptOnMatch = LogOptionBool(Value, FAcceptOnMatch);
  TLogCustomFilter::SetOption(Name, Value);
}

TLogFilterDecision TLogLevelRangeFilter::Decide(const TLogEvent& Event) const {
  if (FMin && !Event.Level->IsAtLeast(*FMin)) return fdDeny;
  // The test is turned round for the upper bound: a level equal to FMax is still in range.
  if (FMax && !FMax->IsAtLeast(*Event.Level)) return fdDeny;
  return FAcceptOnMatch ? fdAccept : fdNeutral;
}

TLogCustomAppender::~TLogCustomAppender() = default;

void TLogCustomAppender::SetOption(const std::string& Name, const std::string& Value) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  if (Name == "threshold") {
    if (const TLogLevel* Level = LogLevelByName(Value)) {
      FThreshold = Level;
    } else {
      LogDiagnosticError("appender \"" + FName + "\": unknown threshold \"" + Value + "\"");
    }
  }
  TLogOptionHandler::SetOption(Name, Value);
}

void TLogCustomAppender::SetThreshold(const TLogLevel& Level) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FThreshold = &Level;
}

void TLogCustomAppender::SetLayout(std::unique_ptr<TLogCustomLayout> Layout) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FLayout = std::move(Layout);
}

void TLogCustomAppender::AddFilter(std::unique_ptr<TLogCustomFilter> Filter) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FFilters.push_back(std::move(Filter));
}

void TLogCustomAppender::DoAppend(const TLogEvent& Event) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  if (FClosed) return;
  if (!Event.Level->IsAtLeast(*FThreshold)) return;
  for (const auto& Filter : FFilters) {
    TLogFilterDecision Decision = Filter->Decide(Event);
    if (Decision == fdDeny) return;
    // Accepting skips the remaining filters; an event that is neutral to all of them is passed on
    // as well.
    if (Decision == fdAccept) break;
  }
  if (!FLayout) {
    if (!FNoLayoutNoted) LogDiagnosticError("appender \"" + FName + "\" has no layout");
    FNoLayoutNoted = true;
    return;
  }
  Append(Event);
}

void TLogCustomAppender::Append(const TLogEvent& Event) {
  std::string Text = FLayout->Format(Event);
  // The exception text joins the same Write call, so a rolling appender counts both together and
  // keeps them in one file.
  if (FLayout->IgnoresException() && !Event.ExceptionMessage.empty()) Text += Event.ExceptionMessage + LogLineEnd;
  Write(Text);
}

void TLogCustomAppender::Close() {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  if (FClosed) return;
  FClosed = true;
  // The appender is closed even when the footer cannot be written, so that a failing
  // footer is not tried again by the destructor.
  struct TRelease {
    TLogCustomAppender* Self;
    // Runs on leaving Close, even by an exception from the footer, and before Guard lets go of the
    // lock because Release is declared after it.
    ~TRelease() { Self->CloseResources(); }
  } Release{this};
  if (FLayout) {
    const std::string Footer = FLayout->Footer();
    if (!Footer.empty()) WriteFooter(Footer);
  }
}

TLogStreamAppender::~TLogStreamAppender() {
  // Destruction must not raise: a footer that cannot be written at this point is lost.
  try {
    // Closing has to happen here: in the base destructor the stream and this class's overrides
    // would already be gone.
    Close();
  } catch (const std::exception& Error) {
    LogDiagnosticError("appender \"" + Name() + "\" could not close: " + Error.what());
  }
}

void TLogStreamAppender::SetStream(std::unique_ptr<TStream> Stream) {
  std::lock_guard<std::recursive_mutex> Guard(Lock());
  FStream = std::move(Stream);
  // A header still waiting belonged to the old stream and must not reach the new one.
  FPendingHeader.clear();
  if (FStream && Layout()) {
    const std::string Header = Layout()->Header();
    if (FHeaderAtFirstEvent) {
      FPendingHeader = Header;
    } else if (!Header.empty()) {
      WriteToStream(Header);
    }
  }
}

void TLogStreamAppender::WriteToStream(const std::string& Text) {
  // Empty text returns before the waiting header is looked at, so it does not count as a first
  // event.
  if (!FStream || Text.empty()) return;
  if (!FPendingHeader.empty()) {
    // The field is emptied before writing, so a header whose write throws is not sent a second
    // time.
    const std::string Header = std::move(FPendingHeader);
    FPendingHeader.clear();
    FStream->WriteBuffer(Header.data(), static_cast<int32_t>(Header.size()));
  }
  FStream->WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
}

void TLogStreamAppender::WriteFooter(const std::string& Footer) {
  // A header still waiting means no event came: the footer would close a table never opened.
  if (!FPendingHeader.empty()) return;
  WriteToStream(Footer);
}

void TLogStreamAppender::CloseResources() { ReleaseStream(); }

void TLogStreamAppender::ReleaseStream() { FStream.reset(); }
