// The framework's registries of classes by name, from which a configuration file creates
// appenders, layouts and filters. One class per name: registering a name again replaces
// the entry.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LogAppenders.h"
#include "LogLayouts.h"

template <typename T>
class TLogClassRegistry {
public:
  using TFactory = std::function<std::unique_ptr<T>()>;

  void Register(const std::string& ClassName, TFactory Factory) {
    std::lock_guard<std::mutex> Guard(FLock);
    FClasses[ClassName] = std::move(Factory);
  }
  bool Contains(const std::string& ClassName) const {
    std::lock_guard<std::mutex> Guard(FLock);
    return FClasses.count(ClassName) != 0;
  }
  std::vector<std::string> Names() const {
    std::lock_guard<std::mutex> Guard(FLock);
    std::vector<std::string> Result;
    for (const auto& Entry : FClasses) Result.push_back(Entry.first);
    return Result;
  }
  // A new object of the class, not yet initialised; null for an unknown name.
  std::unique_ptr<T> Create(const std::string& ClassName) const {
    TFactory Factory;
    {
      std::lock_guard<std::mutex> Guard(FLock);
      auto Found = FClasses.find(ClassName);
      if (Found == FClasses.end()) return nullptr;
      Factory = Found->second;
    }
    return Factory();
  }
  void Clear() {
    std::lock_guard<std::mutex> Guard(FLock);
    FClasses.clear();
  }

private:
  mutable std::mutex FLock;
  std::map<std::string, TFactory> FClasses;
};

TLogClassRegistry<TLogCustomAppender>& LogAppenderClasses();
TLogClassRegistry<TLogCustomLayout>& LogLayoutClasses();
TLogClassRegistry<TLogCustomFilter>& LogFilterClasses();

// Registers T under ClassName in Registry.
template <typename T, typename Base>
void RegisterLogClass(TLogClassRegistry<Base>& Registry, const std::string& ClassName) {
  Registry.Register(ClassName, [] { return std::unique_ptr<Base>(std::make_unique<T>()); });
}
