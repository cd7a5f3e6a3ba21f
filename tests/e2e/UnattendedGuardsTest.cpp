// The guards of the unattended export: nothing lost, nothing stale, only what is its own
// touched; an old archive in the way, failures, kills, two exports at once, files that
// change, drives that fill up or are removable.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "ArchiveTestSupport.h"
#include "Crc32.h"
#include "ExportRun.h"
#include "Files.h"
#include "Format.h"
#include "Handles.h"
#include "Ldsysutl.h"
#include "ProgramRun.h"
#include "RunningKvd.h"
#include "TempFolder.h"
#include "UnattendedSupport.h"
#include "VirtualStore.h"

TEST_F(Unattended, AnOldArchiveThatCannotBeReplacedFailsTheExportAndStaysAsItWas) {
  struct Row {
    const char* Case;
    std::string Cause;
  };
  const Row Rows[] = {
      {"read-only", "is read-only: remove the attribute or delete it, then export again."},
      {"open in another program", "is open in another program: close it, then export again."},
      {"a folder", "is a folder, so the archive cannot be written there: rename or remove the folder"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    const std::string Archive = Out->Path() + "settings.QvZip";
    TFileHandle Holder;
    if (std::string(R.Case) == "a folder") {
      ASSERT_TRUE(CreateDirectoryA(Archive.c_str(), nullptr));
    } else {
      Out->AddFile("settings.QvZip", OldArchiveBytes);
      if (std::string(R.Case) == "read-only") SetFileAttributesA(Archive.c_str(), FILE_ATTRIBUTE_READONLY);
      // Another program reading the old archive, without letting it be deleted.
      if (std::string(R.Case) == "open in another program") {
        Holder.Reset(CreateFileA(Archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(Holder.Valid());
      }
    }
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    Holder.Reset();
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_NE(Run.Err.find("\"" + Archive + "\" " + R.Cause), std::string::npos) << Run.Err;
    if (std::string(R.Case) == "a folder") {
      EXPECT_TRUE(DirectoryExists(Archive));
      RemoveDirectoryA(Archive.c_str());
    } else {
      EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
      SetFileAttributesA(Archive.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(Archive.c_str());
    }
    EXPECT_EQ(FilesStartingWith(Out->Path(), "QVZ"), std::vector<std::string>{});
  }
}

TEST_F(Unattended, AFailedExportLeavesThePreviousArchiveAndNoFileOfItsOwn) {
  struct Row {
    const char* Case;
    std::string ArchiveFolder;  // where the old archive stands
    std::string TempFolder;     // TEMP and TMP of the run; empty: as they are
    std::string Message;
  };
  const Row Rows[] = {
      {"data folder missing", Out->Path(), "",
       "Directory does not exist: the settings folder \"" + Out->Path() + "no such folder\\\" cannot be found. It is "
       "named by DataFilePath in " + Install->Path() + "KVD.INI: correct the value there or create the folder, then "
       "export again."},
      {"archive drive full", "Q:\\", "", "There is not enough space on drive Q: to write the archive"},
      {"temporary drive full", Out->Path(), "T:\\", "The archive's work file could not be written in the temporary folder"},
  };
  // Two megabytes that do not compress: more than either small drive holds.
  Install->AddFile("photo.jpg", RandomBytes(2 << 20, 7));
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    if ((R.ArchiveFolder == "Q:\\" && !DriveMapped('Q')) || (R.TempFolder == "T:\\" && !DriveMapped('T'))) {
      std::printf("skipped \"%s\": the small drives are not mapped (mounting needs root)\n", R.Case);
      continue;
    }
    if (std::string(R.Case) == "data folder missing") {
      Install->AddFile("kvd.ini", "[FilePaths]\r\nDataFilePath=" + Out->Path() + "no such folder\\\r\n");
    } else {
      Install->AddFile("kvd.ini", "[FilePaths]\r\n");
    }
    const std::string Archive = R.ArchiveFolder + "settings.QvZip";
    {
      TFileHandle Old(CreateFileA(Archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
      ASSERT_TRUE(Old.Valid());
      DWORD Written = 0;
      WriteFile(Old.Get(), OldArchiveBytes.data(), static_cast<DWORD>(OldArchiveBytes.size()), &Written, nullptr);
    }
    const size_t TempFilesBefore = R.TempFolder.empty() ? 0 : FilesStartingWith(R.TempFolder, "VMS").size();
    TProgramRun Run;
    {
      std::unique_ptr<TEnvironmentValue> Temp, Tmp;
      if (!R.TempFolder.empty()) {
        Temp = std::make_unique<TEnvironmentValue>("TEMP", R.TempFolder);
        Tmp = std::make_unique<TEnvironmentValue>("TMP", R.TempFolder);
      }
      Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    }
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err.rfind("Export failed: ", 0), 0u) << Run.Err;
    EXPECT_NE(Run.Err.find(R.Message), std::string::npos) << Run.Err;
    EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
    EXPECT_EQ(FilesStartingWith(R.ArchiveFolder, "QVZ"), std::vector<std::string>{});
    if (!R.TempFolder.empty()) {
      EXPECT_EQ(FilesStartingWith(R.TempFolder, "VMS").size(), TempFilesBefore);
    }
    DeleteFileA(Archive.c_str());
  }
}

TEST_F(Unattended, ANewArchiveDamagedBeforeItsCheckFailsTheExportAndKeepsThePreviousOne) {
  struct Row {
    const char* Damage;  // what the corrupting exporter flips in the new archive
    std::string Found;   // the check's finding, in the message
  };
  const Row Rows[] = {
      {"deflated", "(plot.xml: "},
      {"stored", "(kvd.ini: the CRC-32 of its data differs from the record's)"},
      {"name", "(plot.xml: the local header's name \"Plot.xml\" differs from the directory's)"},
  };
  const std::string Archive = Out->Path() + "settings.QvZip";
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Damage);
    Out->AddFile("settings.QvZip", OldArchiveBytes);
    TProgramRun Run = RunProgram(TestProgramFolder() + "corrupting_exporter.exe",
                                 std::string(R.Damage) + " /installdir=\"" + Folder + "\" /silent /archive=\"" +
                                     Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err.rfind("Export failed: The new archive did not pass its check (", 0), 0u) << Run.Err;
    EXPECT_NE(Run.Err.find(R.Found), std::string::npos) << Run.Err;
    EXPECT_NE(Run.Err.find("); the previous archive is kept"), std::string::npos) << Run.Err;
    EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
    EXPECT_EQ(FilesStartingWith(Out->Path(), "QVZ"), std::vector<std::string>{});
  }
}

TEST_F(Unattended, AFileHeldForAMomentIsArchivedAndOneHeldThroughoutIsNamed) {
  struct Row {
    const char* Case;
    DWORD Access, Share;  // how this test, another program to the exporter, holds plot.xml
    bool Released;        // 400 ms after the export has begun its archive, else never
  };
  const Row Rows[] = {
      {"written to for a moment", GENERIC_WRITE, FILE_SHARE_READ, true},
      {"locked against reading for a moment", GENERIC_READ, 0, true},
      {"locked against reading throughout", GENERIC_READ, 0, false},
  };
  const std::string Held = Install->Path() + "plot.xml";
  const std::string Archive = Out->Path() + "held.QvZip";
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    DeleteFileA(Archive.c_str());
    TFileHandle Holder(CreateFileA(Held.c_str(), R.Access, R.Share, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Holder.Valid());
    std::atomic<bool> Done{false};
    std::thread Releaser;
    if (R.Released) {
      // The new archive's file appears just before the files are collected and read.
      Releaser = std::thread([&] {
        while (!Done && FilesStartingWith(Out->Path(), "QVZ").empty()) Sleep(5);
        Sleep(400);
        Holder.Reset();
      });
    }
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    Done = true;
    if (Releaser.joinable()) Releaser.join();
    Holder.Reset();
    if (R.Released) {
      EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
      EXPECT_EQ(Run.Err, "");
      EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"plot.xml", "kvd.ini", "samples/s.ini"}));
    } else {
      EXPECT_EQ(Run.ExitCode, 3u);
      EXPECT_EQ(Run.Err, "Not included: plot.xml (in use by another program)\r\n");
      EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"kvd.ini", "samples/s.ini"}));
    }
  }
}

