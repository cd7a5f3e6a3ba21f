// From tokens to bits: symbol translation, code-length runs, the bit writer, and the token
// buffer's counts, block-full test, fixed-code size and encoding.
#include <gtest/gtest.h>

#include <cstring>

#include "CodeLenStream.h"
#include "DeflateFormat.h"
#include "DeflateTestSupport.h"
#include "HuffmanTree.h"
#include "InputWindow.h"
#include "LZStream.h"
#include "OutBitStream.h"
#include "Streams.h"
#include "Translator.h"

using namespace DeflateFormat;

// The examples sit on the edges of symbol ranges. The two loops then take every length and every
// distance up to 32768 and check that the offset from the symbol's base fits in that symbol's
// extra bits.
TEST(Translator, ExamplesAndEveryLengthAndDistanceWithinItsSymbolsRange) {
  EXPECT_EQ(CvDfTranslator.TranslateLength(3), 257);
  EXPECT_EQ(CvDfTranslator.TranslateLength(10), 264);
  EXPECT_EQ(CvDfTranslator.TranslateLength(11), 265);
  EXPECT_EQ(CvDfTranslator.TranslateLength(257), 284);  // extra value 30 in 5 bits
  EXPECT_EQ(CvDfTranslator.TranslateLength(258), 285);  // no extra bits
  EXPECT_EQ(CvDfTranslator.TranslateDistance(1), 0);
  EXPECT_EQ(CvDfTranslator.TranslateDistance(5), 4);
  EXPECT_EQ(CvDfTranslator.TranslateDistance(256), 15);
  EXPECT_EQ(CvDfTranslator.TranslateDistance(257), 16);    // extra value 0 in 7 bits
  EXPECT_EQ(CvDfTranslator.TranslateDistance(32768), 29);  // extra value 8191 in 13 bits
  EXPECT_EQ(CvDfTranslator.TranslateDistance(32769), 30);  // Deflate64 only
  for (int32_t L = 3; L <= 258; ++L) {
    const int32_t S = CvDfTranslator.TranslateLength(L) - 257;
    ASSERT_GE(L, LengthBase[S]) << L;
    // Length 258 would also fit symbol 284 (base 227, offset 31 in 5 bits), but it has symbol 285
    // to itself, so at index 28 only offset 0 passes. Length 257 stays in 284 with offset 30.
    ASSERT_LT(L - LengthBase[S], S == 28 ? 1 : 1 << LengthExtra[S]) << L;
  }
  for (int32_t D = 1; D <= 32768; ++D) {
    const int32_t S = CvDfTranslator.TranslateDistance(D);
    ASSERT_GE(D, DistanceBase[S]) << D;
    ASSERT_LT(D - DistanceBase[S], 1 << DistanceExtra[S]) << D;
  }
  // Only the start of the message is compared, so text that follows it does not matter to these
  // checks.
  EXPECT_TRUE(AssertionMessageOf([] { CvDfTranslator.TranslateLength(2); })
                  .starts_with("TCvDfTranslator.Translate: length should be 3..65536"));
  EXPECT_TRUE(AssertionMessageOf([] { CvDfTranslator.TranslateDistance(0); })
                  .starts_with("TCvDfTranslator.Translate: distance should be 1..65536"));
}

