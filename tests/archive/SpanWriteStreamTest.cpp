// Writing one sequence of bytes as a set of parts.
#include <gtest/gtest.h>

#include "ArchiveErrors.h"
#include "SpanWriteStream.h"

namespace {
// Parts kept in memory; a part counts as closed when its stream is destroyed.
class TPartRecorder {
public:
  class TPart : public TMemoryStream {
  public:
    TPart(TPartRecorder& Owner, size_t Index) : FOwner(Owner), FIndex(Index) {}
    // The bytes are copied out here because the memory stream's buffer is still alive in this
    // destructor body and is gone once the base destructor has run.
    ~TPart() override { FOwner.Parts[FIndex] = std::string(reinterpret_cast<const char*>(Memory()), Size()); --FOwner.Open; }

  private:
    TPartRecorder& FOwner;
    // An index, not a reference to the string: Parts grows with each part opened, which may move
    // its elements.
    size_t FIndex;
  };

  // The slot is added before the part is built, so its index is valid; Open must be back at 0
  // first, so the stream has to destroy one part before asking for the next.
  TCvSpanWriteStream::TPartOpener Opener() {
    return [this](int32_t PartNumber) {
      EXPECT_EQ(Open, 0) << "part " << PartNumber << " asked for while another is open";
      Numbers.push_back(PartNumber);
      Parts.emplace_back();
      ++Open;
      return std::make_unique<TPart>(*this, Parts.size() - 1);
    };
  }

  std::vector<std::string> Parts;
  std::vector<int32_t> Numbers;
  int Open = 0;
};
}  // namespace

TEST(SpanWriteStream, SplitsIntoPartsOfTheCapacityOpeningEachWhenItsFirstByteArrives) {
  // Declared before the stream, so it outlives any part that still reports to it when destroyed.
  TPartRecorder Recorder;
  std::vector<int32_t> Percents;
  {
    TCvSpanWriteStream Stream(4, Recorder.Opener(), Recorder.Opener());
    Stream.SetTotalSize(10);
    Stream.OnProgress = [&](int32_t Percent) { Percents.push_back(Percent); };
    EXPECT_TRUE(Recorder.Numbers.empty());
    Stream.WriteBuffer("abc", 3);
    Stream.WriteBuffer("defgh", 5);
    EXPECT_EQ(Recorder.Numbers, (std::vector<int32_t>{1, 2}));  // the third part only when a byte needs it
    Stream.WriteBuffer("ij", 2);
    EXPECT_EQ(Stream.Position(), 10);
    EXPECT_EQ(Stream.PartCount(), 3);
    Stream.Finish();
    EXPECT_EQ(Recorder.Open, 0);
  }
  EXPECT_EQ(Recorder.Parts, (std::vector<std::string>{"abcd", "efgh", "ij"}));
  EXPECT_EQ(Recorder.Numbers, (std::vector<int32_t>{1, 2, 3}));
  // One step per write, even for "defgh", which crosses a part boundary: 3, 8 and 10 of 10 bytes.
  EXPECT_EQ(Percents, (std::vector<int32_t>{30, 80, 100}));
}

TEST(SpanWriteStream, WithoutAWayToTheNextPartTheStreamIsFullAndItOnlyMovesForward) {
  TPartRecorder Recorder;
  TCvSpanWriteStream Stream(4, Recorder.Opener(), nullptr);
  Stream.WriteBuffer("abcd", 4);
  EXPECT_THROW(Stream.WriteBuffer("e", 1), ECvZipStreamFull);
  // The refused byte is not counted, and a seek that moves nowhere is allowed.
  EXPECT_EQ(Stream.Seek(0, soCurrent), 4);
  EXPECT_THROW(Stream.SetPosition(0), EStreamError);
  EXPECT_THROW(Stream.SetSize(2), EStreamError);
  char Byte;
  EXPECT_EQ(Stream.Read(&Byte, 1), 0);
}