TEST_F(Unattended, AnExportEndedMidwayLeavesThePreviousArchive) {
  Install->AddFile("photo.jpg", RandomBytes(24 << 20, 11));
  const std::string Archive = Out->Path() + "settings.QvZip";
  Out->AddFile("settings.QvZip", OldArchiveBytes);
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Info{};
  std::string CommandLine = "\"" + TestProgramFolder() + "MoveQUARVENFiles.exe\" /installdir=\"" + Folder +
                            "\" /silent /archive=\"" + Archive + "\"";
  ASSERT_TRUE(CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Info));
  // Ended once the new archive's file exists, that is while the archive is being saved.
  const ULONGLONG Deadline = GetTickCount64() + 30000;
  while (FilesStartingWith(Out->Path(), "QVZ").empty() && GetTickCount64() < Deadline &&
         WaitForSingleObject(Info.hProcess, 10) == WAIT_TIMEOUT) {
  }
  Sleep(300);
  DWORD ExitCode = 0;
  GetExitCodeProcess(Info.hProcess, &ExitCode);
  EXPECT_EQ(ExitCode, STILL_ACTIVE) << "the export ended before it could be stopped";
  TerminateProcess(Info.hProcess, 9);
  WaitForSingleObject(Info.hProcess, 10000);
  CloseHandle(Info.hProcess);
  CloseHandle(Info.hThread);
  EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
}


