// The settings a legacy Quarven really uses, exported unattended: its VirtualStore copies.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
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

namespace {
// An installation under the program files folder with a kvd.exe stand-in (built by
// make_kvd_images.sh), and its VirtualStore counterpart in the user's local application
// data; both removed at the end.
class TProtectedInstallation {
public:
  TProtectedInstallation(const std::string& Image, const std::string& Parent) {
    // Parent must end with a backslash, and Folder and Store keep one too, since file names are
    // appended to them directly. The process id keeps the folders of test processes that run at
    // the same time apart.
    Folder = Parent + "QuarvenVS" + std::to_string(GetCurrentProcessId()) + "\\";
    Store = VirtualStoreFolder(Folder);
    for (const std::string& F : {Folder, Folder + "samples\\", Store, Store + "samples\\"}) MakeFolders(F);
    // FALSE lets the copy replace a kvd.exe that is already there. The result is not looked at
    // here, so a test that depends on the image has to check for the file itself.
    CopyFileA((TestProgramFolder() + "..\\tests\\app\\kvd-images\\" + Image).c_str(), (Folder + "kvd.exe").c_str(), FALSE);
  }
  ~TProtectedInstallation() {
    for (const std::string& Root : {Folder, Store}) RemoveTree(Root);
  }
  TProtectedInstallation(const TProtectedInstallation&) = delete;
  TProtectedInstallation& operator=(const TProtectedInstallation&) = delete;
  // Where is Folder or Store. Name may lead into samples\, the one subfolder the constructor makes
  // in both. CREATE_ALWAYS replaces a file of the same name.
  void Add(const std::string& Where, const std::string& Name, const std::string& Bytes) const {
    TFileHandle File(CreateFileA((Where + Name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD Written = 0;
    WriteFile(File.Get(), Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr);
  }
  std::string Folder, Store;

private:
  // Creates each level in turn, because CreateDirectoryA makes only the last folder of a path. The
  // search starts at index 3, behind the root "C:\"; "C:\A\B\" gives "C:\A", then "C:\A\B". Text
  // after the last backslash is not created, so Path must end with one. Levels that exist already
  // merely fail, which is ignored.
  static void MakeFolders(const std::string& Path) {
    for (size_t At = Path.find('\\', 3); At != std::string::npos; At = Path.find('\\', At + 1)) {
      CreateDirectoryA(Path.substr(0, At).c_str(), nullptr);
    }
  }
  // Empties the folder before removing it, as RemoveDirectoryA takes only an empty one. Parent
  // folders that MakeFolders created stay.
  static void RemoveTree(const std::string& Folder) {
    for (const std::string& Name : FilesStartingWith(Folder, "")) {
      // Following ".." would climb out of the tree and delete its surroundings.
      if (Name == "." || Name == "..") continue;
      if (DirectoryExists(Folder + Name)) {
        RemoveTree(Folder + Name + "\\");
      } else {
        DeleteFileA((Folder + Name).c_str());
      }
    }
    RemoveDirectoryA(Folder.c_str());
  }
};
}  // namespace

// User account control as a policy value says (Wine's prefix has it off: Wine virtualizes
// nothing); the value is restored at the end.
class TUserAccountControl {
public:
  // Reads the old value before Set overwrites it. Writing below HKEY_LOCAL_MACHINE normally needs
  // administrator rights.
  explicit TUserAccountControl(DWORD On) {
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0, nullptr, 0,
                    KEY_READ | KEY_WRITE, nullptr, &FKey, nullptr);
    DWORD Size = sizeof FOld;
    FHad = RegQueryValueExA(FKey, "EnableLUA", nullptr, nullptr, reinterpret_cast<BYTE*>(&FOld), &Size) == ERROR_SUCCESS;
    Set(On);
  }
  ~TUserAccountControl() {
    // A value that was absent is deleted again rather than written as 0, which would mean switched
    // off.
    if (FHad) {
      Set(FOld);
    } else {
      RegDeleteValueA(FKey, "EnableLUA");
    }
    RegCloseKey(FKey);
  }
  TUserAccountControl(const TUserAccountControl&) = delete;
  TUserAccountControl& operator=(const TUserAccountControl&) = delete;
  void Set(DWORD On) { RegSetValueExA(FKey, "EnableLUA", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&On), sizeof On); }

private:
  HKEY FKey = nullptr;
  DWORD FOld = 0;
  bool FHad = false;
};

TEST_F(Unattended, AVirtualizedQuarvenIsExportedWithTheSettingsItSeesInItsVirtualStore) {
  TUserAccountControl Control(1);
  const std::string ProgramFiles = GetSpecialFolder(0x0026);  // the program files folder
  ASSERT_FALSE(ProgramFiles.empty());
  struct Row {
    const char* Case;
    std::string Image;   // the kvd.exe stand-in
    std::string Parent;  // where the installation lies
    DWORD UserAccountControl;
    bool Virtualized;  // the archive holds the VirtualStore's a.ini and v.ini
    bool Noted;        // standard error says the VirtualStore's files were not exported
  };
  // The first row is the virtualized case; each of the others changes one of its conditions, the
  // image, the policy value or the parent folder. In the last row the store's files exist as well,
  // yet they are neither exported nor noted.
  const Row Rows[] = {
      {"a 32-bit program without a level", "kvd32.exe", ProgramFiles, 1, true, false},
      {"a program that declares its level", "kvd32-level.exe", ProgramFiles, 1, false, true},
      {"a 64-bit program", "kvd64.exe", ProgramFiles, 1, false, true},
      {"user account control switched off", "kvd32.exe", ProgramFiles, 0, false, true},
      {"not under a redirected folder", "kvd32.exe", Out->Path(), 1, false, false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    // Changes only the policy value; what Control restores at the end is still the value from
    // before the test.
    Control.Set(R.UserAccountControl);
    // Destroyed at the end of each pass, so the next row can use the same folder names without
    // finding old files.
    const TProtectedInstallation Quarven(R.Image, R.Parent);
    ASSERT_TRUE(FileExists(Quarven.Folder + "kvd.exe")) << "made by make_kvd_images.sh";
    Quarven.Add(Quarven.Folder, "a.ini", "[original]");
    Quarven.Add(Quarven.Folder, "samples\\s.xml", "<s/>");
    // Same name as in the installation but other bytes, 21 against 10, so sizes and contents show
    // which copy was taken.
    Quarven.Add(Quarven.Store, "a.ini", "[as Quarven saved it]");
    Quarven.Add(Quarven.Store, "v.ini", "[only in the VirtualStore]");
    const std::string Installation = Quarven.Folder.substr(0, Quarven.Folder.size() - 1);
    const std::string Archive = Out->Path() + "vs.QvZip";
    TProgramRun List = RunExporter("/installdir=\"" + Installation + "\" /list");
    TProgramRun Run = RunExporter("/installdir=\"" + Installation + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 0u) << Run.Out << Run.Err;
    if (R.Virtualized) {
      ExpectEntries(Archive, {{"a.ini", "[as Quarven saved it]"}, {"samples/s.xml", "<s/>"}, {"v.ini", "[only in the VirtualStore]"}});
      EXPECT_NE(List.Out.find("a.ini\t21\tVirtualStore\r\n"), std::string::npos) << List.Out;
      EXPECT_NE(List.Out.find("v.ini\t26\tVirtualStore\r\n"), std::string::npos) << List.Out;
      // The line end right after the size shows that a file found only in the installation carries
      // no VirtualStore mark.
      EXPECT_NE(List.Out.find("samples/s.xml\t4\r\n"), std::string::npos) << List.Out;
    } else {
      ExpectEntries(Archive, {{"a.ini", "[original]"}, {"samples/s.xml", "<s/>"}});
      EXPECT_EQ(List.Out.find("VirtualStore"), std::string::npos) << List.Out;
    }
    // The 2 are a.ini and v.ini: a store file counts whether or not the installation has one of
    // that name. The note leaves the exit code at 0.
    EXPECT_EQ(Run.Err, R.Noted ? "Note: 2 settings files in the VirtualStore folder " + Quarven.Store +
                                     " were not exported: Quarven no longer reads them.\r\n"
                               : std::string())
        << Run.Err;
    // Otherwise the next row could be checked against this row's archive.
    DeleteFileA(Archive.c_str());
  }
}

TEST_F(Unattended, AKvdIniThatOnlyTheVirtualStoreHoldsNamesTheDataFolder) {
  const TUserAccountControl Control(1);
  const TProtectedInstallation Quarven("kvd32.exe", GetSpecialFolder(0x0026));
  TTempFolder Data("qvvsdata");
  Data.AddFile("d.ini", "[data]");
  Quarven.Add(Quarven.Folder, "a.ini", "[installation]");
  // The installation itself has no kvd.ini, so the data folder can be learned only from this copy,
  // whose name is in capitals.
  Quarven.Add(Quarven.Store, "KVD.INI", "[FilePaths]\r\nDataFilePath=" + Data.Path() + "\r\n");
  const std::string Archive = Out->Path() + "vsdata.QvZip";
  TProgramRun Run = RunExporter("/installdir=\"" + Quarven.Folder.substr(0, Quarven.Folder.size() - 1) +
                                "\" /silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Out << Run.Err;
  EXPECT_NE(Run.Out.find("settings files from " + Data.Path() + ")"), std::string::npos) << Run.Out;
  // a.ini of the installation is absent: the configured data folder takes the place of the
  // installation's files and is not added to them.
  ExpectEntries(Archive, {{"d.ini", "[data]"}});
}
