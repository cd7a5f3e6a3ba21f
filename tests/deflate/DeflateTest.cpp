// The driver: the format of the smallest outputs, the block forms it chooses, the match
// decisions of its main loop (lazy matching, far 3-byte matches, the text rule), the
// stored-only route, and its checks and failures.
#include <gtest/gtest.h>

#include <thread>

#include "Deflate.h"
#include "DeflateTestSupport.h"
#include "Streams.h"

namespace {

// Filler that never matches the ASCII patterns placed between it.
TBytes HighFiller(size_t Size, uint64_t Seed) {
  TBytes F = RandomBytes(Size, Seed);
  for (uint8_t& B : F) B |= 0x80;
  return F;
}

// Builds an input from parts and remembers where each part starts.
struct TLayout {
  TBytes Data;
  int64_t Add(const TBytes& Part) {
    const int64_t At = static_cast<int64_t>(Data.size());
    Data.insert(Data.end(), Part.begin(), Part.end());
    return At;
  }
  int64_t Add(const std::string& Part) { return Add(ToBytes(Part)); }
};

TDecodedStream Decoded(const TDeflateResult& R) {
  TDecodedStream S = DecodeDeflate(R.Output);
  EXPECT_EQ(S.CompressedBytes, R.Output.size());
  return S;
}

class EStopHere : public std::exception {};

}  // namespace

TEST(Deflate, EmptySourceGivesAnEmptyFinalFixedBlock) {
  const TDeflateResult R = DeflateBytes({}, 'n');
  EXPECT_EQ(R.Output, (TBytes{0x03, 0x00}));
  EXPECT_EQ(R.Crc, 0u);
  EXPECT_EQ(R.InputCount, 0);
  EXPECT_EQ(R.OutputCount, 2);
}

TEST(Deflate, OneByteGivesOneFixedBlockWithOneLiteral) {
  const TDeflateResult R = DeflateBytes(ToBytes("a"), 'n');
  const TDecodedStream S = Decoded(R);
  ASSERT_EQ(S.Blocks.size(), 1u);
  EXPECT_EQ(S.Blocks[0].Type, btFixed);
  EXPECT_TRUE(S.Blocks[0].Final);
  ASSERT_EQ(S.Blocks[0].Tokens.size(), 1u);
  EXPECT_EQ(S.Blocks[0].Tokens[0].Literal, 'a');
  EXPECT_EQ(R.Output.size(), 3u);  // 3 + 8 + 7 bits
  EXPECT_EQ(R.Crc, ZlibCrc32(ToBytes("a")));
}

TEST(Deflate, IncompressibleDataComesOutAsStoredBlocksOf32768Tokens) {
  const TBytes Input = RandomBytes(200000, 17);
  const TDecodedStream S = Decoded(DeflateBytes(Input, 'n'));
  ASSERT_GE(S.Blocks.size(), 4u);
  for (size_t I = 0; I < S.Blocks.size(); ++I) {
    EXPECT_EQ(S.Blocks[I].Type, btStored) << I;
    EXPECT_EQ(S.Blocks[I].Final, I + 1 == S.Blocks.size()) << I;
    if (I + 1 < S.Blocks.size()) {
      EXPECT_GE(S.Blocks[I].Size, 32768) << I;  // 32768 tokens cover at least as many bytes
      EXPECT_LT(S.Blocks[I].Size, 33000) << I;  // random data has few matches
    }
  }
  EXPECT_TRUE(S.Data == Input);
}

