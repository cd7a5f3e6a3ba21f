/*
 * Exercises the in-memory stream and the read-only buffered stream laid over another stream. The
 * memory stream is checked against literal results first, and then serves as the reference: the
 * same bytes are read directly and through the buffer, and count, contents and position must agree
 * after each read. A counting subclass shows how often the buffer goes to its source.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "Streams.h"

TEST(MemoryStream, WritesReadsSeeksAndGrows) {
  TMemoryStream S;
  S.WriteBuffer("hello", 5);
  EXPECT_EQ(S.Size(), 5);
  EXPECT_EQ(S.Position(), 5);
  // Two back from the end is position 3, so the seven bytes replace "lo" and run on to a size of
  // 10.
  S.Seek(-2, soEnd);
  S.WriteBuffer("LOWORLD", 7);
  EXPECT_EQ(S.Size(), 10);
  S.SetPosition(0);
  char Buffer[16] = {};
  EXPECT_EQ(S.Read(Buffer, 16), 10);
  EXPECT_EQ(std::string(Buffer, 10), "helLOWORLD");
  EXPECT_EQ(S.Read(Buffer, 4), 0);  // at the end
  S.SetSize(3);
  EXPECT_EQ(S.Position(), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.Memory()), 3), "hel");
  S.Seek(2, soEnd);  // a gap past the end is filled with zeros when written behind
  S.WriteBuffer("!", 1);
  EXPECT_EQ(S.Size(), 6);
  // This byte was 'O' before the stream was cut to 3, so the zero also shows that old contents do
  // not come back when it grows again.
  EXPECT_EQ(S.Bytes()[4], 0);
}

TEST(MemoryStream, ShortReadAndBadSeekRaise) {
  TMemoryStream S;
  S.WriteBuffer("abc", 3);
  S.SetPosition(1);
  char Buffer[8];
  // From position 1 only two bytes are left: ReadBuffer raises where Read would return a short
  // count.
  EXPECT_THROW(S.ReadBuffer(Buffer, 3), EReadError);
  EXPECT_THROW(S.Seek(-1, soBeginning), EStreamError);
}

TEST(MemoryStream, CopyFromWholeSourceOrFromItsPosition) {
  TMemoryStream Source;
  std::string Big(200000, 'x');
  for (size_t I = 0; I < Big.size(); ++I) Big[I] = static_cast<char>('a' + I % 26);
  Source.WriteBuffer(Big.data(), static_cast<int32_t>(Big.size()));

  TMemoryStream Whole;
  // A count of 0 copies the whole source from its start, though writing left its position at the
  // end.
  EXPECT_EQ(Whole.CopyFrom(Source, 0), 200000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Whole.Memory()), 200000), Big);

  // The letters repeat every 26 bytes, so position 26 holds 'a' again.
  Source.SetPosition(26);
  TMemoryStream Part;
  EXPECT_EQ(Part.CopyFrom(Source, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Part.Memory()), 3), "abc");
  EXPECT_THROW(Part.CopyFrom(Source, 300000), EReadError);
}

namespace {
// A memory stream that counts the reads that reach it.
class TCountingStream : public TMemoryStream {
public:
  int32_t Read(void* Buffer, int32_t Count) override {
    ++Reads;
    return TMemoryStream::Read(Buffer, Count);
  }
  int32_t Reads = 0;
};
}  // namespace

// Reads and seeks in a random order, small and large, inside and outside the buffer and
// beyond the end, give what the source gives read directly.
TEST(ReadBufferedStream, GivesTheSourcesBytesWhateverTheReadsAndSeeks) {
  TMemoryStream Direct;
  std::vector<uint8_t> Data(5000);
  // The I / 251 term shifts the pattern, so that it does not simply repeat every 256 bytes and
  // hide a read from the wrong place.
  for (size_t I = 0; I < Data.size(); ++I) Data[I] = static_cast<uint8_t>(I * 7 + I / 251);
  Direct.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
  TMemoryStream Source;
  Source.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
  // From a buffer smaller than nearly all the reads to one larger than the whole source.
  for (int32_t BufferSize : {1, 7, 64, 4096, 8192}) {
    Source.SetPosition(100);  // reading starts where the source stands
    Direct.SetPosition(100);
    TReadBufferedStream Buffered(Source, BufferSize);
    EXPECT_EQ(Buffered.Size(), 5000);
    // Seeded with the buffer size, so a failing step comes up again on the next run.
    std::mt19937 Random(static_cast<uint32_t>(BufferSize));
    for (int Step = 0; Step < 400; ++Step) {
      if (Step % 3 == 0) {
        const int64_t To = static_cast<int64_t>(Random() % 5200);
        Buffered.SetPosition(To);
        Direct.SetPosition(To);
      }
      // Every tenth step may ask for up to 8999 bytes, more than the source holds; the others stay
      // below 60.
      const int32_t Count = Step % 10 == 0 ? static_cast<int32_t>(Random() % 9000) : static_cast<int32_t>(Random() % 60);
      std::vector<uint8_t> A(static_cast<size_t>(Count)), B(static_cast<size_t>(Count));
      const int32_t GotBuffered = Buffered.Read(A.data(), Count);
      ASSERT_EQ(GotBuffered, Direct.Read(B.data(), Count)) << "buffer " << BufferSize << ", step " << Step;
      ASSERT_EQ(A, B) << "buffer " << BufferSize << ", step " << Step;
      ASSERT_EQ(Buffered.Position(), Direct.Position());
    }
  }
  TReadBufferedStream Buffered(Source);
  EXPECT_THROW(Buffered.Write("x", 1), EStreamError);
  EXPECT_THROW(Buffered.SetSize(0), EStreamError);
  EXPECT_THROW(Buffered.Seek(-1, soBeginning), EStreamError);
}

TEST(ReadBufferedStream, RecordSizedReadsInsideTheBufferDoNotReachTheSource) {
  TCountingStream Source;
  const std::vector<uint8_t> Data(1000, 0x5A);
  Source.WriteBuffer(Data.data(), 1000);
  Source.SetPosition(0);
  TReadBufferedStream Buffered(Source, 512);
  uint8_t Record[46];
  for (int I = 0; I < 10; ++I) Buffered.ReadBuffer(Record, sizeof Record);  // 460 bytes
  Buffered.SetPosition(20);
  // Bytes 20 to 65 are still within the 512 buffered, so going back costs no second read.
  Buffered.ReadBuffer(Record, sizeof Record);
  EXPECT_EQ(Source.Reads, 1);
  Buffered.SetPosition(600);
  Buffered.ReadBuffer(Record, sizeof Record);
  EXPECT_EQ(Source.Reads, 2);
}
