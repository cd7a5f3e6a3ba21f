// This program exports UnitTestRegister and UnitTestRegisterMethod (it links the registry
// module): the probe DLL's registrations must land in this program's registry.
#include <gtest/gtest.h>

#include "DebugOutput.h"
#include "UnitTestProbe.h"
#include "UnitTesting.h"

TEST(UnitTestForwarding, DllRegistrationsLandInTheExecutablesRegistry) {
  UnitTestingFinalize();
  UnitTestingInitialize(FindUnitTestHost());  // in the executable: no host, records here
  ASSERT_NE(GetProcAddress(GetModuleHandleA(nullptr), "UnitTestRegister"), nullptr);

  HMODULE Dll = LoadProbeDll();
  ASSERT_NE(Dll, nullptr) << GetLastError();
  auto LocalCount = ProbeFunction<int (*)()>(Dll, "ProbeLocalTestCount");
  auto Runs = ProbeFunction<int (*)()>(Dll, "ProbeRuns");
  ASSERT_TRUE(LocalCount && Runs);

  EXPECT_EQ(LocalCount(), 0);  // the DLL kept nothing
  ASSERT_NE(TestRegistry(), nullptr);
  ASSERT_EQ(TestRegistry()->Count(), 2);
  EXPECT_EQ(TestRegistry()->Name(0), "ProbeProcedure");
  EXPECT_NE(TestRegistry()->Procedure(0), nullptr);
  EXPECT_EQ(TestRegistry()->Name(1), "ProbeMethod");
  EXPECT_NE(TestRegistry()->Method(1).Code, nullptr);

  std::vector<std::string> Debug;
  TDebugOutputSink Previous = SetDebugOutputSink([&](const std::string& Text) { Debug.push_back(Text); });
  TestRegistry()->DoUnitTests();
  SetDebugOutputSink(Previous);
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(Debug, (std::vector<std::string>{"*** Commencing test: ProbeProcedure", "*** Commencing test: ProbeMethod"}));
  UnitTestingFinalize();  // before the DLL's code goes away
  FreeLibrary(Dll);
}