TEST(Deflate, EachBlockTakesTheCheapestFormOrTheFormTheOptionsForce) {
  struct TCase {
    const char* Name;
    TBytes Input;
    uint32_t Options;
    TBlockType Expected;
  };
  const TCase Cases[] = {
      {"short text, choice", ToBytes("a short line of text, a short line"), 0x0F, btFixed},
      {"long text, choice", TextLike(300000, 1), 0x0F, btDynamic},
      {"text, fixed codes only", TextLike(300000, 1), 0x02, btFixed},
      {"random, fixed codes only", RandomBytes(100000, 1), 0x0A, btFixed},
      {"random, dynamic only", RandomBytes(100000, 1), 0x04, btDynamic},
      {"short text, dynamic only", ToBytes("abc"), 0x0C, btDynamic},
  };
  for (const TCase& C : Cases) {
    TCvDeflateHelper H = PresetHelper('n');
    H.SetOptions(C.Options);
    const TDeflateResult R = DeflateBytes(C.Input, H);
    const TDecodedStream S = Decoded(R);
    for (const TDecodedBlock& B : S.Blocks) EXPECT_EQ(B.Type, C.Expected) << C.Name;
    EXPECT_TRUE(ZlibInflateRaw(R.Output) == C.Input) << C.Name;
  }
}

TEST(Deflate, StoredOnlySplitsAt65535WithTheFinalBitOnTheLastChunk) {
  const TBytes Input = RandomBytes(200000, 18);
  TCvDeflateHelper H = PresetHelper('0');
  std::vector<int32_t> Reports;
  H.SetOnProgressPercent([&](int32_t P) { Reports.push_back(P); });
  H.SetSourceSize(-1);  // take the size of the source
  const TDeflateResult R = DeflateBytes(Input, H);
  ASSERT_EQ(R.Output.size(), 200000u + 4 * 5);
  const size_t Chunks[] = {65535, 65535, 65535, 3395};
  size_t At = 0;
  for (size_t I = 0; I < 4; ++I) {
    EXPECT_EQ(R.Output[At], I == 3 ? 1 : 0) << I;
    EXPECT_EQ(R.Output[At + 1] | (R.Output[At + 2] << 8), static_cast<int>(Chunks[I])) << I;
    EXPECT_EQ(R.Output[At + 3] | (R.Output[At + 4] << 8), static_cast<int>(Chunks[I] ^ 0xFFFF)) << I;
    At += 5 + Chunks[I];
  }
  EXPECT_TRUE(ZlibInflateRaw(R.Output) == Input);
  EXPECT_EQ(R.Crc, ZlibCrc32(Input));
  EXPECT_EQ(Reports, (std::vector<int32_t>{33, 66, 98, 100}));
}

TEST(Deflate, StoredOnlyWritesAValidStreamWhateverSizeTheCallerExpected) {
  // An empty source still ends with a final block, and a wrong SourceSize neither cuts the
  // data nor leaves the stream without its final block.
  for (size_t Size : {size_t(0), size_t(100), size_t(70000)}) {
    for (int64_t Expected : {int64_t(0), int64_t(10), int64_t(65535), int64_t(1000000)}) {
      const TBytes Input = RandomBytes(Size, 5);
      TCvDeflateHelper H = PresetHelper('0');
      H.SetSourceSize(Expected);
      H.SetOnProgressPercent([](int32_t) {});
      const TDeflateResult R = DeflateBytes(Input, H);
      EXPECT_TRUE(ZlibInflateRaw(R.Output) == Input) << Size << " expected " << Expected;
      EXPECT_EQ(R.InputCount, static_cast<int64_t>(Size));
    }
  }
  EXPECT_EQ(DeflateBytes({}, '0').Output, (TBytes{0x01, 0x00, 0x00, 0xFF, 0xFF}));
}

