// Two threads give the bytes one thread gives: a table of inputs shaped against the segment,
// overlap and window sizes, every preset, small segments; and what two threads owe the
// caller (progress on its thread and rising, its exceptions and the source's failures
// reaching it).
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Deflate.h"
#include "DeflateTestSupport.h"
#include "Streams.h"

namespace {

TDeflateResult DeflateWith(const TBytes& Input, TCvDeflateHelper Helper, const TCvDeflateThreads& Threads) {
  TMemoryStream Source;
  if (!Input.empty()) Source.WriteBuffer(Input.data(), static_cast<int32_t>(Input.size()));
  Source.SetPosition(0);
  TMemoryStream Dest;
  TDeflateResult Result;
  Result.Crc = Deflate(&Source, &Dest, &Helper, Threads);
  Result.Output = Dest.Bytes();
  Result.InputCount = Helper.InputCount();
  return Result;
}

TCvDeflateThreads Workers(int32_t Count, int32_t SegmentSize = 0, int32_t Overlap = -1) {
  TCvDeflateThreads T;
  T.Workers = Count;
  T.SegmentSize = SegmentSize;
  T.Overlap = Overlap;
  return T;
}

TBytes Periodic(size_t Size, size_t Period, uint64_t Seed) {
  const TBytes Unit = RandomBytes(Period, Seed);
  TBytes Out(Size);
  for (size_t I = 0; I < Size; ++I) Out[I] = Unit[I % Period];
  return Out;
}

TBytes Concat(std::initializer_list<TBytes> Parts) {
  TBytes Out;
  for (const TBytes& P : Parts) Out.insert(Out.end(), P.begin(), P.end());
  return Out;
}

struct TCase {
  std::string Name;
  TBytes Input;
  int32_t SegmentSize;
  int32_t Overlap;  // -1: the default
};

std::vector<TCase> Cases() {
  constexpr int32_t S = 4096;
  const TBytes Noise = RandomBytes(6000, 5);
  std::vector<TCase> C = {
      {"zeros", TBytes(300000, 0), S, -1},
      {"period 6", Periodic(200000, 6, 1), S, -1},
      {"period 4095", Periodic(200000, S - 1, 2), S, -1},
      {"period 4096", Periodic(200000, S, 3), S, -1},
      {"period 4097", Periodic(200000, S + 1, 4), S, -1},
      {"period 32767", Periodic(200000, 32767, 5), 20000, -1},
      {"period 32768", Periodic(200000, 32768, 6), 20000, -1},
      {"period 32769", Periodic(200000, 32769, 7), 20000, -1},
      {"text", TextLike(400000, 8), S, -1},
      {"text, no overlap", TextLike(200000, 9), S, 0},
      {"text, short overlap", TextLike(200000, 10), 1000, 16},
      {"text, segment of 1 byte", TextLike(3000, 11), 1, 0},
      // The text rule doubles the limits at 1024 bytes, after runs have begun with the old.
      {"text, the rule after four segments", TextLike(100000, 23), 256, -1},
      {"text with a late zero byte, the rule after four segments",
       Concat({TextLike(1000, 24), TBytes(1, 0), TextLike(100000, 25)}), 256, -1},
      {"text with an early zero byte", Concat({TextLike(500, 12), TBytes(1, 0), TextLike(200000, 13)}), S, -1},
      {"noise then text", Concat({RandomBytes(40000, 14), TextLike(200000, 15)}), S, -1},
      {"zeros then text", Concat({TBytes(70000, 0), TextLike(200000, 16)}), S, -1},
      {"random", RandomBytes(200000, 17), S, -1},
      {"mixed", MixedBytes(300000, 18), 10000, -1},
      // Matches of 258 and longer runs of them across every segment start.
      {"long matches across the boundaries", Concat({Noise, Noise, Noise, Noise, Noise, Noise, Noise, Noise}), S, -1},
      {"one window, then the same again", Concat({RandomBytes(32768, 19), RandomBytes(32768, 19), TextLike(9000, 20)}),
       32768, 300},
      // The first read (49410 bytes), the buffer's slides, stored chunks.
      {"segments of the first read", TextLike(49410 * 3 + 1, 21), 49410, -1},
      {"segments of a slide", MixedBytes(16384 * 9, 22), 16384, -1},
  };
  // Inputs that end at or a few bytes after a segment start.
  for (size_t Extra : {0, 1, 2, 3, 4, 258}) {
    C.push_back({"ends " + std::to_string(Extra) + " after a segment start", TextLike(10 * S + Extra, 30 + Extra), S, -1});
    C.push_back({"zeros ending " + std::to_string(Extra) + " after a segment start", TBytes(10 * S + Extra, 0), S, 7});
  }
  return C;
}

}  // namespace

