// The base of every configurable framework object (appenders, layouts, filters): named
// options with string values, kept in the order they were first set, and the initialiser
// the framework runs right after creating an object, before any configured option.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TLogOptionHandler {
public:
  TLogOptionHandler() = default;
  virtual ~TLogOptionHandler() = default;
  TLogOptionHandler(const TLogOptionHandler&) = delete;
  TLogOptionHandler& operator=(const TLogOptionHandler&) = delete;

  // Sets up defaults. Derived classes run the inherited initialiser first.
  virtual void Init() {}
  // Records Value under Name (replacing an earlier value). Derived classes act on the
  // options they know and then run this.
  virtual void SetOption(const std::string& Name, const std::string& Value);
  // The recorded value of Name; empty when it was never set.
  virtual std::string GetOption(const std::string& Name) const;
  bool HasOption(const std::string& Name) const;
  const std::vector<std::pair<std::string, std::string>>& Options() const { return FOptions; }

private:
  std::vector<std::pair<std::string, std::string>> FOptions;
};

// "true"/"yes" (any letter case) is true, "false"/"no" false; any other text gives Default.
bool LogOptionBool(const std::string& Value, bool Default);