TEST(Deflate, AThreeByteMatchFartherThan4096IsNotUsedAFourByteOneIs) {
  TLayout L;
  const int64_t First = L.Add("qzw7");
  L.Add(HighFiller(5000, 1));
  const int64_t Far3 = L.Add("qzw!");  // 3 bytes in common, more than 4096 back
  L.Add(HighFiller(500, 2));
  const int64_t Far4 = L.Add("qzw7");  // 4 bytes in common with the first
  L.Add(HighFiller(500, 3));
  const int64_t Near3 = L.Add("qzw.");  // 3 bytes in common with Far4, 500 back
  L.Add(HighFiller(20, 4));
  const TDecodedStream S = Decoded(DeflateBytes(L.Data, 'n'));
  EXPECT_FALSE(TokenAt(S, Far3).IsMatch);
  const TDecodedToken& M4 = TokenAt(S, Far4);
  ASSERT_TRUE(M4.IsMatch);
  EXPECT_EQ(M4.Offset, Far4);
  EXPECT_EQ(M4.Distance, Far4 - First);
  EXPECT_EQ(M4.Length, 4);
  const TDecodedToken& M3 = TokenAt(S, Near3);
  ASSERT_TRUE(M3.IsMatch);
  EXPECT_EQ(M3.Length, 3);
  EXPECT_EQ(M3.Distance, Near3 - Far4);
}

TEST(Deflate, LazyMatchingWaitsOneByteForALongerMatchUnlessLongEnough) {
  TLayout L;
  const int64_t Ten = L.Add("abcdefghij#");  // 10 bytes of what follows at Q
  L.Add(HighFiller(30, 1));
  const int64_t Twelve = L.Add("bcdefghijklm$");  // 12 bytes of what follows at Q + 1
  L.Add(HighFiller(30, 2));
  const int64_t Q = L.Add("abcdefghijklm%");
  L.Add(HighFiller(30, 3));
  const std::string T = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/";  // 40 bytes
  const int64_t Thirty = L.Add(T.substr(0, 30) + "&");
  L.Add(HighFiller(30, 4));
  L.Add(T.substr(1) + "(");  // 39 bytes of what follows at R + 1
  L.Add(HighFiller(30, 5));
  const int64_t R = L.Add(T + ")");
  L.Add(HighFiller(30, 6));
  ASSERT_LT(L.Data.size(), 1024u);  // the text rule stays out of it

  const TDecodedStream S = Decoded(DeflateBytes(L.Data, 'n'));  // LazyLimit 24
  EXPECT_FALSE(TokenAt(S, Q).IsMatch);  // the 10-byte match waits and loses
  const TDecodedToken& M12 = TokenAt(S, Q + 1);
  ASSERT_TRUE(M12.IsMatch);
  EXPECT_EQ(M12.Offset, Q + 1);
  EXPECT_EQ(M12.Length, 12);
  EXPECT_EQ(M12.Distance, Q + 1 - Twelve);
  const TDecodedToken& M30 = TokenAt(S, R);  // at least 24: emitted at once
  ASSERT_TRUE(M30.IsMatch);
  EXPECT_EQ(M30.Offset, R);
  EXPECT_EQ(M30.Length, 30);
  EXPECT_EQ(M30.Distance, R - Thirty);
  (void)Ten;
}

TEST(Deflate, TextRuleDoublesTheSearchLimitsUnlessTheBlockHoldsAZeroByte) {
  // At Q the nearest candidate gives 25 bytes and a farther one 40. With SufficientLength 16
  // and LazyLimit 24 the search stops at 25 and emits it; after the rule (32, 48, 64) it
  // goes on to the 40-byte match.
  const std::string T = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/";
  for (bool WithZero : {false, true}) {
    TLayout L;
    TBytes Head = HighFiller(1100, 9);
    if (WithZero) Head[10] = 0x00;
    L.Add(Head);
    const int64_t Far = L.Add(T + "!");
    L.Add(HighFiller(50, 10));
    const int64_t Near = L.Add(T.substr(0, 25) + "?");
    L.Add(HighFiller(50, 11));
    const int64_t Q = L.Add(T + "=");
    L.Add(HighFiller(20, 12));

    const TDecodedStream S = Decoded(DeflateBytes(L.Data, 'n'));
    for (int64_t Offset = 0; Offset < 1024; ++Offset) {
      ASSERT_FALSE(TokenAt(S, Offset).IsMatch) << "the head must be literals only: " << Offset;
    }
    const TDecodedToken& M = TokenAt(S, Q);
    ASSERT_TRUE(M.IsMatch);
    EXPECT_EQ(M.Offset, Q);
    EXPECT_EQ(M.Length, WithZero ? 25 : 40) << "zero byte: " << WithZero;
    EXPECT_EQ(M.Distance, WithZero ? Q - Near : Q - Far) << "zero byte: " << WithZero;
  }
}

