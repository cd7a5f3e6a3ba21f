// The buffered stream a save writes a new archive file through: the target receives exactly
// the bytes a plain stream would hold, and a target that fails stops being written while the
// size is still counted.
#include <gtest/gtest.h>

#include <random>

#include "ArchiveErrors.h"
#include "ArchiveWriteStream.h"

namespace {
// A memory target that fails every write and size change once it would hold more than
// Limit bytes, as a drive that fills up.
class TFillingTarget : public TMemoryStream {
public:
  explicit TFillingTarget(int64_t Limit) : FLimit(Limit) {}
  int32_t Write(const void* Buffer, int32_t Count) override {
    if (Position() + Count > FLimit) throw EWriteError("the drive is full");
    ++Writes;
    return TMemoryStream::Write(Buffer, Count);
  }
  int Writes = 0;

private:
  int64_t FLimit;
};

std::string Bytes(TMemoryStream& Stream) { return std::string(reinterpret_cast<const char*>(Stream.Memory()), Stream.Size()); }
}  // namespace

TEST(ArchiveWriteStream, TheTargetGetsWhatAPlainStreamHoldsWhateverTheWritesAndCutsBack) {
  // Steps: a write of N bytes (N > 0), or a cut back to -N bytes from the end. The buffer
  // holds 64 bytes: writes inside it, across it and larger than it, and cuts inside the
  // buffered bytes and into those already passed on.
  const std::vector<std::vector<int32_t>> Cases = {
      {10, 20, 30, 40, 50},      {64, 64, 1},          {200, 3},           {63, 2, -1, 70},
      {10, 100, -50, 5},         {30, 40, -60, 10},    {100, -100, 7},     {5, -5, 200, -1, 1},
  };
  std::mt19937 Random(3);
  for (const auto& Steps : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Steps));
    TMemoryStream Target, Plain;
    {
      TCvArchiveWriteStream Stream(Target, 64);
      for (int32_t Step : Steps) {
        if (Step > 0) {
          std::vector<uint8_t> Data(static_cast<size_t>(Step));
          for (auto& Byte : Data) Byte = static_cast<uint8_t>(Random());
          Stream.WriteBuffer(Data.data(), Step);
          Plain.WriteBuffer(Data.data(), Step);
        } else {
          Stream.SetSize(Stream.Size() + Step);
          Stream.SetPosition(Stream.Size());
          Plain.SetSize(Plain.Size() + Step);
          Plain.SetPosition(Plain.Size());
        }
        EXPECT_EQ(Stream.Size(), Plain.Size());
        EXPECT_EQ(Stream.Position(), Plain.Size());
      }
      Stream.Finish();
      EXPECT_FALSE(Stream.Failed());
    }
    EXPECT_EQ(Bytes(Target), Bytes(Plain));
  }
}

TEST(ArchiveWriteStream, WritesReachTheTargetInWholeBuffers) {
  TFillingTarget Target(1 << 20);
  TCvArchiveWriteStream Stream(Target, 1000);
  const std::vector<uint8_t> Record(30, 7);
  for (int I = 0; I < 100; ++I) Stream.WriteBuffer(Record.data(), 30);  // 3000 bytes
  Stream.Finish();
  EXPECT_EQ(Target.Size(), 3000);
  EXPECT_EQ(Target.Writes, 4);  // 990, 990, 990 and the last 30
}

TEST(ArchiveWriteStream, AFailingTargetIsLeftAloneAndTheSizeStillCounted) {
  TFillingTarget Target(100);
  TCvArchiveWriteStream Stream(Target, 64);
  const std::vector<uint8_t> Data(50, 1);
  for (int I = 0; I < 4; ++I) Stream.WriteBuffer(Data.data(), 50);
  EXPECT_TRUE(Stream.Failed());
  Stream.SetSize(120);  // a cut back behind the failure changes nothing of the target
  Stream.WriteBuffer(Data.data(), 50);
  EXPECT_EQ(Stream.Size(), 170);
  EXPECT_THROW(Stream.Finish(), EWriteError);
  EXPECT_LE(Target.Size(), 100);
}

TEST(ArchiveWriteStream, OnlyAppendsAndStopsAtTheLargestArchive) {
  TMemoryStream Target;
  TCvArchiveWriteStream Stream(Target, 64);
  const std::vector<uint8_t> Data(10, 1);
  Stream.WriteBuffer(Data.data(), 10);
  EXPECT_THROW(Stream.SetPosition(5), EStreamError);
  EXPECT_THROW(Stream.SetSize(11), EStreamError);
  EXPECT_THROW(Stream.ReadBuffer(nullptr, 1), EReadError);
  EXPECT_EQ(Stream.Seek(0, soEnd), 10);
  // A write that would pass 2^31 - 1 bytes writes nothing; counted without memory behind
  // it by a target that has already failed.
  TFillingTarget Full(0);
  TCvArchiveWriteStream Large(Full, 64);
  std::vector<uint8_t> Chunk(1 << 20, 0);
  for (int I = 0; I < 2047; ++I) Large.WriteBuffer(Chunk.data(), static_cast<int32_t>(Chunk.size()));
  EXPECT_THROW(Large.WriteBuffer(Chunk.data(), static_cast<int32_t>(Chunk.size())), ECvZipStreamFull);
  EXPECT_EQ(Large.Size(), int64_t{2047} << 20);
}