// Coded holds symbols and, after each 16, 17 or 18, one byte with the repeat count less its
// minimum. 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros and 18 gives 11 to
// 138 zeros.
TEST(CodeLenStream, RunsOfEqualLengthsAndOfZeros) {
  struct TCase {
    std::vector<int32_t> Lengths;
    std::vector<uint8_t> Coded;
  };
  // Head is taken by value and returned, so nested calls append run after run. The third case
  // grows from five lengths by 11 zeros, four sevens and three zeros.
  auto Repeat = [](std::vector<int32_t> Head, int32_t Value, int32_t N) {
    Head.insert(Head.end(), static_cast<size_t>(N), Value);
    return Head;
  };
  // A length must be sent once before 16 can repeat it: 1 + 23 x 6 + 1 = 140. The last 8 goes out
  // plain because a single repeat is below the minimum of 3.
  std::vector<uint8_t> Eights = {8};
  for (int I = 0; I < 23; ++I) Eights.insert(Eights.end(), {16, 3});
  Eights.push_back(8);
  const TCase Cases[] = {
      {Repeat({}, 8, 140), Eights},                         // 8, 23 x (16, 3), 8
      {Repeat({}, 0, 139), {18, 127, 0}},                   // 138 zeros, then one
      {Repeat(Repeat(Repeat({0, 0, 5, 5, 5}, 0, 11), 7, 4), 0, 3), {0, 0, 5, 5, 5, 18, 0, 7, 16, 0, 17, 0}},
      {Repeat({}, 0, 10), {17, 7}},
      {Repeat({}, 4, 7), {4, 16, 3}},
      {Repeat({}, 4, 8), {4, 16, 3, 4}},
      {{1, 2}, {1, 2}},
  };
  for (const TCase& C : Cases) {
    TCvDfCodeLenStream Runs;
    Runs.BuildRuns(C.Lengths, static_cast<int32_t>(C.Lengths.size()));
    const std::span<const uint8_t> Coded = Runs.Coded();
    EXPECT_EQ(std::vector<uint8_t>(Coded.begin(), Coded.end()), C.Coded) << "lengths: " << C.Lengths.size();
    uint32_t Expected[19] = {};
    for (size_t I = 0; I < C.Coded.size(); ++I) {
      ++Expected[C.Coded[I]];
      // The byte after a repeat symbol is its extra value and must not be counted as a symbol:
      // {17, 7} adds one to 17 and nothing to 7.
      if (C.Coded[I] >= 16) ++I;
    }
    for (int S = 0; S < 19; ++S) EXPECT_EQ(Runs.RunCounts()[S], Expected[S]) << "symbol " << S;
  }
}

namespace {
// A destination that accepts at most Limit bytes in all.
class TShortStream : public TMemoryStream {
public:
  explicit TShortStream(int64_t Limit) : FLimit(Limit) {}
  // Takes what still fits and returns the smaller count instead of raising, so the caller has to
  // notice the short write. Once the limit is reached, it passes on a count of 0.
  int32_t Write(const void* Buffer, int32_t Count) override {
    const int64_t Room = std::max<int64_t>(0, FLimit - Size());
    return TMemoryStream::Write(Buffer, static_cast<int32_t>(std::min<int64_t>(Count, Room)));
  }

private:
  int64_t FLimit;
};
}  // namespace

TEST(OutBitStream, PacksLeastSignificantBitFirst) {
  TMemoryStream Dest;
  {
    TCvDfOutBitStream Bits(&Dest);
    // 5 fills bits 0 to 2 (101) and the next 1 goes to bit 3, which gives binary 1101, 0x0D.
    // Finish leaves the upper four bits zero.
    Bits.WriteBits(5, 3);
    Bits.WriteBits(1, 1);
    Bits.Finish();
  }
  EXPECT_EQ(Dest.Bytes(), TBytes{0x0D});
}