TEST_F(Unattended, SettingsFilesOfUniformDataJustPastTheCheckBuffersAreExported) {
  // Sizes just past a multiple of the check's 64 KB output buffer, of data zlib inflates
  // in long bursts: once refused by the check although the archive was sound.
  Install->AddFile("zeros.ini", std::string(65537, '\0'));
  Install->AddFile("more-zeros.ini", std::string(131073, '\0'));
  Install->AddFile("ones.xml", std::string(65600, '\xFF'));
  Install->AddFile("blanks.ini", std::string(65601, ' '));
  const std::string Archive = Out->Path() + "uniform.QvZip";
  TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Out << Run.Err;
  const std::vector<std::string> Names = StoredNames(*ReadBack(Archive));
  EXPECT_EQ(Names.size(), 7u);
  KeepForCheckers(Archive, "uniform", Names);
}

TEST_F(Unattended, ASecondExportToTheSameArchiveStopsAtOnceWhateverItsSpellingAndTheFirstOneLands) {
  // Large enough that the first export is still reading when its new archive appears. It is
  // held still there, its lock taken, while the others run: left to run, it is done within
  // a second on a fast machine, before the last of them starts.
  Install->AddFile("photo.jpg", RandomBytes(60 << 20, 5));
  const std::string Archive = Out->AddFile("the twice exported.QvZip", OldArchiveBytes);
  char Short[MAX_PATH];
  ASSERT_GT(GetShortPathNameA(Archive.c_str(), Short, MAX_PATH), 0u);
  ASSERT_NE(std::string(Short), Archive);
  PROCESS_INFORMATION First = StartExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
  std::unique_ptr<THeldProcess> Held = HoldWhenNewArchive(Out->Path(), First, [](int64_t Size) { return Size >= 0; });
  ASSERT_TRUE(Held && Held->HoldsAny()) << "the first export ended too soon";
  ASSERT_EQ(WaitForSingleObject(First.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the first export ended too soon";
  // By the same name, and by the 8.3 name of the same file.
  for (const std::string& Spelling : {Archive, std::string(Short)}) {
    SCOPED_TRACE(Spelling);
    TProgramRun Second = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Spelling + "\"");
    EXPECT_EQ(Second.ExitCode, 1u) << Second.Out << Second.Err;
    EXPECT_EQ(Second.Err, "Export failed: Another export is writing \"" + Spelling +
                              "\": wait for it to finish, then export again.\r\n");
  }
  EXPECT_EQ(FilesStartingWith(Out->Path(), "QVZ").size(), 1u) << "a second export began a new archive";
  Held->Resume();
  EXPECT_EQ(EndOf(First), 0u);
  EXPECT_EQ(StoredNames(*ReadBack(Archive)),
            (std::vector<std::string>{"plot.xml", "photo.jpg", "kvd.ini", "samples/s.ini"}));
  EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{"the twice exported.QvZip"});  // the lock is gone too
}

