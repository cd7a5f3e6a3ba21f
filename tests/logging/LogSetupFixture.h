// A fixture for the logging set-up and the system's appenders under Wine: special folders
// in a scratch place, a program folder of its own, a fresh logger hierarchy and class
// registry, and the debugger output collected.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DebugOutput.h"
#include "ExecutableName.h"
#include "FakeShellFolders.h"
#include "Files.h"
#include "Ldsysutl.h"
#include "LogClassRegistry.h"
#include "LogFramework.h"
#include "Logging.h"
#include "QUARVENLogFileLogger.h"
#include "SharedFilePath.h"
#include "TempFolder.h"
#include "Utility.h"

class LogSetupFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Shell = std::make_unique<TFakeShellFolders>();
    Program = std::make_unique<TTempFolder>("qvlogprog");
    SetProgramFolder(Program->Path());
    SharedFilePathFinalize();
    ResetLogging();
    Previous = SetDebugOutputSink([this](const std::string& Text) { Debug.push_back(Text); });
  }
  void TearDown() override {
    ResetLogging();
    SharedFilePathFinalize();
    UtilityFinalize();
    SetDebugOutputSink(Previous);
    Program.reset();
    Shell.reset();
  }
  // Shuts the framework down (footers written, files closed) and starts it afresh.
  static void ResetLogging() {
    SetAppLogger(nullptr);
    LogHierarchy().Clear();
    LogAppenderClasses().Clear();
    LogFrameworkInitialize();
    LoggingFinalize();
  }
  std::string LocalQuarvenFolder() const { return Shell->Folder(CsidlLocalAppDataCreate) + "QUARVEN\\"; }
  std::string LogFileName() const { return QUARVENLogFileName(LocalQuarvenFolder(), RunningExecutableBaseName()); }
  std::string DebugText() const {
    std::string Text;
    for (const auto& Piece : Debug) Text += Piece;
    return Text;
  }

  std::unique_ptr<TFakeShellFolders> Shell;
  std::unique_ptr<TTempFolder> Program;
  std::vector<std::string> Debug;
  TDebugOutputSink Previous;
};

// The whole file at Path; empty when it cannot be read.
std::string ReadWholeFile(const std::string& Path);
// Writes Contents to Path, replacing the file.
void WriteWholeFile(const std::string& Path, const std::string& Contents);
// How often Part occurs in Text.
int Occurrences(const std::string& Text, const std::string& Part);
