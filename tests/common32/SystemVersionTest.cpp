// The Windows classification for every kind of system, played through its inputs, and
// the cache of the running system's kind.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "Exceptions.h"
#include "SystemVersion.h"

namespace {
// The four registry values; an empty optional is a value that cannot be read.
struct TRegistryValues {
  // The order of these fields is the order of the braces in the tables below. A row may stop
  // early: {"Other"} sets the product name and leaves the other three values unreadable.
  std::optional<std::string> ProductName = {};
  std::optional<int32_t> MajorNumber = {};
  std::optional<int32_t> MinorNumber = {};
  std::optional<std::string> CurrentVersion = {};
};

// A registry holding Values that notes every value read.
TVersionRegistry RegistryOf(const TRegistryValues& Values, std::set<std::string>* Read) {
  TVersionRegistry Registry;
  // The captures are copies, so the registry outlives the Values passed in. Read is copied only as
  // a pointer: the set it points to must live as long as the registry is used.
  Registry.ReadString = [=](const std::string& Name, const std::string& Default) {
    if (Read) Read->insert(Name);
    if (Name == "ProductName") return Values.ProductName.value_or(Default);
    if (Name == "CurrentVersion") return Values.CurrentVersion.value_or(Default);
    // An unknown name fails the test but still returns the default, so the classification runs to
    // its end.
    ADD_FAILURE() << "unexpected string value " << Name;
    return Default;
  };
  Registry.ReadInteger = [=](const std::string& Name, int32_t Default) {
    if (Read) Read->insert(Name);
    if (Name == "CurrentMajorVersionNumber") return Values.MajorNumber.value_or(Default);
    if (Name == "CurrentMinorVersionNumber") return Values.MinorNumber.value_or(Default);
    ADD_FAILURE() << "unexpected integer value " << Name;
    return Default;
  };
  return Registry;
}

struct TClassifyCase {
  const char* What;
  TOSVersionRecord Record;
  // False means that only the basic record was obtained, which has no product type: a 6.1 server
  // then classifies as wk7 instead of wk2008Server.
  bool Extended;
  // Decides the result only where the registry's major number is neither 6 nor 10: with major 7, a
  // 2 gives wk8, a 3 gives wk81 and a 5 gives wkUnknown.
  uint32_t RuntimeMinor;
  TRegistryValues Registry;
  TWindowsKind Expected;
  // Whether the classification may touch the registry at all; both a missing read and a needless
  // one fail the case.
  bool ReadsRegistry;
};

// The product type values of the Win32 version record.
constexpr uint8_t Workstation = 1, DomainController = 2, Server = 3;

// The third field is the platform number, 2 for the NT line and 1 for Windows 9x.
TOSVersionRecord Nt(uint32_t Major, uint32_t Minor, uint8_t ProductType) { return {Major, Minor, 2, "", ProductType}; }
// The service pack text tells the 9x editions apart by its second character: " A" makes 98 into 98
// SE, while "A" in first place does not.
TOSVersionRecord Win9x(uint32_t Minor, const char* CSD) { return {4, Minor, 1, CSD, 0}; }

// For a 6.2 system not known to be a server, a product name naming 8, 8.1 or 2012 wins over the
// numbers: "Windows 8.1 Pro" with CurrentVersion 6.3 gives wk81, but "windows 8.1" in lower case
// misses and major 6 gives wk10. The major number falls back to CurrentVersion and then to the
// record. With major 10 the minor must be 0, taken from CurrentVersion if it has no value of its
// own. A 10.0 record goes by CurrentVersion alone, so 6.3 there gives wkUnknown despite the
// registry's 10 and 0.
const TClassifyCase ClassifyCases[] = {
    {"95", Win9x(0, ""), true, 0, {}, wk95, false},
    {"95 OSR2 (B)", Win9x(0, " B"), true, 0, {}, wk95OSR2, false},
    {"95 OSR2 (C)", Win9x(0, " C"), true, 0, {}, wk95OSR2, false},
    {"98", Win9x(10, ""), true, 0, {}, wk98, false},
    {"98 SE", Win9x(10, " A"), true, 0, {}, wk98SE, false},
    {"98 with A as first character", Win9x(10, "A"), true, 0, {}, wk98, false},
    {"ME", Win9x(90, ""), true, 0, {}, wkME, false},
    {"9x with other numbers", Win9x(20, " A"), true, 0, {}, wkUnknown, false},
    {"other platform", {5, 1, 3, "", 1}, true, 0, {}, wkUnknown, false},
    {"NT 3.51", Nt(3, 51, Workstation), true, 0, {}, wkNT35, false},
    {"NT 4", Nt(4, 0, Server), true, 0, {}, wkNT4, false},
    {"2000", Nt(5, 0, Workstation), true, 0, {}, wk2000, false},
    {"XP", Nt(5, 1, Workstation), true, 0, {}, wkXP, false},
    {"2003", Nt(5, 2, Server), true, 0, {}, wk2003Server, false},
    {"5.3", Nt(5, 3, Workstation), true, 0, {}, wkUnknown, false},
    {"Vista", Nt(6, 0, Workstation), true, 0, {}, wkVista, false},
    {"7", Nt(6, 1, Workstation), true, 0, {}, wk7, false},
    {"2008 (domain controller)", Nt(6, 1, DomainController), true, 0, {}, wk2008Server, false},
    {"6.1 server, basic record only", Nt(6, 1, Server), false, 0, {}, wk7, false},
    {"6.2 server: registry not read", Nt(6, 2, Server), true, 0, {"Windows 10 Pro", 10, 0, "6.3"}, wk2012Server, false},
    {"6.3 server: registry not read", Nt(6, 3, Server), true, 0, {}, wk2012Server, false},
    {"10 by its numbers", Nt(6, 2, Workstation), true, 2, {"Windows 10 Pro", 10, 0, "6.3"}, wk10, true},
    {"8.1 by name", Nt(6, 2, Workstation), true, 2, {"Windows 8.1 Pro", {}, {}, "6.3"}, wk81, true},
    {"8 by name", Nt(6, 2, Workstation), true, 2, {"Windows 8 Pro", {}, {}, "6.2"}, wk8, true},
    {"2012 R2 by name, basic record", Nt(6, 2, Server), false, 2, {"Windows Server 2012 R2 Standard"}, wk81, true},
    {"2012 by name, basic record", Nt(6, 2, Server), false, 2, {"Windows Server 2012 Standard"}, wk8, true},
    {"names compare with case as written", Nt(6, 2, Workstation), true, 2, {"windows 8.1", 6, {}, "6.3"}, wk10, true},
    {"major 6 in the registry", Nt(6, 2, Workstation), true, 2, {"Other", 6, {}, "6.3"}, wk10, true},
    {"major 6 from CurrentVersion", Nt(6, 2, Workstation), true, 2, {"Other", {}, {}, "6.3"}, wk10, true},
    {"CurrentVersion missing: the record's 6.2", Nt(6, 2, Workstation), true, 2, {"Other"}, wk10, true},
    {"6.2 server, basic record: 10 by the registry", Nt(6, 2, Server), false, 2, {"Other", 10, 0, "6.3"}, wk10, true},
    {"other major: run-time minor 2", Nt(6, 2, Workstation), true, 2, {"Other", 7, {}, "7.1"}, wk8, true},
    {"other major: run-time minor 3", Nt(6, 2, Workstation), true, 3, {"Other", 7, {}, "7.1"}, wk81, true},
    {"other major: run-time minor 5", Nt(6, 2, Workstation), true, 5, {"Other", 7, {}, "7.1"}, wkUnknown, true},
    {"10 without minor number: CurrentVersion minor", Nt(6, 2, Workstation), true, 2, {"Other", 10, {}, "10.0"}, wk10, true},
    {"10 with minor number 1", Nt(6, 2, Workstation), true, 2, {"Other", 10, 1, "10.0"}, wkUnknown, true},
    {"6.4 workstation", Nt(6, 4, Workstation), true, 4, {"Other", 10, 0, "10.0"}, wk10, true},
    {"6.4 server", Nt(6, 4, Server), true, 4, {"Other", 10, 0, "10.0"}, wk2016Server, true},
    {"10.0, CurrentVersion 6.3", Nt(10, 0, Workstation), true, 0, {"Windows 10 Pro", 10, 0, "6.3"}, wkUnknown, true},
    {"10.0, CurrentVersion 10.0, server", Nt(10, 0, Server), true, 0, {{}, {}, {}, "10.0"}, wk2016Server, true},
    {"10.0, no CurrentVersion: the record's", Nt(10, 0, Workstation), true, 0, {}, wk10, true},
    {"11.0", Nt(11, 0, Workstation), true, 0, {}, wkUnknown, false},
};

TEST(SystemVersion, ClassifiesEveryKindOfWindows) {
  for (const TClassifyCase& Case : ClassifyCases) {
    // A new set for each case, so that reads of one case cannot count for the next.
    std::set<std::string> Read;
    EXPECT_EQ(ClassifyWindowsKind(Case.Record, Case.Extended, Case.RuntimeMinor, RegistryOf(Case.Registry, &Read)),
              Case.Expected)
        << Case.What;
    EXPECT_EQ(!Read.empty(), Case.ReadsRegistry) << Case.What;
  }
}

// A missing CurrentVersion falls back to the record, but one that is present and malformed raises
// an error instead of being replaced. In the rows with major number 10 only the part after the dot
// is needed, so "10" fails on its empty minor part.
TEST(SystemVersion, CurrentVersionThatIsNotANumberIsAConversionError) {
  const struct {
    TOSVersionRecord Record;
    TRegistryValues Registry;
  } Cases[] = {
      {Nt(6, 2, Workstation), {"Other", {}, {}, "six.2"}},   // major part, step 6
      {Nt(6, 2, Workstation), {"Other", {}, {}, ".2"}},      // empty major part
      {Nt(6, 2, Workstation), {"Other", 10, {}, "10"}},      // no "." : empty minor part
      {Nt(6, 2, Workstation), {"Other", 10, {}, "10.0a"}},   // minor part, step 7
      {Nt(10, 0, Workstation), {{}, {}, {}, "10. 0"}},
  };
  // Each row must set CurrentVersion, because the failure text dereferences it.
  for (const auto& Case : Cases) {
    EXPECT_THROW(ClassifyWindowsKind(Case.Record, true, 2, RegistryOf(Case.Registry, nullptr)), EConvertError)
        << *Case.Registry.CurrentVersion;
  }
}

// The table is indexed by the enumeration value, so both must keep the same order. The samples are
// spread over the range because an entry added to just one of them shifts the names after it.
TEST(SystemVersion, DisplayNamesInValueOrder) {
  EXPECT_STREQ(WindowsKindNames[wkNT35], "Windows NT3.5x");
  EXPECT_STREQ(WindowsKindNames[wk95OSR2], "Windows 95, OSR2");
  EXPECT_STREQ(WindowsKindNames[wkUnknown], "Unknown");
  EXPECT_STREQ(WindowsKindNames[wkNotUsed], "(not used: should never be seen)");
  EXPECT_STREQ(WindowsKindNames[wk81], "Windows 8.1");
  EXPECT_STREQ(WindowsKindNames[wk2016Server], "Windows 2016 Server");
}

// A system whose version calls answer as told, counting them.
struct TPlayedSystem {
  bool ExtendedWorks = true;
  bool BasicWorks = true;
  // A 6.1 server is the default because its kind reveals which record was used: wk2008Server from
  // the extended one, wk7 from the basic one.
  TOSVersionRecord Record = Nt(6, 1, Server);
  std::string CurrentVersion = "6.1";
  std::vector<uint32_t> Calls;