TEST_F(Unattended, NothingOfAnExportKilledMidwayRemainsEvenBeforeTheNextExport) {
  // Large enough that every stage of the new archive lasts long enough to be seen from
  // outside: here about 1 s of reading and compressing, 40 ms of writing, 150 ms of
  // checking.
  Install->AddFile("photo.jpg", RandomBytes(60 << 20, 3));
  // The size of the whole new archive: that of the same export written elsewhere.
  int64_t Whole = 0;
  {
    const TTempFolder Elsewhere("qvkillwhole");
    const std::string Reference = Elsewhere.Path() + "settings.QvZip";
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Reference + "\"");
    ASSERT_EQ(Run.ExitCode, 0u) << Run.Out << Run.Err;
    Whole = SizeOfFile(Reference);
  }
  const std::string Archive = Out->AddFile("settings.QvZip", OldArchiveBytes);
  const std::string Arguments = "/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"";
  const TTempFolder Temp("qvkilltemp");
  const TEnvironmentValue TempValue("TEMP", Temp.Path()), TmpValue("TMP", Temp.Path());
  // Killed at each stage of the new archive, told by its size; the export is held still
  // the moment the stage is seen, so that it is killed there and nowhere later.
  struct TStage {
    const char* Name;
    std::function<bool(int64_t Size)> Reached;
  };
  const TStage Stages[] = {
      {"as the new archive appears, while the files are read and compressed",
       [](int64_t Size) { return Size >= 0 && Size < (1 << 20); }},
      {"while the new archive is written", [Whole](int64_t Size) { return Size >= (4 << 20) && Size < Whole; }},
      {"once the new archive is whole, while it is flushed and checked before the move",
       [Whole](int64_t Size) { return Size == Whole; }},
  };
  for (const TStage& Stage : Stages) {
    SCOPED_TRACE(Stage.Name);
    // A machine that stops the test for longer than a stage lasts lets the export go past
    // it before it is held: that export is ended and checked all the same, and the stage
    // is tried again with a new one.
    constexpr int Tries = 5;
    bool HeldInStage = false;
    for (int Try = 0; Try < Tries && !HeldInStage; ++Try) {
      PROCESS_INFORMATION Run = StartExporter(Arguments);
      std::unique_ptr<THeldProcess> Held = HoldWhenNewArchive(Out->Path(), Run, Stage.Reached);
      HeldInStage = Held && Held->HoldsAny() && Stage.Reached(NewArchiveSize(Out->Path()));
      if (HeldInStage) {
        ASSERT_EQ(WaitForSingleObject(Run.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "ended before it was killed";
      } else {
        std::printf("not held before the end of the stage \"%s\" (%lld bytes of %lld): trying again\n", Stage.Name,
                    static_cast<long long>(NewArchiveSize(Out->Path())), static_cast<long long>(Whole));
      }
      TerminateProcess(Run.hProcess, 9);
      EndOf(Run);
      Held.reset();
      // The system has removed the new archive, the lock and the work file by itself.
      EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{"settings.QvZip"});
      EXPECT_EQ(FilesOf(Temp.Path()), std::vector<std::string>{});
      if (HeldInStage) {
        EXPECT_TRUE(ReadFileBytes(Archive) == OldArchiveBytes) << "the old archive was replaced";
      } else {
        Out->AddFile("settings.QvZip", OldArchiveBytes);  // as it was, should the export have got past the move
      }
    }
    EXPECT_TRUE(HeldInStage) << "not held within the stage in " << Tries << " exports";
  }
  TProgramRun Next = RunExporter(Arguments);
  EXPECT_EQ(Next.ExitCode, 0u) << Next.Out << Next.Err;
  EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{"settings.QvZip"});
  EXPECT_EQ(SizeOfFile(Archive), Whole);
}

TEST_F(Unattended, AnOldArchiveTakenByAnotherProgramDuringTheExportIsNamedAtTheMove) {
  Install->AddFile("photo.jpg", RandomBytes(8 << 20, 17));
  const std::string Archive = Out->AddFile("settings.QvZip", OldArchiveBytes);
  PROCESS_INFORMATION Run = StartExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
  ASSERT_TRUE(AppearsWhileRunning(Out->Path(), "QVZ", Run.hProcess)) << "the export ended too soon";
  // Past the checks before the work: another program opens the old archive without letting
  // it be replaced, and keeps it open. The move waits for it a few seconds, then says why.
  TFileHandle Holder(CreateFileA(Archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Holder.Valid());
  const ULONGLONG Started = GetTickCount64();
  EXPECT_EQ(EndOf(Run), 1u);
  EXPECT_GE(GetTickCount64() - Started, 4000u) << "the move did not wait for the other program";
  Holder.Reset();
  EXPECT_TRUE(ReadFileBytes(Archive) == OldArchiveBytes) << "the old archive was replaced";
  EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{"settings.QvZip"});
}

