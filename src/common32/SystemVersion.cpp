// Classification of the running Windows from its version record and registry values,
// and the cached answer for the running system.
#include "SystemVersion.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "Exceptions.h"
#include "Format.h"
#include "Utility.h"

const std::array<const char*, 20> WindowsKindNames = {
    "Windows NT3.5x",
    "Windows 95, Initial Release",
    "Windows 95, OSR2",
    "Windows 98, Initial Release",
    "Windows 98, Second Edition",
    "Windows ME",
    "Windows NT4.0",
    "Windows 2000",
    "Windows XP",
    "Unknown",
    "Windows 2003 Server",
    "(not used: should never be seen)",
    "Windows Vista",
    "Windows 7",
    "Windows 2008 Server",
    "Windows 8",
    "Windows 2012 Server",
    "Windows 8.1",
    "Windows 10",
    "Windows 2016 Server",
};

namespace {
bool StartsWith(const std::string& S, std::string_view Prefix) {
  return S.size() >= Prefix.size() && S.compare(0, Prefix.size(), Prefix) == 0;
}

// A decimal number with an optional sign and nothing else; anything else (also the empty
// text) is a conversion error, as the run-time library's string-to-integer conversion has it.
int32_t StrToInt(const std::string& S) {
  size_t I = 0;
  bool Negative = false;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) Negative = S[I++] == '-';
  if (I == S.size()) throw EConvertError(Format("'%s' is not a valid integer value", S));
  int64_t Value = 0;
  for (; I < S.size(); ++I) {
    if (S[I] < '0' || S[I] > '9') throw EConvertError(Format("'%s' is not a valid integer value", S));
    Value = Value * 10 + (S[I] - '0');
    if (Value > int64_t{INT32_MAX} + 1) throw EConvertError(Format("'%s' is not a valid integer value", S));
  }
  if (Negative) Value = -Value;
  if (Value > INT32_MAX) throw EConvertError(Format("'%s' is not a valid integer value", S));
  return static_cast<int32_t>(Value);
}

// The text after the first "."; empty when there is none (unlike TextAfter, which would
// give the whole text).
std::string TextAfterFirstDot(const std::string& S) {
  size_t Dot = S.find('.');
  return Dot == std::string::npos ? std::string() : S.substr(Dot + 1);
}

TWindowsKind Windows95Family(const TOSVersionRecord& Record) {
  char Release = Record.CSDVersion.size() > 1 ? Record.CSDVersion[1] : '\0';
  if (Record.MajorVersion == 4 && Record.MinorVersion == 0) return Release == 'C' || Release == 'B' ? wk95OSR2 : wk95;
  if (Record.MajorVersion == 4 && Record.MinorVersion == 10) return Release == 'A' ? wk98SE : wk98;
  if (Record.MajorVersion == 4 && Record.MinorVersion == 90) return wkME;
  return wkUnknown;
}

std::optional<TWindowsVersionSource>& SourceOverride() {
  static std::optional<TWindowsVersionSource> Source;
  return Source;
}

TWindowsKind CachedKind = wkNotUsed;
}  // namespace

TWindowsKind ClassifyWindowsKind(const TOSVersionRecord& Record, bool Extended, uint32_t RuntimeMinorVersion,
                                 const TVersionRegistry& Registry) {
  if (Record.PlatformId == 1) return Windows95Family(Record);
  if (Record.PlatformId != 2) return wkUnknown;

  const uint32_t Major = Record.MajorVersion;
  const uint32_t Minor = Record.MinorVersion;
  const bool Server = Extended && Record.ProductType != 1;
  // "CurrentVersion" defaults to the record's own numbers, such as "6.2".
  auto CurrentVersion = [&] { return Registry.ReadString("CurrentVersion", Format("%u.%u", Major, Minor)); };

  TWindowsKind Result = wkUnknown;
  int64_t RegMajor = Major;
  int64_t MinorState = -1;

  if (Major < 4) {
    Result = wkNT35;
  } else if (Major == 4) {
    Result = wkNT4;
  } else if (Major == 5) {
    if (Minor == 0) Result = wk2000;
    else if (Minor == 1) Result = wkXP;
    else if (Minor == 2) Result = wk2003Server;
  } else if (Major == 6) {
    if (Minor == 0) {
      Result = wkVista;
    } else if (Minor >= 1 && Minor <= 3 && Server) {
      Result = Minor == 1 ? wk2008Server : wk2012Server;
    } else if (Minor == 1) {
      Result = wk7;
    } else {
      // The record says 6.2 to every later Windows that the program's manifest does not
      // name, so the registry decides.
      const std::string ProductName = Registry.ReadString("ProductName", "");
      if (StartsWith(ProductName, "Windows 8.1") || StartsWith(ProductName, "Windows Server 2012 R2")) {
        MinorState = 3;
      } else if (StartsWith(ProductName, "Windows 8") || StartsWith(ProductName, "Windows Server 2012")) {
        MinorState = 2;
      } else {
        RegMajor = Registry.ReadInteger("CurrentMajorVersionNumber", -1);
        if (RegMajor == -1) RegMajor = StrToInt(TextBefore(CurrentVersion(), "."));
        if (RegMajor == 6) MinorState = 4;
        else if (RegMajor == 10) MinorState = -1;
        else MinorState = RuntimeMinorVersion;
      }
      if (MinorState == 2) Result = Server ? wk2012Server : wk8;
      else if (MinorState == 3) Result = Server ? wk2012Server : wk81;
      else if (MinorState == 4) Result = Server ? wk2016Server : wk10;
    }
  }

  if (RegMajor == 10) {
    if (MinorState == -1 && Major == 6 && Minor == 2) MinorState = Registry.ReadInteger("CurrentMinorVersionNumber", -1);
    if (MinorState == -1) MinorState = StrToInt(TextAfterFirstDot(CurrentVersion()));
    if (MinorState == 0) Result = Server ? wk2016Server : wk10;
  }
  return Result;
}

TWindowsVersionSource SetWindowsVersionSource(TWindowsVersionSource Source) {
  TWindowsVersionSource Previous = SourceOverride().value_or(TWindowsVersionSource{});
  if (Source.GetVersion) {
    SourceOverride() = std::move(Source);
  } else {
    SourceOverride().reset();
  }
  return Previous;
}

TWindowsKind GetWindowsKind() {
  if (CachedKind != wkNotUsed) return CachedKind;
  const TWindowsVersionSource Source = SourceOverride() ? *SourceOverride() : SystemWindowsVersionSource();
  TOSVersionRecord Record;
  bool Extended = true;
  if (!Source.GetVersion(ExtendedVersionRecordSize, Record)) {
    Record = TOSVersionRecord();
    Extended = false;
    // Not cached: the next call asks the system again.
    if (!Source.GetVersion(BasicVersionRecordSize, Record)) return wkUnknown;
  }
  // A conversion error leaves here too, without filling the cache.
  CachedKind = ClassifyWindowsKind(Record, Extended, Source.RuntimeMinorVersion(), Source.Registry);
  return CachedKind;
}

void SystemVersionFinalize() { CachedKind = wkNotUsed; }
