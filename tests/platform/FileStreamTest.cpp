// The file stream's open modes and errors, on real files.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "Exceptions.h"
#include "FileStream.h"
#include "TempFolder.h"

namespace {
// Sharing is denied to nobody here, but the open still fails while another stream holds the file
// exclusively, so callers close theirs first.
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
    // Five back from the end of 11 bytes is offset 6, where "world" begins, so the write replaces
    // it and the size stays 11.
    S.Seek(-5, soEnd);
    S.WriteBuffer("WORLD", 5);
    EXPECT_EQ(S.Size(), 11);
    // The position was 11 after the last write; cutting the file to 5 bytes brings it back to the
    // new end.
    S.SetSize(5);
    EXPECT_EQ(S.Position(), 5);
  }
  EXPECT_EQ(ReadAll(Path), "hello");
  {
    // The inner block closes this exclusive stream before ReadAll opens the same file.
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
    // Two opens must accept each other: the second reader asks for no more than this one shares,
    // while the writer asks for the access it denies.
    TFileStream Reader(Path, fmOpenRead | fmShareDenyWrite);
    EXPECT_NO_THROW(TFileStream(Path, fmOpenRead | fmShareDenyNone));
    EXPECT_THROW(TFileStream(Path, fmOpenWrite | fmShareDenyNone), EFOpenError);
  }
  {
    TFileStream Exclusive(Path, fmOpenRead | fmShareExclusive);
    EXPECT_THROW(TFileStream(Path, fmOpenRead | fmShareDenyNone), EFOpenError);
  }
  // With the earlier streams closed the same write open succeeds, so its failure above came from
  // sharing and not from the file.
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
    // The fixed text around the name is 21 characters, 18 before it and 3 after, so a longer
    // message has at least two characters of reason.
    EXPECT_GT(E.Message().size(), Missing.size() + 22);  // the system's reason follows
  }
  EXPECT_THROW(TFileStream(Folder.Path() + "no\\such\\folder\\x.txt", fmCreate), EFCreateError);
  const std::string Held = Folder.AddFile("held.txt", "x");
  {
    TFileStream Holder(Held, fmOpenRead | fmShareDenyWrite);
    // Creating would truncate the file, so the refusal has to come before its content is touched;
    // the read below confirms that "x" is still there.
    EXPECT_THROW(TFileStream(Held, fmCreate), EFCreateError);
  }
  EXPECT_EQ(ReadAll(Held), "x");  // nothing lost
}

// Readers at positions of their own share one handle, from two threads at once, without
// moving each other's place; the end gives 0 bytes, a write is refused.
TEST(FileStream, ReadersAtTheirOwnPositionsShareOneHandle) {
  TTempFolder Folder("qvfsat");
  const std::string Path = Folder.Path() + "data.bin";
  std::string Data(300000, '\0');
  // The second term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256 is
  // 1. A read from a wrong offset therefore shows up as different data.
  for (size_t I = 0; I < Data.size(); ++I) Data[I] = static_cast<char>(I * 7 + I / 251);
  {
    TFileStream S(Path, fmCreate);
    S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
  }
  TFileStream File(Path, fmOpenRead | fmShareDenyWrite);
  std::string Read[2];
  // Each call has its own reader and appends only to its own string, so the threads need no lock.
  // The handle belongs to File, which has to stay open until both are done.
  auto ReadFrom = [&](int Which, int64_t Start) {
    TFileReadAtStream Reader(Path, File.Handle());
    Reader.SetPosition(Start);
    char Piece[1000];
    int32_t Got;
    while ((Got = Reader.Read(Piece, sizeof Piece)) > 0) Read[Which].append(Piece, static_cast<size_t>(Got));
  };
  // The ranges overlap from 150000 on, and both loops run until a read returns 0.
  std::thread Other(ReadFrom, 1, 150000);
  ReadFrom(0, 0);
  Other.join();
  // Comparing inside EXPECT_TRUE makes a failure print the size instead of 300000 bytes of data.
  EXPECT_TRUE(Read[0] == Data) << Read[0].size() << " bytes";
  EXPECT_TRUE(Read[1] == Data.substr(150000)) << Read[1].size() << " bytes";
  TFileReadAtStream Reader(Path, File.Handle());
  EXPECT_EQ(Reader.Size(), 300000);
  EXPECT_EQ(Reader.Seek(-10, soEnd), 299990);
  EXPECT_THROW(Reader.WriteBuffer("x", 1), EStreamError);
}