TEST_F(Unattended, TheUsersFilesNamedLikeTheExportsOwnSurviveEveryExport) {
  const std::string Mine = "the user's own";
  const std::string EarlierLock = "MoveQUARVENFiles export lock: an export is writing the archive beside this file.\r\n";
  Out->AddFile("QVZ1234.tmp", Mine);
  Out->AddFile("qvzBEEF.TMP", Mine);
  Out->AddFile("x.QvZip.lock", Mine);
  ASSERT_TRUE(CreateDirectoryA((Out->Path() + "folder.QvZip.lock").c_str(), nullptr));
  const std::vector<std::string> UsersFiles = {"QVZ1234.tmp", "qvzBEEF.TMP", "x.QvZip.lock"};
  TTempFolder NoSettings("qvnosettings");
  NoSettings.AddFile("kvd.exe", "MZ");
  const std::string NoSettingsFolder = NoSettings.Path().substr(0, NoSettings.Path().size() - 1);
  struct Row {
    const char* Case;
    std::string Installation;
    std::string Archive;  // in Out
    DWORD ExitCode;
    std::string Message;  // the start of standard error
  };
  const Row Rows[] = {
      {"a good export", Folder, "settings.QvZip", 0, ""},
      {"an export without settings files", NoSettingsFolder, "settings.QvZip", 1,
       "Export failed: No settings files were found in"},
      {"a user's file at the lock's name", Folder, "x.QvZip", 1,
       "Export failed: The archive cannot be written beside \"" + Out->Path() + "x.QvZip\": the file \"" +
           Out->Path() + "x.QvZip.lock\" is in the way of its lock file, and it is not one of this program's. Rename "
           "or move that file, or choose another place, then export again."},
      {"a folder at the lock's name", Folder, "folder.QvZip", 1,
       "Export failed: The archive cannot be written beside \"" + Out->Path() + "folder.QvZip\": a folder \"" +
           Out->Path() + "folder.QvZip.lock\" is in the way of its lock file."},
      {"an earlier lock of this program's that nobody holds", Folder, "earlier.QvZip", 0, ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    Out->AddFile("earlier.QvZip.lock", EarlierLock);
    const std::vector<std::string> Before = FilesOf(Out->Path());
    TProgramRun Run = RunExporter("/installdir=\"" + R.Installation + "\" /silent /archive=\"" + Out->Path() + R.Archive + "\"");
    EXPECT_EQ(Run.ExitCode, R.ExitCode) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err.rfind(R.Message, 0), 0u) << Run.Err;
    for (const std::string& Name : UsersFiles) EXPECT_EQ(ReadFileBytes(Out->Path() + Name), Mine) << Name;
    EXPECT_TRUE(DirectoryExists(Out->Path() + "folder.QvZip.lock"));
    std::vector<std::string> After = FilesOf(Out->Path());
    if (R.Archive == "earlier.QvZip") {
      // Taken over and gone when the export ended; the archive is new.
      EXPECT_EQ(std::count(After.begin(), After.end(), "earlier.QvZip.lock"), 0) << "the earlier lock stayed";
      After.push_back("earlier.QvZip.lock");
      std::sort(After.begin(), After.end());
      EXPECT_EQ(std::count(Before.begin(), Before.end(), "earlier.QvZip"), 0);
      After.erase(std::find(After.begin(), After.end(), "earlier.QvZip"));
    } else if (R.ExitCode == 0 && std::count(Before.begin(), Before.end(), R.Archive) == 0) {
      After.erase(std::find(After.begin(), After.end(), R.Archive));
    }
    EXPECT_EQ(After, Before);
  }
  RemoveDirectoryA((Out->Path() + "folder.QvZip.lock").c_str());
}

TEST_F(Unattended, NothingToArchiveFailsTheExportAndKeepsTheArchiveThere) {
  const std::string Archive = Out->Path() + "settings.QvZip";
  {
    SCOPED_TRACE("no settings files in the folder");
    const TTempFolder Empty("qvempty");
    Empty.AddFile("kvd.exe", "MZ");
    Out->AddFile("settings.QvZip", OldArchiveBytes);
    const std::string EmptyFolder = Empty.Path().substr(0, Empty.Path().size() - 1);
    TProgramRun Run = RunExporter("/installdir=\"" + EmptyFolder + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err, "Export failed: No settings files were found in \"" + Empty.Path() +
                           "\". Check that this is the folder in which Quarven is installed.\r\n");
    EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
  }
  {
    SCOPED_TRACE("no settings files in the folder that KVD.INI names");
    const TTempFolder Empty("qvemptydata");
    Install->AddFile("kvd.ini", "[FilePaths]\r\nDataFilePath=" + Empty.Path() + "\r\n");
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    Install->AddFile("kvd.ini", "[FilePaths]\r\n");
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err, "Export failed: No settings files were found in \"" + Empty.Path() + "\", the settings folder "
                       "(DataFilePath in " + Install->Path() + "KVD.INI). Check that Quarven keeps its settings there, "
                       "or correct that value.\r\n");
    EXPECT_TRUE(ReadFileBytes(Archive) == OldArchiveBytes);
  }
  {
    SCOPED_TRACE("every settings file held by another program");
    DeleteFileA((Install->Path() + "kvd.ini").c_str());  // the installation's own INI file is read first
    std::vector<TFileHandle> Holders;
    for (const char* Name : {"plot.xml", "samples\\s.ini"}) {
      Holders.emplace_back(CreateFileA((Install->Path() + Name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(Holders.back().Valid());
    }
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err, "Export failed: None of the 2 settings files could be read: plot.xml (in use by another "
                       "program), samples/s.ini (in use by another program); close the programs that hold them, "
                       "then export again.\r\n");
    EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
  }
  EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{"settings.QvZip"});
}

