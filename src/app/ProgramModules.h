// The program's modules in start-up order, and their start-up and shut-down.
#pragma once

#include <cstddef>
#include <vector>

struct TProgramModule {
  const char* Name;
  void (*Initialize)();  // may be null
  void (*Finalize)();    // may be null
};

// Every module with start-up or shut-down code, in dependency order.
const std::vector<TProgramModule>& ProgramModules();

// Starts every module in order; shuts down the started ones in reverse when it goes out
// of scope, also when a start-up fails part-way.
class TModuleLifetime {
public:
  TModuleLifetime();
  ~TModuleLifetime();
  TModuleLifetime(const TModuleLifetime&) = delete;
  TModuleLifetime& operator=(const TModuleLifetime&) = delete;

private:
  void FinalizeStarted();
  std::size_t FStarted = 0;
};
