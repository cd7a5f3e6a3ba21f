// Resolution of the shared data folder and the per-user settings file, each test in its
// own scratch program folder and stand-in special folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "DebugOutput.h"
#include "Exceptions.h"
#include "FakeShellFolders.h"
#include "Files.h"
#include "Handles.h"
#include "Ldsysutl.h"
#include "SharedFilePath.h"
#include "SystemVersion.h"
#include "Utility.h"

namespace {
const std::string SettingsName = "QUARVEN User Settings.INI";

// An empty Value still writes the key, with nothing after the equals sign; the tests use that to
// tell an empty value from a missing one.
std::string DataFilePathIni(const std::string& Value) { return "[FilePaths]\r\nDataFilePath=" + Value + "\r\n"; }

// Replaces a file that is already there, but the folder must exist. The assertion ends only this
// helper on failure, not the test that called it.
void PutFile(const std::string& Path, const std::string& Contents) {
  TFileHandle File(CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(File.Valid()) << Path;
  DWORD Written = 0;
  WriteFile(File.Get(), Contents.data(), static_cast<DWORD>(Contents.size()), &Written, nullptr);
}

// A Windows of the given version record, for the default data folder's choice.
TWindowsVersionSource PlayedWindows(uint32_t Major, uint32_t Minor) {
  // The callbacks capture Major and Minor by value, because they are called after this function
  // has returned. The registry readers hand back the caller's default, as if no value were stored,
  // so the real registry has no say.
  TWindowsVersionSource Source;
  Source.GetVersion = [=](uint32_t, TOSVersionRecord& Record) {
    Record = {Major, Minor, 2, "", 1};
    return true;
  };
  Source.RuntimeMinorVersion = [=] { return Minor; };
  Source.Registry.ReadString = [](const std::string&, const std::string& Default) { return Default; };
  Source.Registry.ReadInteger = [](const std::string&, int32_t Default) { return Default; };
  return Source;
}

class SharedFilePath : public ::testing::Test {
protected:
  void SetUp() override {
    Program = Shell.Scratch().AddFolder("Program");
    SetProgramFolder(Program);
    // A variable inherited from the environment would redirect the look-ups. It is read once per
    // run, so SharedFilePathFinalize must also forget a value that an earlier test has read.
    SetEnvironmentVariableA("PATH_TO_SOURCE", nullptr);
    SharedFilePathFinalize();
    SystemVersionFinalize();
    // Version 6.1 is Windows 7, which puts the default data folder on the all-users side; a test
    // for older systems replaces this source.
    SetWindowsVersionSource(PlayedWindows(6, 1));
    // The sink captures this fixture, so TearDown has to put the previous one back before the
    // object is gone.
    PreviousSink = SetDebugOutputSink([this](const std::string& Text) { Debug.push_back(Text); });
  }
  void TearDown() override {
    SetDebugOutputSink(PreviousSink);
    SetWindowsVersionSource({});
    SystemVersionFinalize();
    SharedFilePathFinalize();
    SetEnvironmentVariableA("PATH_TO_SOURCE", nullptr);
    // The program folder set in SetUp lies in the scratch place, so it must not outlast the test.
    UtilityFinalize();
  }

  std::string AppData() const { return Shell.Folder(CsidlAppDataCreate); }
  std::string RoamingQuarven() const { return AppData() + "QUARVEN\\"; }
  std::string LocalQuarven() const { return Shell.Folder(CsidlLocalAppDataCreate) + "QUARVEN\\"; }
  std::string CommonQuarven() const { return Shell.Folder(CsidlCommonDocuments) + "QUARVEN\\"; }
  void PutUserSettings(const std::string& Folder, const std::string& Value) {
    // The result is ignored because the folder may exist already, as AppData() does. Only the last
    // level is created.
    CreateDirectoryA(Folder.c_str(), nullptr);
    PutFile(Folder + SettingsName, DataFilePathIni(Value));
  }

  TFakeShellFolders Shell;
  std::string Program;
  std::vector<std::string> Debug;
  TDebugOutputSink PreviousSink;
};

TEST_F(SharedFilePath, KvdIniValueIsReturnedAsWrittenAndNothingElseIsAsked) {
  // The spaces around the equals sign and the comment line are deliberate: the value must come
  // back without them. The user file and the marker written next offer rival answers that must
  // lose.
  PutFile(Program + "KVD.INI", "; installation\r\n[FilePaths]\r\nDataFilePath = D:\\Data\r\n");
  PutUserSettings(RoamingQuarven(), "U:\\User");
  PutFile(Program + "qvupdater.ovr", "");
  EXPECT_EQ(GetSharedDataPath("?", true), "D:\\Data");
  EXPECT_EQ(Shell.TotalCalls(), 0);  // no per-user file, no default folder looked for
  EXPECT_FALSE(DirectoryExists(CommonQuarven()));
}

TEST_F(SharedFilePath, KvdIniIsReadOncePerResetAndTheUserFileOncePerRun) {
  // With no KVD.INI the user file supplies the answer. The steps below then show two memories: the
  // resolved path, which the reset drops, and the user value, which it keeps.
  PutUserSettings(RoamingQuarven(), "U:\\User");
  EXPECT_EQ(GetSharedDataPath("?", true), "U:\\User");

  DeleteFileA((RoamingQuarven() + SettingsName).c_str());
  PutFile(Program + "KVD.INI", DataFilePathIni("K:\\Kvd"));
  EXPECT_EQ(GetSharedDataPath("?", true), "U:\\User");  // cached: KVD.INI not read again
  ResetSharedDataPathCache();
  EXPECT_EQ(GetSharedDataPath("?", true), "K:\\Kvd");  // read again after the reset

  DeleteFileA((Program + "KVD.INI").c_str());
  ResetSharedDataPathCache();
  EXPECT_EQ(GetSharedDataPath("?", true), "U:\\User");  // the user value outlives the reset and its file
}

TEST_F(SharedFilePath, MarkerGivesTheAllUsersQuarvenFolderFromVistaOn) {
  PutFile(Program + "qvupdater.ovr", "");
  // The all-users documents folder itself does not exist yet: created with its parents.
  const std::string Documents = Shell.Scratch().Path() + "Users\\Public\\Documents";
  // Users, Public and Documents are all missing at this point, so a call that creates just one
  // level would fail here.
  Shell.SetFolder(CsidlCommonDocuments, Documents);
  EXPECT_EQ(GetSharedDataPath("?", true), Documents + "\\QUARVEN\\");
  EXPECT_TRUE(DirectoryExists(Documents + "\\QUARVEN"));
  EXPECT_TRUE(DirectoryExists(RoamingQuarven()));  // the per-user file was looked for first
}

TEST_F(SharedFilePath, MarkerGivesTheProgramFolderUpToXP) {
  PutFile(Program + "qvupdater.ovr", "");
  // Forgets any version already worked out from the 6.1 source before 5.1, which is Windows XP, is
  // put in its place.
  SystemVersionFinalize();
  SetWindowsVersionSource(PlayedWindows(5, 1));
  EXPECT_EQ(GetSharedDataPath("?", true), Program);
  EXPECT_FALSE(DirectoryExists(CommonQuarven()));
}

TEST_F(SharedFilePath, NoValueAnywhereAndNoMarkerGivesTheProgramFolder) {
  // Two ways of having no value: here the section lacks the key, and in the user file the key is
  // empty. With no marker either, the all-users folder must not be created.
  PutFile(Program + "KVD.INI", "[FilePaths]\r\nOther=1\r\n");
  PutUserSettings(RoamingQuarven(), "");
  EXPECT_EQ(GetSharedDataPath("?", true), Program);
  EXPECT_FALSE(DirectoryExists(CommonQuarven()));
}

TEST_F(SharedFilePath, DefaultDataFolderThatCannotBeCreatedIsFatal) {
  DWORD Drives = GetLogicalDrives();
  char Missing = 'Z';
  while (Missing > 'D' && (Drives & (1u << (Missing - 'A')))) --Missing;
  // The loop above stops at D even when D is in use, so this ends the test when no letter from D
  // to Z is free.
  ASSERT_FALSE(Drives & (1u << (Missing - 'A')));
  const std::string Documents = std::string(1, Missing) + ":\\Users\\Public\\Documents";
  Shell.SetFolder(CsidlCommonDocuments, Documents);
  try {
    GetDefaultDataFolder();
    FAIL() << "no exception";
  } catch (const EFatalException& E) {
    // The folder is named without its trailing backslash, unlike the paths the look-ups return.
    EXPECT_EQ(E.Message(), "The program could not create the directory called \"" + Documents +
                               "\\QUARVEN\". This is a fatal error. Please contact QUARVEN Software technical "
                               "support for resolution suggestions.");
  }
}

TEST_F(SharedFilePath, SourceOverrideRedirectsLookUpsUnlessForcedToReread) {
  const std::string Source = Shell.Scratch().AddFolder("Source");
  // Only this subfolder exists below Source; "common\missing\" is left out on purpose for the
  // fallback below.
  Shell.Scratch().AddFolder("Source\\common\\logging");
  // The variable holds no trailing backslash, so the look-up has to add the separator when it
  // joins a subfolder.
  SetEnvironmentVariableA("PATH_TO_SOURCE", Source.substr(0, Source.size() - 1).c_str());
  PutFile(Program + "KVD.INI", DataFilePathIni("D:\\Data"));

  // "?" and an empty name ask for no subfolder, so the program folder is the answer and the value
  // in KVD.INI is passed over. A subfolder missing below Source ends the same way; only the forced
  // reread gives D:\Data.
  EXPECT_EQ(GetSharedDataPath("?", false), Program);
  EXPECT_EQ(GetSharedDataPath("", false), Program);
  EXPECT_EQ(GetSharedDataPath("common\\logging\\", false), Source + "common\\logging\\");
  EXPECT_EQ(GetSharedDataPath("common\\missing\\", false), Program);
  EXPECT_EQ(GetSharedDataPath("common\\logging\\", true), "D:\\Data");

  // Read once per run: a later change of the variable goes unseen.
  SetEnvironmentVariableA("PATH_TO_SOURCE", nullptr);
  EXPECT_EQ(GetSourcePathOverride(), Source.substr(0, Source.size() - 1));
  EXPECT_EQ(GetSharedDataPath("?", false), Program);
}

TEST_F(SharedFilePath, LeadingBackslashIsACallerError) {
  try {
    GetSharedDataPath("\\logging\\", false);
    FAIL() << "no exception";
  } catch (const EAssertionFailed& E) {
    // The whole text is compared, with the unit and the number at its end, so a change to either
    // shows up here.
    EXPECT_EQ(E.Message(), "do not include a leading backslash (common32\\SharedFilePath, line 135)");
  }
}

TEST_F(SharedFilePath, SettingsFileInTheAppDataFolderMovesIntoItsQuarvenFolder) {
  // The file lies directly in the application data folder, and its QUARVEN subfolder does not
  // exist yet. The look-up has to create that folder, move the file and then read it from there.
  PutUserSettings(AppData(), "M:\\Moved");
  EXPECT_EQ(GetSharedDataPath("?", true), "M:\\Moved");
  EXPECT_TRUE(FileExists(RoamingQuarven() + SettingsName));
  EXPECT_FALSE(FileExists(AppData() + SettingsName));
}

TEST_F(SharedFilePath, SettingsFileInTheQuarvenFolderWinsAndTheOtherStays) {
  // Both places hold a file with different values, so the result tells which one was read, and the
  // older file must be neither moved nor deleted.
  PutUserSettings(AppData(), "A:\\Left");
  PutUserSettings(RoamingQuarven(), "Q:\\Kept");
  EXPECT_EQ(GetSharedDataPath("?", true), "Q:\\Kept");
  EXPECT_TRUE(FileExists(AppData() + SettingsName));
}

TEST_F(SharedFilePath, SettingsFileInTheWindowsFolderIsUsedWhileItCanBeWritten) {
  const std::string InWindows = Shell.Folder(CsidlWindows) + SettingsName;
  PutFile(InWindows, DataFilePathIni("W:\\Windows"));
  PutUserSettings(RoamingQuarven(), "Q:\\Roaming");
  {
    // The inner scope ends this reader before the same file is opened below with restricted
    // sharing.
    std::unique_ptr<TCustomIniFile> Ini = OpenUserSettingsIni(SettingsName);
    EXPECT_EQ(Ini->FileName(), InWindows);
    EXPECT_EQ(Ini->ReadString("FilePaths", "DataFilePath", ""), "W:\\Windows");
  }
  // Held open by someone who does not share writing: the per-user file instead.
  TFileHandle Holder(CreateFileA(InWindows.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Holder.Valid());
  std::unique_ptr<TCustomIniFile> Ini = OpenUserSettingsIni(SettingsName);
  EXPECT_EQ(Ini->FileName(), RoamingQuarven() + SettingsName);
  EXPECT_EQ(Ini->ReadString("FilePaths", "DataFilePath", ""), "Q:\\Roaming");
}

TEST_F(SharedFilePath, PerUserFoldersFallBackToLocalAndToTheParent) {
  // Taken before Fail erases the entry, because Folder throws for an identifier that has none.
  const std::string Roaming = AppData();
  Shell.Fail(CsidlAppDataCreate);
  EXPECT_EQ(GetUserRoamingFolder(), LocalQuarven());
  EXPECT_EQ(Debug, std::vector<std::string>{
                       "Failed to retrieve the per-user roaming local file path. Falling back to user-local."});

  // A file in the way of the QUARVEN folder: the application data folder itself.
  Shell.SetFolder(CsidlAppDataCreate, Roaming.substr(0, Roaming.size() - 1));
  PutFile(Roaming + "QUARVEN", "");
  EXPECT_EQ(GetUserRoamingFolder(), Roaming);
  EXPECT_EQ(GetUserLocalFolder(), LocalQuarven());
  // Still one line, from the first part: falling back to the parent folder writes no debug text.
  EXPECT_EQ(Debug.size(), 1u);
}

TEST_F(SharedFilePath, LocalFolderFallsBackToTheTemporaryFolder) {
  Shell.Fail(CsidlLocalAppDataCreate);
  const std::string TempQuarven = GetTempFolder() + "QUARVEN";
  // This is the system's real temporary folder, not the scratch place, so a QUARVEN folder that
  // was there before must survive the test.
  const bool Existed = DirectoryExists(TempQuarven);
  EXPECT_EQ(GetUserLocalFolder(), TempQuarven + "\\");
  EXPECT_TRUE(DirectoryExists(TempQuarven));
  if (!Existed) RemoveDirectoryA(TempQuarven.c_str());
  // The "using" line is a formatted message: lost while no logger is set up.
  EXPECT_EQ(Debug, std::vector<std::string>{"Failed to retrieve the per-user local file path. Attempting to use temp."});
}

TEST_F(SharedFilePath, WithoutAnAppDataFolderNoFileIsTakenFromTheCurrentFolder) {
  Shell.Fail(CsidlAppDataCreate);
  const std::string Current = Shell.Scratch().AddFolder("Current");
  // An empty application data path joined with the settings name would be a bare file name, which
  // Windows resolves against the current folder. This file would then be found and its value
  // returned.
  PutFile(Current + SettingsName, DataFilePathIni("C:\\Stranger"));
  char Previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, Previous);
  ASSERT_TRUE(SetCurrentDirectoryA(Current.c_str()));
  const std::string Result = GetSharedDataPath("?", true);
  // The current folder belongs to the whole process, so it is put back before the expectations are
  // checked.
  SetCurrentDirectoryA(Previous);
  EXPECT_EQ(Result, Program);
  EXPECT_TRUE(FileExists(Current + SettingsName));
  // The file must not have been moved into the fallback folder either.
  EXPECT_FALSE(FileExists(LocalQuarven() + SettingsName));
}
}  // namespace

TEST_F(SharedFilePath, AnEmptyValueNamesNoFolderAndTheNextCandidateApplies) {
  char Windows[MAX_PATH];
  // The legacy file sits in the real Windows folder, outside the scratch place, so the test has to
  // delete it itself. The call fills the buffer before the string copies from it, because both are
  // arguments of the same constructor.
  const std::string Legacy = std::string(Windows, GetWindowsDirectoryA(Windows, MAX_PATH)) + "\\KVDUSER.INI";
  PutFile(Legacy, DataFilePathIni(""));
  PutFile(Program + "KVD.INI", DataFilePathIni(""));
  PutUserSettings(RoamingQuarven(), "");
  // Every value written without a folder: the legacy file's default, the program folder.
  EXPECT_EQ(GetSharedDataPath("?", true), Program);
  DeleteFileA(Legacy.c_str());
  ResetSharedDataPathCache();
  EXPECT_EQ(GetSharedDataPath("?", true), Program);  // and so without the legacy file
}

TEST_F(SharedFilePath, EachFileGivesTheSameFolderForTheSameValueWhereverTheCallerStands) {
  char Windows[MAX_PATH];
  const std::string Legacy = std::string(Windows, GetWindowsDirectoryA(Windows, MAX_PATH)) + "\\KVDUSER.INI";
  const std::string Elsewhere = Shell.Scratch().AddFolder("Elsewhere");
  struct Row {
    std::string Value, Expected;
  };
  // "Q" must land in the program folder with or without quotes. "..\Data" drops the 8 characters
  // of "Program\" and so names a folder beside it. "Z:" becomes the root of that drive, not its
  // current folder.
  const Row Rows[] = {
      {"Q", Program + "Q"},
      {"\"Q\"", Program + "Q"},
      {"..\\Data", Program.substr(0, Program.size() - 8) + "Data"},  // Program ends with "Program\"
      {"\"D:\\Data\"", "D:\\Data"},
      {"'D:\\Data'", "D:\\Data"},
      {"Z:", "Z:\\"},
  };
  const char* const Files[] = {"KVD.INI", "per-user file", "KVDUSER.INI"};
  // A value wrongly taken against the current folder would give Elsewhere\Q, which matches no
  // expected result.
  TCurrentFolder Caller(Elsewhere);  // a script started in another folder
  for (const char* File : Files) {
    for (const Row& R : Rows) {
      SCOPED_TRACE(std::string(File) + ": " + R.Value);
      // Each round drops the cached answers and deletes all three files, so that the one file
      // written next is the only source of the value.
      SharedFilePathFinalize();
      DeleteFileA((Program + "KVD.INI").c_str());
      DeleteFileA((RoamingQuarven() + SettingsName).c_str());
      DeleteFileA(Legacy.c_str());
      // Compares pointers, not text: File is copied from this same array, so the addresses match
      // for exactly one entry.
      if (File == Files[0]) PutFile(Program + "KVD.INI", DataFilePathIni(R.Value));
      if (File == Files[1]) PutUserSettings(RoamingQuarven(), R.Value);
      if (File == Files[2]) PutFile(Legacy, DataFilePathIni(R.Value));
      EXPECT_EQ(GetSharedDataPath("?", true), R.Expected);
      // Picks the values with neither a backslash nor a colon, which here are Q and its quoted
      // form; for these the rule text must name the installation folder.
      if (R.Value.find('\\') == std::string::npos && R.Value.find(':') == std::string::npos) {
        EXPECT_NE(SharedDataPathRule().find("taken against the installation folder " + Program), std::string::npos)
            << SharedDataPathRule();
      }
    }
  }
  // The last rounds write the legacy file, and the deletion at the start of a round no longer
  // follows them.
  DeleteFileA(Legacy.c_str());
}