// Reference keeps the expected stream as one bool per bit, in writing order, so it has no word or
// buffer edges of its own to get wrong.
TEST(OutBitStream, AgreesWithABitByBitPackerAcrossWordAndBufferBoundaries) {
  const TBytes Noise = RandomBytes(400000, 3);
  std::vector<bool> Reference;
  TMemoryStream Dest;
  TCvDfOutBitStream Bits(&Dest);
  size_t N = 0;
  for (int I = 0; I < 100000; ++I) {
    const int32_t Count = 1 + Noise[N++] % 16;
    // Two noise bytes supply up to 16 bits. The mask is needed because WriteBits rejects a value
    // with more than Count bits.
    const uint32_t Value = (Noise[N] | (Noise[N + 1] << 8)) & ((1u << Count) - 1);
    N += 2;
    if (I % 5000 == 4999) {  // a byte-aligned stretch of whole bytes, as stored blocks have
      // WriteBuffer requires a byte boundary, so the alignment comes first, and Reference is
      // padded with the same zero bits.
      Bits.ByteAlign();
      while (Reference.size() % 8 != 0) Reference.push_back(false);
      const uint8_t Raw[3] = {Noise[N], 0xA5, Noise[N + 1]};
      Bits.WriteBuffer(Raw, 3);
      for (uint8_t B : Raw) {
        for (int K = 0; K < 8; ++K) Reference.push_back(((B >> K) & 1) != 0);
      }
    }
    Bits.WriteBits(Value, Count);
    for (int K = 0; K < Count; ++K) Reference.push_back(((Value >> K) & 1) != 0);
  }
  Bits.Finish();
  TBytes Expected((Reference.size() + 7) / 8, 0);
  // Bit K belongs to byte K / 8 at position K % 8, so bit 10 is bit 2 of byte 1.
  for (size_t K = 0; K < Reference.size(); ++K) Expected[K / 8] |= static_cast<uint8_t>(Reference[K] << (K % 8));
  EXPECT_EQ(Dest.Bytes(), Expected);
}

TEST(OutBitStream, ChecksAndShortWrites) {
  TMemoryStream Dest;
  TCvDfOutBitStream Bits(&Dest);
  EXPECT_TRUE(AssertionMessageOf([&] { Bits.WriteBits(0, 0); })
                  .starts_with(AssertionPrefix("TCvDfOutBitStream.WriteBits: aCount should be from 1 to 16", "OutBitStream")));
  EXPECT_TRUE(AssertionMessageOf([&] { Bits.WriteBits(0, 17); })
                  .starts_with("TCvDfOutBitStream.WriteBits: aCount should be from 1 to 16"));
  EXPECT_TRUE(AssertionMessageOf([&] { Bits.WriteBits(8, 3); })
                  .starts_with("TCvDfOutBitStream.WriteBits: aBits has more than aCount bits"));
  // A single pending bit leaves the writer off a byte boundary, which the next check depends on.
  Bits.WriteBits(1, 1);
  EXPECT_TRUE(AssertionMessageOf([&] { Bits.WriteBuffer("x", 1); })
                  .starts_with("TCvDfOutBitStream.WriteBuffer: must be byte aligned"));
  EXPECT_TRUE(AssertionMessageOf([] { TCvDfOutBitStream Nil(nullptr); })
                  .starts_with("TCvDfOutBitStream.Create: Cannot create a bit stream wrapping a nil stream"));

  TShortStream Short(10);
  TCvDfOutBitStream Cut(&Short);
  const TBytes Data(20, 7);
  try {
    // The error has to come out of this call: a return without one reaches FAIL, even if a later
    // Finish would raise.
    Cut.WriteBuffer(Data.data(), 20);
    FAIL() << "a short write must raise";
  } catch (const ECvInternalDeflateError& E) {
    EXPECT_EQ(E.Message(), "could not write to the output stream [TCvDfInBitStream.obsEmptyBuffer]");
  }
}

namespace {
// A token buffer needs a window; the window needs a source.
struct TTokenFixture {
  // The order of these members matters: each is built from the one before it, and members are
  // constructed in the order of declaration. Source stays empty, since tests put tokens straight
  // into Tokens.
  TMemoryStream Source;
  TCvDfInputWindow Window{Source, 0, 32768, 32};
  TCvDfLZStream Tokens{Window};
};
}  // namespace

TEST(LZStream, LiteralBlocksFillAt32768TokensNotAt8192) {
  TTokenFixture F;
  // The bytes vary and no match is put, so this loop passes token 8192 without an early end and
  // stops one token short of the limit.
  for (int32_t I = 1; I < 32768; ++I) ASSERT_FALSE(F.Tokens.PutLiteral(static_cast<uint8_t>(I))) << I;
  EXPECT_TRUE(F.Tokens.PutLiteral(0));
  EXPECT_TRUE(F.Tokens.PutLiteral(0));  // a token after the one that filled it: still full
  EXPECT_EQ(F.Tokens.CoveredBytes(), 32769);
}