TEST(Deflate, AStoredBlockAfterABlockThatEndsWithAPendingMatchBeginsAtItsFirstByte) {
  // Random data gives stored blocks of 32768 tokens. Find where the first block ends (E),
  // then plant a 3-byte match at E - 1 and a longer one at E: the literal of the first
  // becomes the block's last token while the second is still pending, so the next block,
  // stored again, must begin with the pending match's first byte at E.
  TBytes Data = RandomBytes(100000, 41);
  const TDecodedStream Plain = Decoded(DeflateBytes(Data, 'n'));
  ASSERT_GE(Plain.Blocks.size(), 2u);
  const int64_t E = Plain.Blocks[1].Start;
  auto Plant = [&](int64_t At, const std::string& Text) {
    std::copy(Text.begin(), Text.end(), Data.begin() + At);
  };
  Plant(E - 2000, "XYZ#");  // shares no three bytes with the second source
  Plant(E - 1000, "YZWVUTSR#");
  Plant(E - 1, "XYZWVUTSR!");

  const TDeflateResult R = DeflateBytes(Data, 'n');
  const TDecodedStream S = Decoded(R);
  ASSERT_GE(S.Blocks.size(), 2u);
  EXPECT_EQ(S.Blocks[0].Type, btStored);
  EXPECT_EQ(S.Blocks[1].Type, btStored);
  EXPECT_EQ(S.Blocks[1].Start, E);
  EXPECT_TRUE(S.Data == Data);
  EXPECT_TRUE(ZlibInflateRaw(R.Output) == Data);
}

TEST(Deflate, AbsentHelperBehavesAsAFreshOne) {
  const TBytes Input = TextLike(50000, 3);
  TMemoryStream Source, Dest;
  Source.WriteBuffer(Input.data(), static_cast<int32_t>(Input.size()));
  Source.SetPosition(0);
  const uint32_t Crc = Deflate(&Source, &Dest, nullptr);
  EXPECT_EQ(Crc, ZlibCrc32(Input));
  EXPECT_EQ(Dest.Bytes(), DeflateBytes(Input, TCvDeflateHelper()).Output);
}

TEST(Deflate, ReadsFromTheSourcesCurrentPosition) {
  // Stored blocks re-read their bytes; they must come from where the data was read.
  const TBytes Input = RandomBytes(100000, 23);
  TMemoryStream Source, Dest;
  Source.WriteBuffer(Input.data(), static_cast<int32_t>(Input.size()));
  Source.SetPosition(1000);
  TCvDeflateHelper H = PresetHelper('n');
  const uint32_t Crc = Deflate(&Source, &Dest, &H);
  const TBytes Tail(Input.begin() + 1000, Input.end());
  EXPECT_TRUE(ZlibInflateRaw(Dest.Bytes()) == Tail);
  EXPECT_EQ(Crc, ZlibCrc32(Tail));
  EXPECT_EQ(H.InputCount(), 99000);
}

