// printf-style formatting of a text with typed arguments: "%s", "%d", "%u", "%x", "%f",
// with flags, width and precision ("%3.3d" gives at least three digits). A directive whose
// argument is missing or of the wrong kind raises EConvertError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

using TFormatArg = std::variant<int64_t, uint64_t, double, std::string>;

std::string FormatArgs(std::string_view Pattern, const std::vector<TFormatArg>& Args);

namespace FormatDetail {
template <typename T>
TFormatArg ToArg(const T& Value) {
  if constexpr (std::is_same_v<T, bool>) {
    return TFormatArg(static_cast<int64_t>(Value));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return TFormatArg(static_cast<int64_t>(Value));
  } else if constexpr (std::is_integral_v<T>) {
    return TFormatArg(static_cast<uint64_t>(Value));
  } else if constexpr (std::is_enum_v<T>) {
    return TFormatArg(static_cast<int64_t>(Value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return TFormatArg(static_cast<double>(Value));
  } else {
    return TFormatArg(std::string(Value));
  }
}
}  // namespace FormatDetail

template <typename... Args>
std::string Format(std::string_view Pattern, const Args&... Values) {
  return FormatArgs(Pattern, std::vector<TFormatArg>{FormatDetail::ToArg(Values)...});
}