TEST_F(Unattended, MoreFilesThanAnArchiveCanHoldFailTheExportBeforeAnyWork) {
  const std::string Installation = TestProgramFolder() + "..\\export-cases\\many";
  ASSERT_TRUE(DirectoryExists(Installation)) << "made by export_cases.sh";
  const std::string Archive = Out->Path() + "many.QvZip";
  TProgramRun Run = RunExporter("/installdir=\"" + Installation + "\" /silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
  EXPECT_NE(Run.Err.find("holds 65536 settings files, and an archive can hold at most 65,535. Move the files that "
                         "Quarven no longer needs out of it, then export again."),
            std::string::npos)
      << Run.Err;
  EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{});
}

TEST_F(Unattended, AFileLargerThanAnArchiveCanHoldIsLeftOutBeforeAnyWork) {
  const std::string Installation = TestProgramFolder() + "..\\export-cases\\huge";
  ASSERT_TRUE(DirectoryExists(Installation)) << "made by export_cases.sh";
  const std::string Archive = Out->Path() + "huge.QvZip";
  TProgramRun Run = RunExporter("/installdir=\"" + Installation + "\" /silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 3u) << Run.Out << Run.Err;
  EXPECT_EQ(Run.Err, "Not included: photo.jpg (too large for an archive (larger than 2,147,418,111 bytes))\r\n");
  ExpectEntries(Archive, {{"a.ini", "[a]\n"}});
}

TEST_F(Unattended, ALargeFileThatGrowsWhileItIsReadIsArchivedAsReadOrNamed) {
  // Beyond what is read ahead whole (64 MB): the save reads it as it compresses, and a file
  // that does not compress is read a second time to be stored.
  const std::string Growing = Install->AddFile("photo.jpg", RandomBytes(70 << 20, 13));
  const std::string Archive = Out->Path() + "growing.QvZip";
  // Windows programs cannot write a file the export holds (it denies writing): a program
  // of the system below Wine can, as one on a file server might. It appends while the stop
  // file is missing.
  // The writer lets go of the output it inherits, which the test's runner waits for.
  const std::string Script = Out->AddFile("grow.sh", "exec >/dev/null 2>&1; i=0\n"
                                                     "while [ ! -e \"$2/stop\" ] && [ $i -lt 1000 ]; do\n"
                                                     "  head -c 4096 /dev/zero >> \"$1\"; sleep 0.02; i=$((i+1))\n"
                                                     "done\n");
  TProgramRun Run;
  {
    const std::string OutFolder = UnixPathOf(Out->Path());
    ASSERT_FALSE(OutFolder.empty());
    PROCESS_INFORMATION Writer =
        StartUnixProgram("/bin/sh " + UnixPathOf(Script) + " " + UnixPathOf(Growing) + " " + OutFolder);
    const int64_t Before = SizeOfFile(Growing);
    for (int I = 0; I < 200 && SizeOfFile(Growing) == Before; ++I) Sleep(10);
    EXPECT_GT(SizeOfFile(Growing), Before) << "the writer does not write";
    Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    Out->AddFile("stop");
    EndOf(Writer, 10000);
    Sleep(200);  // the writer sees the stop file before the folder goes
  }
  ASSERT_TRUE(Run.ExitCode == 0u || Run.ExitCode == 3u) << Run.ExitCode << Run.Out << Run.Err;
  std::vector<std::string> Names{"plot.xml", "kvd.ini", "samples/s.ini"};
  if (Run.ExitCode == 3u) {
    EXPECT_EQ(Run.Err, "Not included: photo.jpg (changed while it was read)\r\n");
  } else {
    Names.insert(Names.begin() + 1, "photo.jpg");
  }
  EXPECT_EQ(StoredNames(*ReadBack(Archive)), Names);
}

TEST_F(Unattended, AFileRewrittenAtTheSameSizeWhileItIsReadIsLeftOutAndNamed) {
  // Read whole ahead of the save (under 64 MB), and read as the save compresses (beyond).
  for (const size_t Size : {size_t(40) << 20, size_t(70) << 20}) {
    SCOPED_TRACE(Size);
    const std::string Rewritten = Install->AddFile("photo.jpg", RandomBytes(Size, 19));
    const std::string Archive = Out->Path() + "rewritten.QvZip";
    // As a program outside Windows' file sharing would (one on a file server): blocks of the
    // file written anew in place, its size unchanged, until the stop file appears.
    const std::string Script = Out->AddFile("rewrite.sh", "exec >/dev/null 2>&1; i=0\n"
                                                          "while [ ! -e \"$2/stop\" ] && [ $i -lt 20000 ]; do\n"
                                                          "  head -c 4096 /dev/urandom | dd of=\"$1\" bs=4096 seek=$((i % 64)) conv=notrunc\n"
                                                          "  i=$((i+1))\n"
                                                          "done\n");
    TProgramRun Run;
    {
      PROCESS_INFORMATION Writer = StartUnixProgram("/bin/sh " + UnixPathOf(Script) + " " + UnixPathOf(Rewritten) + " " +
                                                    UnixPathOf(Out->Path()));
      Sleep(300);
      Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
      Out->AddFile("stop");
      EndOf(Writer, 10000);
      Sleep(200);  // the writer sees the stop file before it is removed
      DeleteFileA((Out->Path() + "stop").c_str());
    }
    EXPECT_EQ(SizeOfFile(Rewritten), static_cast<int64_t>(Size));
    EXPECT_EQ(Run.ExitCode, 3u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err, "Not included: photo.jpg (changed while it was read)\r\n");
    EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"plot.xml", "kvd.ini", "samples/s.ini"}));
    DeleteFileA(Archive.c_str());
  }
}


