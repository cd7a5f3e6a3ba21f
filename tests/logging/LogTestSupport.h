// An appender that keeps every text written to it, and a fixture that gives each test a
// fresh logger hierarchy and application logger.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebugOutput.h"
#include "LogFramework.h"
#include "LogHTMLLayout.h"
#include "Logging.h"

class TMemoryAppender : public TLogCustomAppender {
public:
  std::vector<std::string> Written;
  std::string All() const {
    std::string Text;
    for (const auto& Piece : Written) Text += Piece;
    return Text;
  }

protected:
  void Write(const std::string& Text) override { Written.push_back(Text); }
};

// Fresh hierarchy, no application logger, and the debugger output collected in Debug.
class LogFixture : public ::testing::Test {
protected:
  void SetUp() override {
    SetAppLogger(nullptr);
    LogHierarchy().Clear();
    LogFrameworkInitialize();
    Previous = SetDebugOutputSink([this](const std::string& Text) { Debug.push_back(Text); });
  }
  void TearDown() override {
    LogHierarchy().Clear();
    SetAppLogger(nullptr);
    SetLoggerPropsPath("");
    SetDebugOutputSink(Previous);
  }
  std::string DebugText() const {
    std::string Text;
    for (const auto& Piece : Debug) Text += Piece;
    return Text;
  }
  std::vector<std::string> Debug;
  TDebugOutputSink Previous;
};
