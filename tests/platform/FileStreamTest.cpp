// The file stream's open modes and errors, on real files.
#include <gtest/gtest.h>
#include <windows.h>

#include "Exceptions.h"
#include "FileStream.h"
#include "TempFolder.h"

namespace {
std::string ReadAll(const std::string& Path) {
  TFileStream S(Path, fmOpenRead | fmShareDenyNone);
  std::string Text(static_cast<size_t>(S.Size()), '\0');
  S.ReadBuffer(Text.data(), static_cast<int32_t>(Text.size()));
  return Text;
}
}  // namespace

TEST(FileStream, CreatesWritesSeeksResizesAndReadsBack) {
  TTempFolder Folder("qvfs");
  const std::string Path = Folder.Path() + "data.bin";
  {
    TFileStream S(Path, fmCreate);
    S.WriteBuffer("hello world", 11);
    S.Seek(-5, soEnd);
    S.WriteBuffer("WORLD", 5);
    EXPECT_EQ(S.Size(), 11);
    S.SetSize(5);
    EXPECT_EQ(S.Position(), 5);
  }
  EXPECT_EQ(ReadAll(Path), "hello");
  {
    TFileStream S(Path, fmOpenReadWrite | fmShareExclusive);
    S.Seek(0, soEnd);
    S.WriteBuffer("!", 1);
  }
  EXPECT_EQ(ReadAll(Path), "hello!");
  {
    TFileStream S(Path, fmCreate);  // truncates an existing file
  }
  EXPECT_EQ(ReadAll(Path), "");
}

TEST(FileStream, ShareModesDecideWhoElseMayOpenTheFile) {
  TTempFolder Folder("qvfs");
  const std::string Path = Folder.AddFile("shared.txt", "abc");
  {
    TFileStream Reader(Path, fmOpenRead | fmShareDenyWrite);
    EXPECT_NO_THROW(TFileStream(Path, fmOpenRead | fmShareDenyNone));
    EXPECT_THROW(TFileStream(Path, fmOpenWrite | fmShareDenyNone), EFOpenError);
  }
  {
    TFileStream Exclusive(Path, fmOpenRead | fmShareExclusive);
    EXPECT_THROW(TFileStream(Path, fmOpenRead | fmShareDenyNone), EFOpenError);
  }
  EXPECT_NO_THROW(TFileStream(Path, fmOpenWrite | fmShareDenyNone));
}

TEST(FileStream, FailuresNameTheFileAndTheReason) {
  TTempFolder Folder("qvfs");
  const std::string Missing = Folder.Path() + "missing.txt";
  try {
    TFileStream S(Missing, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message().rfind("Cannot open file \"" + Missing + "\". ", 0), 0u) << E.Message();
    EXPECT_GT(E.Message().size(), Missing.size() + 22);  // the system's reason follows
  }
  EXPECT_THROW(TFileStream(Folder.Path() + "no\\such\\folder\\x.txt", fmCreate), EFCreateError);
  const std::string Held = Folder.AddFile("held.txt", "x");
  {
    TFileStream Holder(Held, fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW(TFileStream(Held, fmCreate), EFCreateError);
  }
  EXPECT_EQ(ReadAll(Held), "x");  // nothing lost
}