namespace {
// The volume label of the drive whose root is Root ("A:\\").
std::string VolumeLabel(const std::string& Root) {
  char Label[MAX_PATH + 1] = {};
  GetVolumeInformationA(Root.c_str(), Label, sizeof Label, nullptr, nullptr, nullptr, nullptr, 0);
  return Label;
}
}  // namespace

TEST_F(Unattended, AnArchiveOnARemovableDriveIsOnePlainArchiveAndAFullOneSaysSo) {
  // A: is a removable drive with room; R: a removable drive of 1 MB (export_cases.sh).
  ASSERT_EQ(GetDriveTypeA("A:\\"), static_cast<UINT>(DRIVE_REMOVABLE)) << "set up by the Wine session";
  const std::string Archive = "A:\\stick settings.QvZip";
  const std::string Label = VolumeLabel("A:\\");
  for (int Run = 0; Run < 2; ++Run) {
    SCOPED_TRACE(Run);
    TProgramRun Result = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Result.ExitCode, 0u) << Result.Out << Result.Err;
    EXPECT_EQ(ReadFileBytes(Archive).substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"plot.xml", "kvd.ini", "samples/s.ini"}));
  }
  EXPECT_EQ(VolumeLabel("A:\\"), Label);
  DeleteFileA(Archive.c_str());
  if (!DriveMapped('R')) {
    std::printf("skipped the full removable drive: it is not mapped (mounting needs root)\n");
    return;
  }
  ASSERT_EQ(GetDriveTypeA("R:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
  Install->AddFile("photo.jpg", RandomBytes(2 << 20, 13));  // more than the drive holds
  const std::string FullLabel = VolumeLabel("R:\\");
  const std::vector<std::string> Before = FilesOf("R:\\");
  TProgramRun Full = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=R:\\settings.QvZip");
  EXPECT_EQ(Full.ExitCode, 1u) << Full.Out << Full.Err;
  EXPECT_EQ(Full.Err.rfind("Export failed: There is not enough space on drive R: to write the archive", 0), 0u)
      << Full.Err;
  EXPECT_EQ(VolumeLabel("R:\\"), FullLabel);
  EXPECT_EQ(FilesOf("R:\\"), Before);
}

// /log= is judged before anything is written, as the archive's place is: the archive, its
// lock, a file in the installation are refused by name (exit 2) and stay as they were; NUL
// in any spelling is no log at all; other devices and a folder are refused. No window
// shows, even with the output redirected (the console twin's case) or without any.
TEST_F(Unattended, TheLogsPlaceIsJudgedBeforeAnythingIsWritten) {
  const std::string Archive = Out->Path() + "Q.QvZip";
  const std::string Export = "/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\" ";
  const std::string List = "/installdir=\"" + Folder + "\" /list ";
  const std::string Verify = "/verify=\"" + Archive + "\" ";
  const std::string OutFolder = Out->Path().substr(0, Out->Path().size() - 1);
  struct Row {
    std::string Arguments;
    DWORD ExitCode;
    std::string Said;  // on standard error; empty: nothing
    bool Redirected;   // standard output and error to a file, else none at all
  };
  const std::string Refused = "The log file \"";
  const Row Rows[] = {
      {Export + "/log=\"" + Archive + "\"", 2, Refused + Archive + "\" is the archive of this run", true},
      {Verify + "/log=\"" + Archive + "\"", 2, Refused + Archive + "\" is the archive of this run", true},
      {Export + "/log=\"" + Archive + ".lock\"", 2,
       Refused + Archive + ".lock\" is the lock file that an export keeps beside the archive", true},
      {Export + "/log=\"" + Install->Path() + "plot.xml\"", 2,
       Refused + Install->Path() + "plot.xml\" would lie in the installation folder \"" + Install->Path() + "\"", true},
      {Export + "/log=\"" + Install->Path() + "run.html\"", 2,
       Refused + Install->Path() + "run.html\" would lie in the installation folder", true},
      {List + "/log=\"" + Install->Path() + "run.html\"", 2, "would lie in the installation folder", true},
      {Export + "/log=NUL", 0, "", true},
      {Export + "/log=nul", 0, "", true},
      {Export + "/log=\"" + Out->Path() + "NUL.html\"", 0, "", true},
      {Export + "/log=C:\\x\\nul", 0, "", true},
      {List + "/log=Nul", 0, "", false},
      // Without a log the check runs as always: the empty archive holds no settings file.
      {Verify + "/silent /log=nul", 1, "it holds no settings file", true},
      {Export + "/log=AUX", 2, Refused + "AUX\" names a device of the system (AUX), not a file", true},
      {Verify + "/log=\"" + Out->Path() + "con.txt\"", 2, "names a device of the system (con.txt)", true},
      {List + "/log=COM1", 2, "names a device of the system (COM1)", true},
      {Export + "/log=\"" + OutFolder + "\"", 2, Refused + OutFolder + "\" is a folder", true},
  };
  TTempFolder Said("qvlogsaid");
  const std::string SaidFile = Said.Path() + "said.txt";
  const std::vector<std::string> InstallBefore = FilesOf(Install->Path());
  const std::string PlotBefore = ReadFileBytes(Install->Path() + "plot.xml");
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Arguments);
    Out->AddFile("Q.QvZip", OldArchiveBytes);
    const std::vector<std::string> OutBefore = FilesOf(Out->Path());
    const TConsolelessRun Run = RunExporterWithoutConsole(R.Arguments, R.Redirected ? SaidFile : std::string());
    EXPECT_EQ(Run.ExitCode, R.ExitCode);
    EXPECT_TRUE(Run.Boxes.empty()) << Run.Boxes[0];
    const std::string Err = R.Redirected ? ReadFileBytes(SaidFile) : std::string();
    if (R.Said.empty()) {
      EXPECT_EQ(Err.find("log"), std::string::npos) << Err;
    } else {
      EXPECT_NE(Err.find(R.Said), std::string::npos) << Err;
    }
    // A refused run writes nothing; an export without a log replaces the archive alone.
    EXPECT_EQ(FilesOf(Out->Path()), OutBefore);
    const bool Exported = R.ExitCode == 0 && R.Arguments.rfind(Export, 0) == 0;
    EXPECT_EQ(ReadFileBytes(Archive) == OldArchiveBytes, !Exported);
    EXPECT_EQ(FilesOf(Install->Path()), InstallBefore);
    EXPECT_EQ(ReadFileBytes(Install->Path() + "plot.xml"), PlotBefore);
  }
  // A sound place still takes the log.
  const std::string RunLog = Said.Path() + "run.html";
  const TConsolelessRun Sound = RunExporterWithoutConsole(Export + "/log=\"" + RunLog + "\"", SaidFile);
  EXPECT_EQ(Sound.ExitCode, 0u) << ReadFileBytes(SaidFile);
  EXPECT_TRUE(Sound.Boxes.empty());
  EXPECT_NE(ReadFileBytes(RunLog).find("Exit code 0"), std::string::npos);
}
