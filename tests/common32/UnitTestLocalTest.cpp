// This program exports nothing: the probe DLL must keep its registrations in its own
// registry and run them from there.
#include <gtest/gtest.h>

#include "UnitTestProbe.h"

TEST(UnitTestWithoutHost, DllKeepsItsRegistrationsWhenTheExecutableExportsNothing) {
  ASSERT_EQ(GetProcAddress(GetModuleHandleA(nullptr), "UnitTestRegister"), nullptr);
  ASSERT_EQ(GetProcAddress(GetModuleHandleA(nullptr), "UnitTestRegisterMethod"), nullptr);
  HMODULE Dll = LoadProbeDll();
  ASSERT_NE(Dll, nullptr) << GetLastError();
  auto LocalCount = ProbeFunction<int (*)()>(Dll, "ProbeLocalTestCount");
  auto RunLocal = ProbeFunction<void (*)()>(Dll, "ProbeRunLocalTests");
  auto Runs = ProbeFunction<int (*)()>(Dll, "ProbeRuns");
  ASSERT_TRUE(LocalCount && RunLocal && Runs);
  EXPECT_EQ(LocalCount(), 2);
  RunLocal();
  EXPECT_EQ(Runs(), 2);
  FreeLibrary(Dll);
}