TEST(LZStream, CompressibleBlocksEndEarlyAt8192Tokens) {
  // Fewer matches than literals and an estimate below half the covered bytes: full.
  TTokenFixture F;
  for (int32_t I = 0; I < 4100; ++I) ASSERT_FALSE(F.Tokens.PutLiteral('a'));
  for (int32_t I = 0; I < 4091; ++I) ASSERT_FALSE(F.Tokens.PutMatch(258, 1));
  // 4100 literals and 4092 matches make 8192 tokens. The following match returns false although
  // matches are still fewer, so a caller must act on the true when it comes.
  EXPECT_TRUE(F.Tokens.PutMatch(258, 1));  // token 8192
  EXPECT_FALSE(F.Tokens.PutMatch(258, 1));

  // As many matches as literals: the early end does not apply.
  TTokenFixture G;
  for (int32_t I = 0; I < 4096; ++I) ASSERT_FALSE(G.Tokens.PutLiteral('a'));
  for (int32_t I = 0; I < 4096; ++I) ASSERT_FALSE(G.Tokens.PutMatch(258, 1));

  // An estimate of at least half the covered bytes: the early end does not apply.
  TTokenFixture H;
  for (int32_t I = 0; I < 4100; ++I) ASSERT_FALSE(H.Tokens.PutLiteral('a'));
  // The block covers 4100 + 4092 x 3 = 16376 bytes, so an estimate below 8188 would end it. Short
  // matches at a distance with 13 extra bits keep the estimate above that.
  for (int32_t I = 0; I < 4092; ++I) ASSERT_FALSE(H.Tokens.PutMatch(3, 30000));
}

TEST(LZStream, CountsAndFixedCodeSize) {
  TTokenFixture F;
  F.Tokens.PutLiteral('a');        // 8 bits
  F.Tokens.PutLiteral(0xFF);       // 9
  F.Tokens.PutMatch(3, 1);         // 7 + 5
  F.Tokens.PutMatch(258, 32768);   // 8 + 5 + 13
  F.Tokens.PutMatch(20, 300);      // 7 + 2 + 5 + 7
  // The sum is 83 bits. The end-of-block code is counted before any token is put, which is why
  // symbol 256 has a count of 1 and a reset block starts at 7 bits.
  EXPECT_EQ(F.Tokens.StaticBitCount(), 8 + 9 + 12 + 26 + 21 + 7);  // and the end-of-block code
  EXPECT_EQ(F.Tokens.LitLenCounts()['a'], 1u);
  EXPECT_EQ(F.Tokens.LitLenCounts()[256], 1u);
  EXPECT_EQ(F.Tokens.LitLenCounts()[257], 1u);
  EXPECT_EQ(F.Tokens.LitLenCounts()[285], 1u);
  EXPECT_EQ(F.Tokens.LitLenCounts()[269], 1u);
  EXPECT_EQ(F.Tokens.DistCounts()[29], 1u);
  EXPECT_EQ(F.Tokens.DistCounts()[16], 1u);
  EXPECT_EQ(F.Tokens.CoveredBytes(), 2 + 3 + 258 + 20);
  F.Tokens.ResetBlock(77);
  EXPECT_EQ(F.Tokens.StaticBitCount(), 7);
  EXPECT_EQ(F.Tokens.CoveredBytes(), 0);
  EXPECT_EQ(F.Tokens.BlockStart(), 77);
}

