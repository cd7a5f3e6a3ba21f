// Reading the property file and building loggers, appenders, layouts and filters from it.
#include "LogPropertyConfigurator.h"

#include <map>

#include "LogClassRegistry.h"
#include "LogDiagnostics.h"
#include "LogFiles.h"

namespace {
// Turns property text into a list of entries and applies them to a logger hierarchy.
// ParseLogProperties keeps one entry per key, and TConfiguration searches that list by key or
// prefix. Run handles the hierarchy-wide keys, then the root logger, then the named loggers. An
// appender is built when a logger's value first names it, its layout and filters before its own
// options, and is then shared by the loggers that name it. Unknown classes and levels are noted in
// the diagnostics and skipped, while an exception ends the run.
const std::string RootLoggerKey = "qvlog.rootLogger";
const std::string LoggerPrefix = "qvlog.logger.";
const std::string AdditivePrefix = "qvlog.additive.";
const std::string AppenderPrefix = "qvlog.appender.";
const std::string RendererPrefix = "qvlog.renderer.";

std::string Trim(const std::string& S) {
  size_t First = S.find_first_not_of(" \t");
  if (First == std::string::npos) return std::string();
  size_t Last = S.find_last_not_of(" \t");
  return S.substr(First, Last - First + 1);
}

// An S shorter than Start compares unequal, so no length check is needed.
bool StartsWith(const std::string& S, const std::string& Start) { return S.compare(0, Start.size(), Start) == 0; }

// Returns at least one part, which lets ConfigureLogger call front() on the result. Empty parts
// are kept so that the first is always the level: "debug, A,,B" gives "debug", "A", "" and "B".
std::vector<std::string> SplitOnComma(const std::string& S) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  for (;;) {
    size_t Comma = S.find(',', Start);
    Parts.push_back(Trim(S.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start)));
    if (Comma == std::string::npos) return Parts;
    Start = Comma + 1;
  }
}

// B must be in lower case, since only A is folded.
bool SameAscii(const std::string& A, const char* B) {
  std::string Lower;
  for (char C : A) Lower += static_cast<char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
  return Lower == B;
}

class TConfiguration {
public:
  TConfiguration(std::vector<std::pair<std::string, std::string>> Entries, TLogHierarchy& Hierarchy)
      : FEntries(std::move(Entries)), FHierarchy(Hierarchy) {}

  void Run() {
    ConfigureHierarchyWide();
    if (Has(RootLoggerKey)) ConfigureLogger(FHierarchy.Root(), Value(RootLoggerKey), true);
    for (const auto& [Key, Text] : FEntries) {
      // A key that is only the prefix has an empty name, for which GetLogger would return the root
      // and so configure it a second time.
      if (!StartsWith(Key, LoggerPrefix) || Key.size() == LoggerPrefix.size()) continue;
      const std::string Name = Key.substr(LoggerPrefix.size());
      TLogLogger& Logger = FHierarchy.GetLogger(Name);
      // Read only for loggers with an entry of their own; without an additive key the present
      // setting stays, and a value that is not a boolean word gives true.
      if (Has(AdditivePrefix + Name)) Logger.SetAdditive(LogOptionBool(Value(AdditivePrefix + Name), true));
      ConfigureLogger(Logger, Text, false);
    }
  }

private:
  bool Has(const std::string& Key) const {
    for (const auto& Entry : FEntries) {
      if (Entry.first == Key) return true;
    }
    return false;
  }
  std::string Value(const std::string& Key) const {
    for (const auto& Entry : FEntries) {
      if (Entry.first == Key) return Entry.second;
    }
    return std::string();
  }

  void ConfigureHierarchyWide() {
    // Set first, so that it is in force when ConfigureLogger writes its debug messages.
    if (Has("qvlog.configDebug")) SetLogDiagnosticsDebug(LogOptionBool(Value("qvlog.configDebug"), false));
    if (Has("qvlog.threshold")) {
      if (const TLogLevel* Level = LogLevelByName(Value("qvlog.threshold"))) {
        FHierarchy.SetThreshold(*Level);
      } else {
        LogDiagnosticError("unknown threshold \"" + Value("qvlog.threshold") + "\"");
      }
    }
    // The hierarchy's logger factory and object renderers are fixed in this framework.
    if (Has("qvlog.loggerFactory")) LogDiagnosticError("qvlog.loggerFactory is not supported; ignored");
    for (const auto& Entry : FEntries) {
      if (StartsWith(Entry.first, RendererPrefix)) LogDiagnosticError(Entry.first + " is not supported; ignored");
    }
  }