  // The version lambdas hold a pointer to this object, so it must outlive their use, and later
  // changes to Record or the two flags take effect at once. CurrentVersion is copied into the
  // registry here, so a change to it needs a new Source().
  TWindowsVersionSource Source() {
    TWindowsVersionSource Result;
    Result.GetVersion = [this](uint32_t Size, TOSVersionRecord& Out) {
      Calls.push_back(Size);
      // The requested size tells the two calls apart, and each has its own switch for failing.
      if (Size == ExtendedVersionRecordSize ? !ExtendedWorks : !BasicWorks) {
        Out.MajorVersion = 99;  // what a refused call leaves behind must not count
        return false;
      }
      Out = Record;
      // The basic record carries no product type, so the one set in Record must not leak through.
      if (Size == BasicVersionRecordSize) Out.ProductType = 0;
      return true;
    };
    Result.RuntimeMinorVersion = [this] { return Record.MinorVersion; };
    // "Other" matches no Windows name, and without major and minor numbers the decision falls to
    // CurrentVersion.
    Result.Registry = RegistryOf({"Other", {}, {}, CurrentVersion}, nullptr);
    return Result;
  }
};

class SystemVersionCache : public ::testing::Test {
protected:
  // The cached kind is shared by the whole process, so each test starts by emptying it.
  void SetUp() override { SystemVersionFinalize(); }
  void TearDown() override {
    // Replaces the played source, whose lambdas point into a test's local object that no longer
    // exists by now.
    SetWindowsVersionSource({});
    SystemVersionFinalize();
  }
};

TEST_F(SystemVersionCache, IsFilledOnceFromTheExtendedRecord) {
  TPlayedSystem System;
  SetWindowsVersionSource(System.Source());
  EXPECT_EQ(GetWindowsKind(), wk2008Server);
  // The system now claims to be XP. The unchanged answer and the single recorded call show that
  // the second request came from the cache.
  System.Record = Nt(5, 1, Workstation);
  EXPECT_EQ(GetWindowsKind(), wk2008Server);
  EXPECT_EQ(System.Calls, std::vector<uint32_t>{156});
}

TEST_F(SystemVersionCache, FallsBackToTheBasicRecordWithoutTheProductType) {
  TPlayedSystem System;
  System.ExtendedWorks = false;
  SetWindowsVersionSource(System.Source());
  EXPECT_EQ(GetWindowsKind(), wk7);  // a 6.1 server counts as 7 without the extended record
  // The larger extended record is asked for first, and the basic size only after that was refused.
  EXPECT_EQ(System.Calls, (std::vector<uint32_t>{156, 148}));
}

TEST_F(SystemVersionCache, BothCallsFailingGivesUnknownAndAsksAgainNextTime) {
  TPlayedSystem System;
  System.ExtendedWorks = System.BasicWorks = false;
  SetWindowsVersionSource(System.Source());
  // An unknown result caused by failed calls is not cached. The next request starts again with the
  // extended record, which now works, so the count goes from 2 to 3 and not to 4.
  EXPECT_EQ(GetWindowsKind(), wkUnknown);
  EXPECT_EQ(System.Calls.size(), 2u);
  System.ExtendedWorks = true;
  EXPECT_EQ(GetWindowsKind(), wk2008Server);
  EXPECT_EQ(System.Calls.size(), 3u);
}

TEST_F(SystemVersionCache, AConversionErrorLeavesTheCacheEmpty) {
  TPlayedSystem System;
  System.Record = Nt(6, 2, Workstation);
  System.CurrentVersion = "x.y";
  SetWindowsVersionSource(System.Source());
  // For a 6.2 workstation named "Other" the major part comes from CurrentVersion, and "x" is no
  // number. The exception leaves before a kind is stored, so the next request makes a second
  // version call.
  EXPECT_THROW(GetWindowsKind(), EConvertError);
  System.CurrentVersion = "6.3";
  // Needed for the new CurrentVersion to count, since the installed registry still holds "x.y".
  SetWindowsVersionSource(System.Source());
  EXPECT_EQ(GetWindowsKind(), wk10);
  EXPECT_EQ(System.Calls.size(), 2u);
}
}  // namespace
