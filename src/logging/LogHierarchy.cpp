// Loggers, their effective levels and event delivery, and the hierarchy that owns them.
#include "LogHierarchy.h"

#include "DateTime.h"
#include "Exceptions.h"
#include "LogDiagnostics.h"

// Filters events by level and passes them up a chain of parent loggers to the appenders attached
// along it. Log and LogWithUtf8 test the hierarchy's threshold, then the effective level, and
// build one event for CallAppenders. Each logger's mutex guards its own state and the hierarchy's
// mutex guards the map and threshold; appenders are called with neither held. The hierarchy owns
// the loggers and parent links are plain pointers, so a named logger must not be used after Clear.
TLogLogger::TLogLogger(std::string Name, TLogLogger* Parent, TLogHierarchy* Hierarchy)
    : FName(std::move(Name)), FParent(Parent), FHierarchy(Hierarchy) {}

TLogLogger::~TLogLogger() = default;

const TLogLevel* TLogLogger::Level() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FLevel;
}

void TLogLogger::SetLevel(const TLogLevel* Level) {
  std::lock_guard<std::mutex> Guard(FLock);
  FLevel = Level;
}

// Holds one logger's lock at a time while walking up. With no level on "app.trace" and "warn" on
// "app", the result is "warn".
const TLogLevel& TLogLogger::EffectiveLevel() const {
  for (const TLogLogger* Logger = this; Logger; Logger = Logger->FParent) {
    if (const TLogLevel* Own = Logger->Level()) return *Own;
  }
  return LogLevelAll;
}

bool TLogLogger::Additive() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FAdditive;
}

void TLogLogger::SetAdditive(bool Value) {
  std::lock_guard<std::mutex> Guard(FLock);
  FAdditive = Value;
}

void TLogLogger::AddAppender(std::shared_ptr<TLogCustomAppender> Appender) {
  std::lock_guard<std::mutex> Guard(FLock);
  for (const auto& Present : FAppenders) {
    // Identity is the pointer, not the name; a second entry would write each event twice.
    if (Present == Appender) return;
  }
  FAppenders.push_back(std::move(Appender));
}

void TLogLogger::RemoveAllAppenders() {
  std::vector<std::shared_ptr<TLogCustomAppender>> Released;
  {
    std::lock_guard<std::mutex> Guard(FLock);
    Released.swap(FAppenders);
  }
  // The appenders' destructors run here, outside the logger's lock.
}

std::vector<std::shared_ptr<TLogCustomAppender>> TLogLogger::Appenders() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FAppenders;
}

bool TLogLogger::IsEnabledFor(const TLogLevel& Level) const { return Level.IsAtLeast(EffectiveLevel()); }

void TLogLogger::Log(const TLogLevel& Level, const std::string& Msg, const std::exception* E) {
  // A threshold of "warn" (30000) drops "info" (20000) even if this logger is at "debug".
  if (FHierarchy && !Level.IsAtLeast(FHierarchy->Threshold())) return;
  if (!IsEnabledFor(Level)) return;
  TLogEvent Event{Now(), &Level, Msg, std::string(), FName, std::string()};
  if (E) {
    const auto* Own = dynamic_cast<const Exception*>(E);
    Event.ExceptionMessage = Own ? Own->Message() : std::string(E->what());
  }
  CallAppenders(Event);
}

void TLogLogger::LogWithUtf8(const TLogLevel& Level, const std::string& Msg, const std::string& MsgUtf8) {
  if (FHierarchy && !Level.IsAtLeast(FHierarchy->Threshold())) return;
  if (!IsEnabledFor(Level)) return;
  TLogEvent Event{Now(), &Level, Msg, std::string(), FName, MsgUtf8};
  CallAppenders(Event);
}

void TLogLogger::CallAppenders(const TLogEvent& Event) {
  // Ancestors' levels are not consulted: a debug event accepted by "app.trace" also reaches the
  // appenders of a root at "error". If "app" is not additive, its own appenders still get the
  // event, but the root's do not.
  for (TLogLogger* Logger = this; Logger; Logger = Logger->FParent) {
    // A copy, so that the appenders run outside the logger's lock and a configuration
    // change meanwhile cannot free one of them under our feet.
    for (const auto& Appender : Logger->Appenders()) Appender->DoAppend(Event);
    if (!Logger->Additive()) break;
  }
}

TLogHierarchy::TLogHierarchy() : FRoot(std::make_unique<TLogLogger>("root", nullptr, this)) {
  FRoot->SetLevel(&LogLevelError);
}

TLogHierarchy::~TLogHierarchy() { Shutdown(); }

TLogLogger& TLogHierarchy::GetLogger(const std::string& Name) {
  if (Name.empty()) return *FRoot;
  {
    std::lock_guard<std::mutex> Guard(FLock);
    auto Found = FLoggers.find(Name);
    if (Found != FLoggers.end()) return *Found->second;
  }
  size_t Dot = Name.find_last_of('.');
  // The recursion runs with FLock released, because the mutex is not recursive. "a.b.c" first
  // obtains "a.b", which obtains "a" under the root; a name whose only dot comes first hangs
  // directly under the root.
  TLogLogger& Parent = Dot == std::string::npos || Dot == 0 ? *FRoot : GetLogger(Name.substr(0, Dot));
  std::lock_guard<std::mutex> Guard(FLock);
  auto& Slot = FLoggers[Name];
  // Another thread may have created the logger since the first look-up; its object is then kept,
  // so references already handed out stay valid.
  if (!Slot) Slot = std::make_unique<TLogLogger>(Name, &Parent, this);
  return *Slot;
}

TLogLogger* TLogHierarchy::Exists(const std::string& Name) const {
  std::lock_guard<std::mutex> Guard(FLock);
  auto Found = FLoggers.find(Name);
  // The root is not in the map, so an empty name gives null here, unlike in GetLogger.
  return Found == FLoggers.end() ? nullptr : Found->second.get();
}

const TLogLevel& TLogHierarchy::Threshold() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return *FThreshold;
}

void TLogHierarchy::SetThreshold(const TLogLevel& Level) {
  std::lock_guard<std::mutex> Guard(FLock);
  FThreshold = &Level;
}

void TLogHierarchy::Shutdown() {
  std::vector<TLogLogger*> All{FRoot.get()};
  {
    std::lock_guard<std::mutex> Guard(FLock);
    for (auto& Entry : FLoggers) All.push_back(Entry.second.get());
  }
  // Every appender closes before any is released; one shared by several loggers closes once.
  // A footer that cannot be written must not keep the other appenders from closing: the
  // failure is noted and shut-down goes on.
  for (TLogLogger* Logger : All) {
    for (const auto& Appender : Logger->Appenders()) {
      try {
        Appender->Close();
      } catch (const std::exception& Error) {
        LogDiagnosticError("appender \"" + Appender->Name() + "\" could not close: " + Error.what());
      }
    }
  }
  for (TLogLogger* Logger : All) Logger->RemoveAllAppenders();
}

void TLogHierarchy::Clear() {
  // Must come before the lock is taken, since Shutdown locks FLock itself.
  Shutdown();
  std::lock_guard<std::mutex> Guard(FLock);
  FLoggers.clear();
  FRoot->SetLevel(&LogLevelError);
  FRoot->SetAdditive(true);
  FThreshold = &LogLevelAll;
}

TLogHierarchy& LogHierarchy() {
  // Built on the first call; its destructor at program exit shuts the appenders down.
  static TLogHierarchy Hierarchy;
  return Hierarchy;
}