// After the first 16 literals nearly all the data is the byte 255, so a wrong distance could still
// inflate to the right bytes. The tokens are therefore compared one by one, and zlib then confirms
// the stream independently.
TEST(LZStream, EncodesEveryLengthAndDistanceSoThatAnInflaterReadsThemBack) {
  TTokenFixture F;
  std::vector<TDecodedToken> Put;
  auto Literal = [&](uint8_t B) {
    F.Tokens.PutLiteral(B);
    Put.push_back({false, B, 1, 0, 0});
  };
  auto Match = [&](int32_t L, int32_t D) {
    F.Tokens.PutMatch(L, D);
    Put.push_back({true, 0, L, D, 0});
  };
  for (int B = 0; B < 256; B += 17) Literal(static_cast<uint8_t>(B));
  // 16 literals and 130 x 258 bytes give 33556 bytes of history, more than the largest distance of
  // 32768.
  for (int I = 0; I < 130; ++I) Match(258, 1);  // enough history for every distance
  // Many of these lie on either side of a change of symbol, such as 256 (symbol 15) and 257
  // (symbol 16).
  const int32_t Distances[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 16, 17, 24, 25, 33, 48, 49, 64, 65, 96, 97, 128,
                               129, 192, 193, 256, 257, 384, 385, 512, 513, 768, 769, 1024, 1025, 1536, 1537, 2048,
                               2049, 3072, 3073, 4096, 4097, 6144, 6145, 8192, 8193, 12288, 12289, 16384, 16385,
                               24576, 24577, 32767, 32768};
  size_t K = 0;
  for (int32_t L = 3; L <= 258; ++L) Match(L, Distances[K++ % std::size(Distances)]);
  // D % 256 is 0 to 255, so the length stays within 3 to 258: distance 32767 gets length 258.
  for (int32_t D : Distances) Match(3 + D % 256, D);

  TMemoryStream Dest;
  TCvDfOutBitStream Bits(&Dest);
  // Bit 0 marks the final block, and the next two bits hold block type 1, the fixed codes: 1 + (1
  // << 1) = 3.
  Bits.WriteBits(3, 3);  // final block with the fixed codes
  F.Tokens.Encode(Bits, StaticLiteralTree(), StaticDistanceTree());
  const uint32_t End = StaticLiteralTree().Encode(256);
  // Encode on the token buffer leaves out the end-of-block code, so it is written here. The tree
  // packs the code in the low 16 bits and its length in the 8 bits above.
  Bits.WriteBits(End & 0xFFFF, static_cast<int32_t>((End >> 16) & 0xFF));
  Bits.Finish();

  const TDecodedStream Back = DecodeDeflate(Dest.Bytes());
  ASSERT_EQ(Back.Blocks.size(), 1u);
  const std::vector<TDecodedToken>& Got = Back.Blocks[0].Tokens;
  ASSERT_EQ(Got.size(), Put.size());
  for (size_t I = 0; I < Put.size(); ++I) {
    EXPECT_EQ(Got[I].IsMatch, Put[I].IsMatch) << I;
    EXPECT_EQ(Got[I].Literal, Put[I].Literal) << I;
    EXPECT_EQ(Got[I].Length, Put[I].Length) << I;
    EXPECT_EQ(Got[I].Distance, Put[I].Distance) << I;
  }
  EXPECT_TRUE(ZlibInflateRaw(Dest.Bytes()) == Back.Data);
}

TEST(LZStream, ReadBlockBytesRereadsTheSourceAndRestoresItsPosition) {
  TMemoryStream Source;
  Source.WriteBuffer("0123456789abcdef", 16);
  Source.SetPosition(0);
  TCvDfInputWindow Window(Source, 0, 32768, 32);
  TCvDfLZStream Tokens(Window);
  // Taken after the window is built, so that only the effect of the re-reads is measured.
  const int64_t Position = Source.Position();
  Tokens.ResetBlock(5);
  char Buffer[4] = {};
  Tokens.ReadBlockBytes(Buffer, 3);
  EXPECT_EQ(std::string(Buffer, 3), "567");
  // Reads follow one another from the block start: the first took offsets 5 to 7, so this one
  // takes 8 to 11. Only four bytes are then left, and the request for 8 must raise.
  Tokens.ReadBlockBytes(Buffer, 4);
  EXPECT_EQ(std::string(Buffer, 4), "89ab");
  EXPECT_EQ(Source.Position(), Position);
  EXPECT_THROW(Tokens.ReadBlockBytes(Buffer, 8), EReadError);  // past the end of the source
}
