// Named loggers in their dot-separated hierarchy ("app.trace" is a child of "app"), with
// levels, additivity and appenders, and the one hierarchy that owns them with its root
// logger and hierarchy-wide threshold.
#pragma once

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LogAppenders.h"
#include "LogLevel.h"

class TLogHierarchy;

class TLogLogger {
public:
  // Parent and Hierarchy may be null (a logger on its own, as tests use one).
  TLogLogger(std::string Name, TLogLogger* Parent, TLogHierarchy* Hierarchy);
  virtual ~TLogLogger();
  TLogLogger(const TLogLogger&) = delete;
  TLogLogger& operator=(const TLogLogger&) = delete;

  const std::string& Name() const { return FName; }
  TLogLogger* Parent() const { return FParent; }
  // The level set on this logger; null when it inherits.
  const TLogLevel* Level() const;
  void SetLevel(const TLogLevel* Level);
  // The own level, else the nearest ancestor's; "all" when no logger up the line has one.
  const TLogLevel& EffectiveLevel() const;
  bool Additive() const;
  void SetAdditive(bool Value);

  void AddAppender(std::shared_ptr<TLogCustomAppender> Appender);
  void RemoveAllAppenders();
  std::vector<std::shared_ptr<TLogCustomAppender>> Appenders() const;

  // True when Level is at least the effective level; the hierarchy-wide threshold plays no part.
  virtual bool IsEnabledFor(const TLogLevel& Level) const;
  // Logs Msg at Level with the exception E attached (none when null). Drops the event when
  // Level is below the hierarchy-wide threshold or not enabled here; otherwise stamps it
  // with the local time and hands it to this logger's appenders and its ancestors' as far
  // as additivity reaches.
  virtual void Log(const TLogLevel& Level, const std::string& Msg, const std::exception* E);
  // The same for a message that also comes in UTF-8 (TLogEvent::MessageUtf8).
  void LogWithUtf8(const TLogLevel& Level, const std::string& Msg, const std::string& MsgUtf8);

private:
  void CallAppenders(const TLogEvent& Event);

  const std::string FName;
  TLogLogger* const FParent;
  TLogHierarchy* const FHierarchy;
  mutable std::mutex FLock;  // guards the level, additivity and the appender list
  const TLogLevel* FLevel = nullptr;
  bool FAdditive = true;
  std::vector<std::shared_ptr<TLogCustomAppender>> FAppenders;
};

class TLogHierarchy {
public:
  TLogHierarchy();
  ~TLogHierarchy();
  TLogHierarchy(const TLogHierarchy&) = delete;
  TLogHierarchy& operator=(const TLogHierarchy&) = delete;

  // The root logger, at "error" from the start.
  TLogLogger& Root() { return *FRoot; }
  // The logger of that name, created with any missing ancestors.
  TLogLogger& GetLogger(const std::string& Name);
  // The logger of that name when it exists; never creates one.
  TLogLogger* Exists(const std::string& Name) const;

  // Events below it are dropped by every logger; "all" from the start.
  const TLogLevel& Threshold() const;
  void SetThreshold(const TLogLevel& Level);

  // Closes every appender of every logger (footers are written) and then releases them, so
  // that their destructors run. The loggers stay: references to them remain valid.
  void Shutdown();
  // Shuts down, then forgets every logger but the root and puts the root and the threshold
  // back as they started. References to the forgotten loggers become invalid.
  void Clear();

private:
  std::unique_ptr<TLogLogger> FRoot;
  mutable std::mutex FLock;  // guards the logger map and the threshold
  std::map<std::string, std::unique_ptr<TLogLogger>> FLoggers;
  const TLogLevel* FThreshold = &LogLevelAll;
};

// The framework's single hierarchy.
TLogHierarchy& LogHierarchy();