TEST(Deflate, ChecksItsArguments) {
  TMemoryStream Source, Dest;
  TCvDeflateHelper H;
  EXPECT_TRUE(AssertionMessageOf([&] { Deflate(nullptr, &Dest, &H); })
                  .starts_with(AssertionPrefix("Deflate: aSource stream cannot be nil", "Deflate")));
  EXPECT_TRUE(AssertionMessageOf([&] { Deflate(&Source, nullptr, &H); })
                  .starts_with("Deflate: aDest stream cannot be nil"));
  H.SetOptions(0x08);
  EXPECT_TRUE(AssertionMessageOf([&] { Deflate(&Source, &Dest, &H); })
                  .starts_with("Deflate: aHelper.Options must enable some kind of archiving"));
  for (uint32_t Window : {0u, 3000u, 65536u}) {
    TCvDeflateHelper W;
    W.SetSlidingWindowSize(Window);
    EXPECT_TRUE(AssertionMessageOf([&] { Deflate(&Source, &Dest, &W); })
                    .starts_with("Deflate: aHelper.SlidingWindowSize must be a power of two up to 32768"))
        << Window;
  }
  TCvDeflateHelper P;
  P.SetPassPhrase("secret");
  EXPECT_THROW(Deflate(&Source, &Dest, &P), ECvDeflateError);
  EXPECT_EQ(Dest.Size(), 0);
}

TEST(Deflate, ShortWritesAndCallbackExceptionsReachTheCaller) {
  const TBytes Input = TextLike(100000, 4);
  class TFullStream : public TMemoryStream {
  public:
    int32_t Write(const void*, int32_t) override { return 0; }
  };
  for (char Preset : {'n', '0'}) {
    TMemoryStream Source;
    Source.WriteBuffer(Input.data(), static_cast<int32_t>(Input.size()));
    Source.SetPosition(0);
    TFullStream Full;
    TCvDeflateHelper H = PresetHelper(Preset);
    if (Preset == 'n') {
      try {
        Deflate(&Source, &Full, &H);
        FAIL() << "a full destination must raise";
      } catch (const ECvDeflateError& E) {
        EXPECT_EQ(E.Message(),
                  "Corvala deflate error. (Internal cause: could not write to the output stream "
                  "[TCvDfInBitStream.obsEmptyBuffer])");
      }
    } else {
      EXPECT_THROW(Deflate(&Source, &Full, &H), EWriteError);  // written directly: the stream's error
    }

    Source.SetPosition(0);
    TMemoryStream Dest;
    TCvDeflateHelper Cancel = PresetHelper(Preset);
    Cancel.SetSourceSize(-1);
    Cancel.SetOnProgressPercent([](int32_t) { throw EStopHere(); });
    EXPECT_THROW(Deflate(&Source, &Dest, &Cancel), EStopHere) << Preset;
  }
}

// The working arrays are kept from one run to the next, with whatever the last run left in
// them: the output must not depend on what was compressed before, nor on which thread.
TEST(Deflate, OutputDoesNotDependOnWhatWasCompressedBefore) {
  const std::vector<TBytes> Inputs = {TextLike(300, 1),     TextLike(20000, 2),  MixedBytes(70000, 3),
                                      RandomBytes(40000, 4), TBytes(17000, 0x41), TextLike(140000, 5)};
  const std::string Presets = "nxfs";
  std::vector<TBytes> First;  // each input and preset in the order of the lists
  for (const TBytes& Input : Inputs) {
    for (char Preset : Presets) First.push_back(DeflateBytes(Input, Preset).Output);
  }
  // In the other order, and on two threads at once (one of them new), each after other inputs
  // larger and smaller than its own.
  auto CompressInReverse = [&](std::vector<TBytes>& Outputs) {
    Outputs.assign(First.size(), TBytes());
    for (size_t K = First.size(); K-- > 0;) Outputs[K] = DeflateBytes(Inputs[K / Presets.size()], Presets[K % Presets.size()]).Output;
  };
  std::vector<TBytes> OnThisThread, OnAnother;
  std::thread Other([&] { CompressInReverse(OnAnother); });
  CompressInReverse(OnThisThread);
  Other.join();
  for (size_t K = 0; K < First.size(); ++K) {
    EXPECT_EQ(OnThisThread[K], First[K]) << "input " << K / Presets.size() << ", preset " << Presets[K % Presets.size()];
    EXPECT_EQ(OnAnother[K], First[K]) << "input " << K / Presets.size() << ", preset " << Presets[K % Presets.size()]
                                      << ", other thread";
  }
}
