// Which Windows the program runs on, as one of twenty kinds. The classification is a pure
// function of the system's answers (version record, registry values), so that every
// Windows can be played by a test; GetWindowsKind asks the system once and caches.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The values are fixed and not chronological: wkUnknown (9) lies between XP and Server
// 2003, so "below wkUnknown" means Windows XP or earlier. wkNotUsed marks the empty cache.
enum TWindowsKind : uint8_t {
  wkNT35 = 0,
  wk95 = 1,
  wk95OSR2 = 2,
  wk98 = 3,
  wk98SE = 4,
  wkME = 5,
  wkNT4 = 6,
  wk2000 = 7,
  wkXP = 8,
  wkUnknown = 9,
  wk2003Server = 10,
  wkNotUsed = 11,
  wkVista = 12,
  wk7 = 13,
  wk2008Server = 14,
  wk8 = 15,
  wk2012Server = 16,
  wk81 = 17,
  wk10 = 18,
  wk2016Server = 19,
};

// Display names in value order.
extern const std::array<const char*, 20> WindowsKindNames;

// The fields of the system's version record that the classification uses.
struct TOSVersionRecord {
  uint32_t MajorVersion = 0;
  uint32_t MinorVersion = 0;
  uint32_t PlatformId = 0;  // 1: the Windows 95 family; 2: the NT family
  std::string CSDVersion;   // service-pack text; its second character marks 95 and 98 releases
  uint8_t ProductType = 0;  // extended record only: 1 workstation, 2 and 3 server kinds
};

// Reads of values under "SOFTWARE\Microsoft\Windows NT\CurrentVersion" of the local
// machine that answer Default when the value cannot be read.
struct TVersionRegistry {
  std::function<std::string(const std::string& Name, const std::string& Default)> ReadString;
  std::function<int32_t(const std::string& Name, int32_t Default)> ReadInteger;
};

// Classifies one Windows. Extended: the system filled the extended record (only then does
// ProductType count). RuntimeMinorVersion: the minor version the run-time library read at
// start-up. The registry is read only where the version record cannot decide. Raises
// EConvertError when "CurrentVersion" is needed and its part before or after the first "."
// is not a decimal number.
TWindowsKind ClassifyWindowsKind(const TOSVersionRecord& Record, bool Extended, uint32_t RuntimeMinorVersion,
                                 const TVersionRegistry& Registry);

// Where GetWindowsKind takes its inputs from.
struct TWindowsVersionSource {
  // One call of the system's version function on a zeroed record whose size field is
  // RecordSize (156: extended, 148: basic); false when the system refuses it.
  std::function<bool(uint32_t RecordSize, TOSVersionRecord& Record)> GetVersion;
  std::function<uint32_t()> RuntimeMinorVersion;
  TVersionRegistry Registry;
};

constexpr uint32_t ExtendedVersionRecordSize = 156;
constexpr uint32_t BasicVersionRecordSize = 148;

// The system's own answers (no version information outside Windows).
TWindowsVersionSource SystemWindowsVersionSource();

// Replaces the source and returns the previous one; a source without GetVersion stands for
// the system's. For playing other Windows versions in tests.
TWindowsVersionSource SetWindowsVersionSource(TWindowsVersionSource Source);

// The running Windows, computed on the first call and cached. When both version calls
// fail the answer is wkUnknown and nothing is cached, so the next call asks again.
TWindowsKind GetWindowsKind();

// Module shut-down: empties the cache.
void SystemVersionFinalize();
