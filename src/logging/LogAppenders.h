// Appenders: the base class with its threshold, filters, layout, per-event sequence and
// lock, the filter base with the level-range filter, and the stream appender.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LogEvent.h"
#include "LogLayouts.h"
#include "LogOptionHandler.h"
#include "Streams.h"

enum TLogFilterDecision { fdDeny, fdNeutral, fdAccept };

class TLogCustomFilter : public TLogOptionHandler {
public:
  virtual TLogFilterDecision Decide(const TLogEvent& Event) const = 0;
};

// Options "levelMin", "levelMax" (level names) and "acceptOnMatch" (true/false): an event
// outside the range is denied; one inside is accepted when acceptOnMatch is true, else
// left to the next filter.
class TLogLevelRangeFilter : public TLogCustomFilter {
public:
  void SetOption(const std::string& Name, const std::string& Value) override;
  TLogFilterDecision Decide(const TLogEvent& Event) const override;

private:
  const TLogLevel* FMin = nullptr;
  const TLogLevel* FMax = nullptr;
  bool FAcceptOnMatch = false;
};

// The per-event sequence: threshold, filters, layout, write. Every operation that touches
// the appender's state runs under the appender's own lock, which is re-entrant because
// closing, rolling over and switching files call back into the appender.
class TLogCustomAppender : public TLogOptionHandler {
public:
  ~TLogCustomAppender() override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Name) { FName = Name; }

  // "threshold": the lowest level passed on (default "all"); an unknown name changes nothing.
  void SetOption(const std::string& Name, const std::string& Value) override;
  const TLogLevel& Threshold() const { return *FThreshold; }
  void SetThreshold(const TLogLevel& Level);

  TLogCustomLayout* Layout() const { return FLayout.get(); }
  void SetLayout(std::unique_ptr<TLogCustomLayout> Layout);
  void AddFilter(std::unique_ptr<TLogCustomFilter> Filter);

  // Passes Event on when it reaches the threshold and no filter denies it. A closed
  // appender or one without a layout drops the event (noted once in the diagnostics).
  void DoAppend(const TLogEvent& Event);
  // Writes the layout's footer and releases what the appender holds; later events are
  // dropped. Runs once; the destructor of a derived class runs it when nobody did.
  virtual void Close();
  bool Closed() const { return FClosed; }

protected:
  // Formats Event with the layout (adding the exception text when the layout leaves it
  // out) and writes the text. Runs under the lock.
  virtual void Append(const TLogEvent& Event);
  // Puts one formatted text where the appender writes. Runs under the lock.
  virtual void Write(const std::string& Text) = 0;
  // Puts the layout's footer out at closing; through Write unless a derived class says otherwise.
  virtual void WriteFooter(const std::string& Footer) { Write(Footer); }
  // The footer is written; what the appender holds can go. Runs under the lock, once.
  virtual void CloseResources() {}

  std::recursive_mutex& Lock() const { return FLock; }

private:
  mutable std::recursive_mutex FLock;
  std::string FName;
  const TLogLevel* FThreshold = &LogLevelAll;
  std::unique_ptr<TLogCustomLayout> FLayout;
  std::vector<std::unique_ptr<TLogCustomFilter>> FFilters;
  bool FClosed = false;
  bool FNoLayoutNoted = false;
};

// Writes to a stream it owns; the layout's header goes out whenever a stream is set.
class TLogStreamAppender : public TLogCustomAppender {
public:
  ~TLogStreamAppender() override;
  // Replaces the stream (the old one is freed without a footer) and writes the header, or
  // keeps it for the first event (SetHeaderAtFirstEvent).
  void SetStream(std::unique_ptr<TStream> Stream);
  TStream* Stream() const { return FStream.get(); }
  // With true, a stream set afterwards gets its header just before the first event, and
  // when no event came, neither header nor footer: a run that logs nothing adds nothing.
  void SetHeaderAtFirstEvent(bool Value) { FHeaderAtFirstEvent = Value; }

protected:
  void Write(const std::string& Text) override { WriteToStream(Text); }
  // Header and footer bypass Write, so that a derived appender's counting sees events only.
  void WriteFooter(const std::string& Footer) override;
  // Writes Text, after the header that waits for the first event.
  void WriteToStream(const std::string& Text);
  void CloseResources() override;
  // Frees the stream without writing anything.
  void ReleaseStream();

private:
  std::unique_ptr<TStream> FStream;
  bool FHeaderAtFirstEvent = false;
  std::string FPendingHeader;  // the header not yet written, for the first event
};