  // Text is the level followed by appender names. An empty or unknown level leaves the logger's
  // present level alone, so ", A" changes only the appenders.
  void ConfigureLogger(TLogLogger& Logger, const std::string& Text, bool IsRoot) {
    LogDiagnosticDebug("configuring logger \"" + Logger.Name() + "\" with \"" + Text + "\"");
    const std::vector<std::string> Parts = SplitOnComma(Text);
    const std::string& LevelName = Parts.front();
    if (SameAscii(LevelName, "inherited") || SameAscii(LevelName, "null")) {
      // The root logger always keeps a level of its own.
      if (IsRoot) {
        LogDiagnosticError("the root logger cannot inherit a level");
      } else {
        Logger.SetLevel(nullptr);
      }
    } else if (!LevelName.empty()) {
      if (const TLogLevel* Level = LogLevelByName(LevelName)) {
        Logger.SetLevel(Level);
      } else {
        LogDiagnosticError("unknown level \"" + LevelName + "\" for logger \"" + Logger.Name() + "\"");
      }
    }
    // The named appenders replace the earlier ones, even when the level was not recognised; a
    // value with a level alone leaves the logger with none.
    Logger.RemoveAllAppenders();
    for (size_t I = 1; I < Parts.size(); ++I) {
      if (Parts[I].empty()) continue;
      // A name given twice yields the same object again, which AddAppender ignores.
      if (auto Built = Appender(Parts[I])) Logger.AddAppender(std::move(Built));
    }
  }

  // The appender of that name, built on first use; null when its class is not known.
  std::shared_ptr<TLogCustomAppender> Appender(const std::string& Name) {
    auto Found = FAppenders.find(Name);
    if (Found != FAppenders.end()) return Found->second;
    const std::string Key = AppenderPrefix + Name;
    const std::string ClassName = Value(Key);
    if (ClassName.empty()) {
      LogDiagnosticError("no class given for appender \"" + Name + "\"");
      return nullptr;
    }
    std::unique_ptr<TLogCustomAppender> Built = LogAppenderClasses().Create(ClassName);
    if (!Built) {
      LogDiagnosticError("unknown appender class \"" + ClassName + "\" for appender \"" + Name + "\"");
      return nullptr;
    }
    Built->SetName(Name);
    // Init sets defaults, so it must run before the configured options or it would overwrite them.
    Built->Init();
    ConfigureLayout(*Built, Key);
    ConfigureFilters(*Built, Key);
    for (const auto& [OptionKey, OptionValue] : FEntries) {
      // The added dot keeps appender "A" from picking up the options of an appender "AB".
      if (!StartsWith(OptionKey, Key + ".")) continue;
      const std::string Option = OptionKey.substr(Key.size() + 1);
      // ConfigureLayout and ConfigureFilters have already dealt with these keys.
      if (Option == "layout" || StartsWith(Option, "layout.") || StartsWith(Option, "filter.")) continue;
      if (Option == "errorHandler" || StartsWith(Option, "errorHandler.")) {
        LogDiagnosticError(OptionKey + " is not supported; ignored");
        continue;
      }
      Built->SetOption(Option, OptionValue);
    }
    std::shared_ptr<TLogCustomAppender> Shared(std::move(Built));
    // Recorded only once fully configured. A name that failed is not remembered, so the next
    // logger naming it tries again and reports again.
    FAppenders[Name] = Shared;
    return Shared;
  }

  void ConfigureLayout(TLogCustomAppender& Target, const std::string& Key) {
    // Without a layout entry the appender keeps whatever layout it has after Init.
    if (!Has(Key + ".layout")) return;
    const std::string ClassName = Value(Key + ".layout");
    std::unique_ptr<TLogCustomLayout> Layout = LogLayoutClasses().Create(ClassName);
    if (!Layout) {
      LogDiagnosticError("unknown layout class \"" + ClassName + "\" for " + Key);
      return;
    }
    Layout->Init();
    ApplyOptions(*Layout, Key + ".layout.");
    Target.SetLayout(std::move(Layout));
  }

