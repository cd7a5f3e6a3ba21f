// The logging framework's seven levels. Each level is one object shared by reference;
// two levels are the same level when they are the same object.
#pragma once

#include <cstdint>
#include <string_view>

// A log level: a lower-case name and a 32-bit value.
class TLogLevel {
public:
  constexpr TLogLevel(const char* Name, int32_t Value) : FName(Name), FValue(Value) {}
  TLogLevel(const TLogLevel&) = delete;
  TLogLevel& operator=(const TLogLevel&) = delete;

  const char* Name() const { return FName; }
  int32_t Value() const { return FValue; }
  // This level is at least Other when its value is not below Other's.
  bool IsAtLeast(const TLogLevel& Other) const { return FValue >= Other.FValue; }

private:
  const char* FName;
  int32_t FValue;
};

// Inline variables: one object each for the whole program, so that identity comparisons hold.
inline constexpr TLogLevel LogLevelAll{"all", INT32_MIN};
inline constexpr TLogLevel LogLevelDebug{"debug", 10000};
inline constexpr TLogLevel LogLevelInfo{"info", 20000};
inline constexpr TLogLevel LogLevelWarn{"warn", 30000};
inline constexpr TLogLevel LogLevelError{"error", 40000};
inline constexpr TLogLevel LogLevelFatal{"fatal", 50000};
inline constexpr TLogLevel LogLevelOff{"off", INT32_MAX};

// The level with this name, ignoring letter case and surrounding spaces; null for any
// other text.
const TLogLevel* LogLevelByName(std::string_view Name);