TEST(DeflateSplit, TwoWorkersGiveTheBytesOfOneForEveryPreset) {
  for (const TCase& C : Cases()) {
    for (char P : {'n', 'x', 'f', 's'}) {
      const std::string What = C.Name + ", preset " + P;
      const TDeflateResult One = DeflateWith(C.Input, PresetHelper(P), Workers(1));
      const TDeflateResult Two = DeflateWith(C.Input, PresetHelper(P), Workers(2, C.SegmentSize, C.Overlap));
      ASSERT_EQ(Two.Output.size(), One.Output.size()) << What;
      EXPECT_TRUE(Two.Output == One.Output) << What;
      EXPECT_EQ(Two.Crc, ZlibCrc32(C.Input)) << What;
      EXPECT_EQ(Two.InputCount, static_cast<int64_t>(C.Input.size())) << What;
      EXPECT_TRUE(ZlibInflateRaw(Two.Output) == C.Input) << What;
    }
  }
}

TEST(DeflateSplit, EveryBlockRouteAndTheDefaultSegments) {
  // Fixed-only and dynamic-only blocks, stored blocks (re-read from the source), and the
  // segment size the program uses, over more than a few segments.
  const TBytes Inputs[] = {Concat({TextLike(700000, 40), RandomBytes(600000, 41), MixedBytes(900000, 42)})};
  for (const TBytes& Input : Inputs) {
    for (uint32_t Options : {2u, 4u, 15u}) {
      TCvDeflateHelper H = PresetHelper('n');
      H.SetOptions(Options);
      const TDeflateResult One = DeflateWith(Input, H, Workers(1));
      const TDeflateResult Two = DeflateWith(Input, H, Workers(2));
      EXPECT_TRUE(Two.Output == One.Output) << "options " << Options;
      EXPECT_TRUE(ZlibInflateRaw(Two.Output) == Input) << "options " << Options;
    }
  }
}

TEST(DeflateSplit, ProgressRisesOnTheCallersThreadAndItsExceptionStopsBothThreads) {
  const TBytes Input = TextLike(300000, 50);
  const std::thread::id Caller = std::this_thread::get_id();
  TCvDeflateHelper H = PresetHelper('n');
  H.SetSourceSize(-1);
  std::vector<int32_t> Seen;
  bool ElsewhereSeen = false;
  H.SetOnProgressPercent([&](int32_t P) {
    if (std::this_thread::get_id() != Caller) ElsewhereSeen = true;
    Seen.push_back(P);
  });
  const TDeflateResult R = DeflateWith(Input, H, Workers(2, 8192));
  EXPECT_FALSE(ElsewhereSeen);
  ASSERT_FALSE(Seen.empty());
  EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end()));
  EXPECT_GE(Seen.front(), 0);
  EXPECT_LE(Seen.back(), 100);
  EXPECT_TRUE(ZlibInflateRaw(R.Output) == Input);

  class EStop : public std::exception {};
  TCvDeflateHelper Cancel = PresetHelper('n');
  Cancel.SetSourceSize(-1);
  int32_t Calls = 0;
  Cancel.SetOnProgressPercent([&](int32_t) {
    if (++Calls == 2) throw EStop();
  });
  EXPECT_THROW(DeflateWith(Input, Cancel, Workers(2, 8192)), EStop);
}

TEST(DeflateSplit, AFailingSourceReadReachesTheCaller) {
  // The source fails after some bytes: the segment reader meets it on the calling thread,
  // and Deflate must raise it, with the second thread ended.
  class TFailingStream : public TMemoryStream {
  public:
    int32_t Read(void* Buffer, int32_t Count) override {
      if (Position() >= 100000) throw EReadError("the source failed");
      return TMemoryStream::Read(Buffer, Count);
    }
  };
  const TBytes Input = TextLike(200000, 60);
  for (int32_t Segment : {4096, 65536}) {
    TFailingStream Source;
    Source.WriteBuffer(Input.data(), static_cast<int32_t>(Input.size()));
    Source.SetPosition(0);
    TMemoryStream Dest;
    TCvDeflateHelper H = PresetHelper('x');
    EXPECT_THROW(Deflate(&Source, &Dest, &H, Workers(2, Segment)), EReadError) << Segment;
  }
}
