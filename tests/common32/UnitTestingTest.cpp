/*
 * Takes the unit-test registry through registering, running, filling up and handing over to a
 * host. The test procedures and the debug output sink write to one shared Trace, so its order
 * shows each announcement directly before the test it belongs to. The fixture starts every test
 * with no registry and an empty host, which keeps registrations local, and removes sink and
 * registry afterwards. Only the last test binds a host, whose functions record their arguments in
 * HostCalls.
 */
#include <gtest/gtest.h>

#include "DebugOutput.h"
#include "Exceptions.h"
#include "UnitTesting.h"

namespace {
std::vector<std::string> Trace;

void FirstTest() { Trace.push_back("first"); }
void FailingTest() {
  Trace.push_back("failing");
  throw Exception("test failed");
}
// Self comes back untyped, just as it was registered, so whoever registers this function must pass
// a std::string.
void MethodCode(void* Self) { Trace.push_back("method on " + *static_cast<std::string*>(Self)); }

class UnitTestRegistry : public ::testing::Test {
protected:
  void SetUp() override {
    UnitTestingFinalize();
    UnitTestingInitialize(TUnitTestHost{});
    Trace.clear();
    PreviousSink = SetDebugOutputSink([](const std::string& Text) { Trace.push_back("debug: " + Text); });
  }
  void TearDown() override {
    SetDebugOutputSink(PreviousSink);
    UnitTestingFinalize();
  }
  TDebugOutputSink PreviousSink;
};
}  // namespace

TEST_F(UnitTestRegistry, RunsProceduresAndMethodsInRegistrationOrder) {
  // Initializing creates no registry; the first local registration does.
  EXPECT_EQ(TestRegistry(), nullptr);
  std::string Object = "object";
  UnitTestRegister(FirstTest, "One", false);
  UnitTestRegisterMethod("Two", false, MethodCode, &Object);
  UnitTestRegister(FirstTest, "One", true);  // the same name again is a second entry
  ASSERT_NE(TestRegistry(), nullptr);
  tp& Registry = *TestRegistry();
  ASSERT_EQ(Registry.Count(), 3);
  // An entry holds either a procedure or a method, and the accessor for the other kind gives null.
  EXPECT_EQ(Registry.Procedure(1), nullptr);
  EXPECT_EQ(Registry.Method(1).Self, &Object);
  EXPECT_EQ(Registry.Method(0).Code, nullptr);

  Registry.DoUnitTests();
  Registry.DoUnitTests();  // running never changes the registry
  const std::vector<std::string> Once = {"debug: *** Commencing test: One", "first",
                                         "debug: *** Commencing test: Two", "method on object",
                                         "debug: *** Commencing test: One", "first"};
  std::vector<std::string> Twice = Once;
  // Appends from Once because a vector must not insert a range of its own elements.
  Twice.insert(Twice.end(), Once.begin(), Once.end());
  EXPECT_EQ(Trace, Twice);
  EXPECT_EQ(Registry.Count(), 3);
}

TEST_F(UnitTestRegistry, FailingTestEndsTheRunAndReachesTheCaller) {
  UnitTestRegister(FirstTest, "A", false);
  UnitTestRegister(FailingTest, "B", false);
  UnitTestRegister(FirstTest, "C", false);
  EXPECT_THROW(TestRegistry()->DoUnitTests(), Exception);
  // C is not even announced: the exception leaves the loop at B.
  EXPECT_EQ(Trace, (std::vector<std::string>{"debug: *** Commencing test: A", "first",
                                             "debug: *** Commencing test: B", "failing"}));
}

TEST_F(UnitTestRegistry, HoldsExactly201TestsAndRefusesMore) {
  // Each name is a temporary that dies with its statement, so the check of "T200" below holds only
  // if the registry keeps its own copy.
  for (int I = 0; I < tp::Capacity; ++I) UnitTestRegister(FirstTest, ("T" + std::to_string(I)).c_str(), false);
  EXPECT_EQ(TestRegistry()->Count(), 201);
  try {
    UnitTestRegister(FirstTest, "Extra", false);
    FAIL() << "the 202nd registration was accepted";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("at most 201 tests"), std::string::npos) << E.Message();
  }
  // Procedures and methods share one limit, and a refused registration leaves the count as it was.
  EXPECT_THROW(UnitTestRegisterMethod("Extra", false, MethodCode, nullptr), Exception);
  EXPECT_EQ(TestRegistry()->Count(), 201);
  EXPECT_EQ(TestRegistry()->Name(200), "T200");
}

TEST_F(UnitTestRegistry, EntryWithoutCodeIsRefusedWhenRun) {
  // Registering a null function is accepted; the refusal comes only when the tests are run.
  UnitTestRegisterMethod("Empty", false, nullptr, nullptr);
  EXPECT_THROW(TestRegistry()->DoUnitTests(), Exception);
}

namespace {
struct THostCall {
  std::string Kind, Name;
  bool Flag;
  // Held as void* so that procedures and methods fit into one list and their order of arrival is
  // kept.
  void* Code;
  void* Self;
};
std::vector<THostCall> HostCalls;
void QV_CDECL HostRegister(TUnitTestProc Proc, const char* Name, bool Flag) {
  HostCalls.push_back({"proc", Name, Flag, reinterpret_cast<void*>(Proc), nullptr});
}
void QV_CDECL HostRegisterMethod(const char* Name, bool Flag, TUnitTestMethodCode Code, void* Self) {
  HostCalls.push_back({"method", Name, Flag, reinterpret_cast<void*>(Code), Self});
}
}  // namespace

TEST_F(UnitTestRegistry, BoundCopyForwardsEverythingAndKeepsNothing) {
  // The fixture does not clear this list.
  HostCalls.clear();
  UnitTestingInitialize(TUnitTestHost{HostRegister, HostRegisterMethod});
  int Object = 0;
  UnitTestRegister(FirstTest, "Forwarded", true);
  UnitTestRegisterMethod("ForwardedMethod", false, MethodCode, &Object);
  // Still null after two registrations: with a host bound, no local registry is created.
  EXPECT_EQ(TestRegistry(), nullptr);
  ASSERT_EQ(HostCalls.size(), 2u);
  EXPECT_EQ(HostCalls[0].Kind, "proc");
  EXPECT_EQ(HostCalls[0].Name, "Forwarded");
  EXPECT_TRUE(HostCalls[0].Flag);
  EXPECT_EQ(HostCalls[0].Code, reinterpret_cast<void*>(&FirstTest));
  EXPECT_EQ(HostCalls[1].Kind, "method");
  EXPECT_FALSE(HostCalls[1].Flag);
  EXPECT_EQ(HostCalls[1].Self, &Object);
}
