// Module start-up and shut-down as the program entry runs them.
#include <gtest/gtest.h>

#include "DebugOutput.h"
#include "ProgramModules.h"
#include "Strngutl.h"
#include "UnitTesting.h"
#include "Utility.h"

TEST(ProgramModules, StartUpLeavesTheStringSelfTestAsTheOnlyRegisteredTest) {
  std::vector<std::string> Debug;
  // The logging framework's own notes (here: no logger.props beside the test program) are
  // not the registry's business.
  TDebugOutputSink Previous = SetDebugOutputSink([&](const std::string& Text) {
    if (Text.rfind("qvlog: ", 0) != 0) Debug.push_back(Text);
  });
  {
    TModuleLifetime Modules;
    ASSERT_NE(TestRegistry(), nullptr);
    ASSERT_EQ(TestRegistry()->Count(), 1);
    EXPECT_EQ(TestRegistry()->Name(0), "Strngutl");
    EXPECT_EQ(TestRegistry()->Procedure(0), &StrngutlSelfTest);
    EXPECT_EQ(TestRegistry()->Method(0).Code, nullptr);
    TestRegistry()->DoUnitTests();
    SetProgramFolder("X:\\Somewhere\\");
  }
  SetDebugOutputSink(Previous);
  EXPECT_EQ(Debug, std::vector<std::string>{"*** Commencing test: Strngutl"});
  EXPECT_EQ(TestRegistry(), nullptr);  // freed at shut-down
  EXPECT_NE(GetProgramFolder(), "X:\\Somewhere\\");  // cache cleared at shut-down
}

TEST(ProgramModules, StartUpOrderFollowsTheDependencies) {
  const auto& Modules = ProgramModules();
  auto IndexOf = [&](const std::string& Name) {
    for (size_t I = 0; I < Modules.size(); ++I) {
      if (Name == Modules[I].Name) return static_cast<int>(I);
    }
    return -1;
  };
  ASSERT_GE(IndexOf("UnitTesting"), 0);
  EXPECT_LT(IndexOf("UnitTesting"), IndexOf("Strngutl"));
  // The logging framework starts first of these and shuts down after them.
  ASSERT_GE(IndexOf("LogFramework"), 0);
  EXPECT_LT(IndexOf("LogFramework"), IndexOf("UnitTesting"));
  // The logging set-up comes after the string library and already resolves the shared
  // data folder: the modules it uses shut down after it, the shared data path's before.
  ASSERT_GE(IndexOf("logging"), 0);
  EXPECT_LT(IndexOf("Strngutl"), IndexOf("logging"));
  EXPECT_LT(IndexOf("Ldsysutl"), IndexOf("logging"));
  EXPECT_LT(IndexOf("SystemVersion"), IndexOf("logging"));
  EXPECT_LT(IndexOf("logging"), IndexOf("SharedFilePath"));
  EXPECT_GE(IndexOf("Ldsysutl"), 0);
  EXPECT_GE(IndexOf("SystemVersion"), 0);
}