  void ConfigureFilters(TLogCustomAppender& Target, const std::string& Key) {
    const std::string FilterPrefix = Key + ".filter.";
    for (const auto& [FilterKey, ClassName] : FEntries) {
      if (!StartsWith(FilterKey, FilterPrefix)) continue;
      const std::string Id = FilterKey.substr(FilterPrefix.size());
      // "filter.1" names a filter's class, while "filter.1.level" is an option of that filter and
      // is left to ApplyOptions. Filters are added in the order of their entries.
      if (Id.empty() || Id.find('.') != std::string::npos) continue;
      std::unique_ptr<TLogCustomFilter> Filter = LogFilterClasses().Create(ClassName);
      if (!Filter) {
        LogDiagnosticError("unknown filter class \"" + ClassName + "\" for " + FilterKey);
        continue;
      }
      Filter->Init();
      ApplyOptions(*Filter, FilterKey + ".");
      Target.AddFilter(std::move(Filter));
    }
  }

  void ApplyOptions(TLogOptionHandler& Target, const std::string& OptionPrefix) {
    for (const auto& [Key, Text] : FEntries) {
      // The size check skips a key that ends right after the prefix, which would give an option
      // without a name.
      if (StartsWith(Key, OptionPrefix) && Key.size() > OptionPrefix.size()) {
        Target.SetOption(Key.substr(OptionPrefix.size()), Text);
      }
    }
  }

  const std::vector<std::pair<std::string, std::string>> FEntries;
  TLogHierarchy& FHierarchy;
  // Shares ownership during the run; once this object is gone, the loggers' own references keep
  // the appenders alive.
  std::map<std::string, std::shared_ptr<TLogCustomAppender>> FAppenders;
};
}  // namespace

std::vector<std::pair<std::string, std::string>> ParseLogProperties(const std::string& Text) {
  std::vector<std::pair<std::string, std::string>> Entries;
  // Maps each key to its position in Entries, so that a repeated key is found without a search
  // through the list.
  std::map<std::string, size_t> Index;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    Start = End + 1;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    const std::string Clean = Trim(Line);
    if (Clean.empty() || Clean[0] == '#' || Clean[0] == '!') continue;
    // Only the first "=" separates: "a=b=c" gives the key "a" and the value "b=c".
    size_t Equals = Clean.find('=');
    if (Equals == std::string::npos) continue;
    std::string Key = Trim(Clean.substr(0, Equals));
    std::string Value = Trim(Clean.substr(Equals + 1));
    if (Key.empty()) continue;
    auto Found = Index.find(Key);
    if (Found != Index.end()) {
      // The entry keeps its first position, so a repeated logger key does not change the order in
      // which Run configures loggers.
      Entries[Found->second].second = std::move(Value);
    } else {
      // Must precede the next line, which moves Key away and changes the size.
      Index[Key] = Entries.size();
      Entries.emplace_back(std::move(Key), std::move(Value));
    }
  }
  return Entries;
}

void TLogPropertyConfigurator::Configure(const std::string& FileName, TLogHierarchy& Hierarchy) {
  std::string Text;
  if (!ReadLogConfigFile(FileName, Text)) {
    LogDiagnosticError("cannot read the configuration file \"" + FileName + "\"; nothing configured");
    return;
  }
  ConfigureFromText(Text, Hierarchy);
}

void TLogPropertyConfigurator::ConfigureFromText(const std::string& Text, TLogHierarchy& Hierarchy) {
  // The whole text is parsed before any logger changes, so an appender's class may stand below the
  // logger that names it.
  TConfiguration Configuration(ParseLogProperties(Text), Hierarchy);
  try {
    Configuration.Run();
  } catch (const std::exception& Error) {
    // The program starts without the rest of its logging rather than not at all.
    LogDiagnosticError(std::string("configuration ended by an error: ") + Error.what());
  }
}
