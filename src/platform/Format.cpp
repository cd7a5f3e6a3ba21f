// Formatting engine behind Format: each directive is checked against its argument and
// rendered through the C library's formatter with the same flags, width and precision.
#include "Format.h"

#include <cstdio>

#include "Exceptions.h"

namespace {

// Spec holds the flags, width and precision without the percent sign or type letter. An argument
// of the wrong kind leaves Written at -1, so it ends in the same error as a failed snprintf.
std::string RenderDirective(const std::string& Spec, char Type, const TFormatArg& Arg) {
  std::string CFormat = "%" + Spec;
  char Buffer[512];
  int Written = -1;
  switch (Type) {
    case 'd':
      if (const int64_t* V = std::get_if<int64_t>(&Arg)) {
        Written = std::snprintf(Buffer, sizeof Buffer, (CFormat + "lld").c_str(), static_cast<long long>(*V));
      } else if (const uint64_t* U = std::get_if<uint64_t>(&Arg)) {
        // An unsigned argument keeps its full range under 'd': values above the int64_t maximum
        // print as positive numbers.
        Written = std::snprintf(Buffer, sizeof Buffer, (CFormat + "llu").c_str(), static_cast<unsigned long long>(*U));
      }
      break;
    case 'u':
    case 'x':
    case 'X':
      if (const int64_t* V = std::get_if<int64_t>(&Arg)) {
        // Negative values print as their 64-bit two's complement, even if the caller passed a
        // narrower int: -1 with "%x" gives sixteen f digits.
        Written = std::snprintf(Buffer, sizeof Buffer, (CFormat + "ll" + Type).c_str(),
                                static_cast<unsigned long long>(static_cast<uint64_t>(*V)));
      } else if (const uint64_t* U = std::get_if<uint64_t>(&Arg)) {
        Written = std::snprintf(Buffer, sizeof Buffer, (CFormat + "ll" + Type).c_str(), static_cast<unsigned long long>(*U));
      }
      break;
    case 'f':
    case 'g':
    case 'e':
      if (const double* D = std::get_if<double>(&Arg)) {
        Written = std::snprintf(Buffer, sizeof Buffer, (CFormat + Type).c_str(), *D);
      }
      break;
    case 's':
      if (const std::string* S = std::get_if<std::string>(&Arg)) {
        // A plain "%s" skips Buffer, so its text may be of any length and may contain zero bytes;
        // with a width or precision the limit below applies.
        if (Spec.empty()) return *S;
        Written = std::snprintf(Buffer, sizeof Buffer, (CFormat + "s").c_str(), S->c_str());
      }
      break;
    default:
      throw EConvertError("Format '%" + Spec + Type + "' invalid or incompatible with argument");
  }
  if (Written < 0) throw EConvertError("Format '%" + Spec + Type + "' invalid or incompatible with argument");
  // snprintf returns the length the full text needs, so 512 or more means it was cut; 511
  // characters still fit.
  if (static_cast<size_t>(Written) >= sizeof Buffer) throw EConvertError("Formatted value too long");
  return std::string(Buffer, static_cast<size_t>(Written));
}

}  // namespace

std::string FormatArgs(std::string_view Pattern, const std::vector<TFormatArg>& Args) {
  std::string Result;
  Result.reserve(Pattern.size() + 16 * Args.size());
  size_t NextArg = 0;
  for (size_t I = 0; I < Pattern.size(); ++I) {
    char C = Pattern[I];
    if (C != '%') {
      Result += C;
      continue;
    }
    if (I + 1 < Pattern.size() && Pattern[I + 1] == '%') {
      Result += '%';
      ++I;
      continue;
    }
    size_t SpecStart = I + 1;
    // For "%3.3d" J stops at 'd', leaving "3.3" as Spec. Length modifiers and '*' are not skipped,
    // so "%ld" is rejected as type 'l'.
    size_t J = SpecStart;
    while (J < Pattern.size() && std::string_view("-+ #0123456789.").find(Pattern[J]) != std::string_view::npos) ++J;
    if (J >= Pattern.size()) throw EConvertError("Format '" + std::string(Pattern) + "' invalid or incompatible with argument");
    std::string Spec(Pattern.substr(SpecStart, J - SpecStart));
    if (Spec.size() > 16) throw EConvertError("Format '" + std::string(Pattern) + "' invalid or incompatible with argument");
    if (NextArg >= Args.size()) throw EConvertError("No argument for format '%" + Spec + Pattern[J] + "'");
    Result += RenderDirective(Spec, Pattern[J], Args[NextArg++]);
    // The loop's own increment then steps past the type letter.
    I = J;
  }
  // Arguments left over after the last directive are ignored.
  return Result;
}
