// Test support: Deflate on bytes, the zlib oracle, data generators and the stream reader.
#include "DeflateTestSupport.h"

#include <zlib.h>

#include <array>
#include <stdexcept>

#include "Deflate.h"
#include "Streams.h"

TBytes ToBytes(const std::string& Text) { return TBytes(Text.begin(), Text.end()); }

// Stops just before the line number, so callers compare with starts_with and do not depend on
// where the assertion stands.
std::string AssertionPrefix(const std::string& Message, const std::string& Module) {
  return Message + " (deflate\\" + Module + ", line ";
}

// SetPreset ignores a letter that is already the current name, and a fresh record is named 'n'
// while holding 8/32/16. Going through '0' first makes 'n' really set 16/32/24. It also affects
// the options: 'f' gives 0x07 this way, but 0x0F on a fresh record.
TCvDeflateHelper PresetHelper(char Letter) {
  TCvDeflateHelper Helper;
  Helper.SetPreset('0');
  Helper.SetPreset(Letter);
  return Helper;
}

// Works on its own copy of the helper, so the caller's record keeps its counts; read them from the
// result instead. Settings such as the source size and the progress callback come along with the
// copy.
TDeflateResult DeflateBytes(const TBytes& Input, TCvDeflateHelper Helper) {
  TMemoryStream Source;
  if (!Input.empty()) Source.WriteBuffer(Input.data(), static_cast<int32_t>(Input.size()));
  // Deflate reads from the current position, which writing has left at the end.
  Source.SetPosition(0);
  TMemoryStream Dest;
  TDeflateResult Result;
  Result.Crc = Deflate(&Source, &Dest, &Helper);
  Result.Output = Dest.Bytes();
  Result.InputCount = Helper.InputCount();
  Result.OutputCount = Helper.OutputCount();
  return Result;
}

TDeflateResult DeflateBytes(const TBytes& Input, char Preset) { return DeflateBytes(Input, PresetHelper(Preset)); }

TBytes ZlibInflateRaw(const TBytes& Data) {
  z_stream Z{};
  // Negative window bits tell zlib to expect raw Deflate data without header or checksum; 15
  // allows the full 32768-byte window.
  if (inflateInit2(&Z, -15) != Z_OK) throw std::runtime_error("inflateInit2 failed");
  TBytes Out;
  std::array<uint8_t, 65536> Chunk;
  Z.next_in = const_cast<Bytef*>(Data.data());
  Z.avail_in = static_cast<uInt>(Data.size());
  int Rc;
  do {
    Z.next_out = Chunk.data();
    Z.avail_out = static_cast<uInt>(Chunk.size());
    Rc = inflate(&Z, Z_NO_FLUSH);
    Out.insert(Out.end(), Chunk.data(), Chunk.data() + (Chunk.size() - Z.avail_out));
  } while (Rc == Z_OK && !(Z.avail_in == 0 && Z.avail_out != 0));
  // The remaining count and the message are read before inflateEnd, and the state is released
  // before either check can throw.
  const uInt Left = Z.avail_in;
  const std::string Message = Z.msg != nullptr ? Z.msg : "";
  inflateEnd(&Z);
  if (Rc != Z_STREAM_END) throw std::runtime_error("zlib inflate failed: rc " + std::to_string(Rc) + " " + Message);
  if (Left != 0) throw std::runtime_error("bytes after the end of the Deflate stream: " + std::to_string(Left));
  return Out;
}

uint32_t ZlibCrc32(const TBytes& Data) {
  return static_cast<uint32_t>(crc32(0L, Data.data(), static_cast<uInt>(Data.size())));
}

namespace {
// A linear congruential generator modulo 2^64, written out so that a seed gives the same data with
// every standard library. The shift keeps the upper 31 bits, since the low bits of such a
// generator repeat after short periods.
struct TLcg {
  uint64_t State;
  uint32_t Next() {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(State >> 33);
  }
};
}  // namespace

TBytes RandomBytes(size_t Size, uint64_t Seed) {
  TLcg R{Seed};
  TBytes Out(Size);
  for (uint8_t& B : Out) B = static_cast<uint8_t>(R.Next() >> 7);
  return Out;
}

TBytes TextLike(size_t Size, uint64_t Seed) {
  static const char* const Words[] = {"the",     "settings", "file",   "of",      "a",        "user",   "is",
                                      "copied",  "into",     "archive", "folder", "when",     "export", "runs",
                                      "and",     "each",     "item",   "carries", "its",      "CRC",    "value",
                                      "[Paths]", "Data=",    "C:\\",   "true",    "false",    "<xml>",  "</xml>"};
  TLcg R{Seed};
  TBytes Out;
  Out.reserve(Size + 16);
  while (Out.size() < Size) {
    // Each word takes a draw for the word, one for the separator and one for the digit, plus a
    // fourth if a digit follows. Adding or reordering draws changes all the text after that point,
    // and with it the inputs of the tests.
    const char* W = Words[R.Next() % (sizeof(Words) / sizeof(Words[0]))];
    while (*W != 0) Out.push_back(static_cast<uint8_t>(*W++));
    const uint32_t Sep = R.Next() % 12;
    Out.push_back(Sep == 0 ? '\n' : Sep == 1 ? '=' : ' ');
    if (R.Next() % 50 == 0) Out.push_back(static_cast<uint8_t>('0' + R.Next() % 10));
  }
  // The last word may overshoot by a few bytes, so the text can end in the middle of a word.
  Out.resize(Size);
  return Out;
}

TBytes MixedBytes(size_t Size, uint64_t Seed) {
  TLcg R{Seed};
  TBytes Out;
  Out.reserve(Size + 300);
  while (Out.size() < Size) {
    // Kind 0 is a run of one byte, 1 a copy of earlier data, 2 and 3 noise. Kind 1 also falls back
    // to noise until more than 10 bytes exist.
    const uint32_t Kind = R.Next() % 4;
    const size_t Length = 1 + R.Next() % 300;
    if (Kind == 0) {
      Out.insert(Out.end(), Length, static_cast<uint8_t>(R.Next()));
    } else if (Kind == 1 && Out.size() > 10) {
      // Distances go up to 40000, so some copies lie beyond the 32768 bytes a Deflate match can
      // reach.
      const size_t Distance = 1 + R.Next() % std::min<size_t>(Out.size(), 40000);
      for (size_t I = 0; I < Length; ++I) Out.push_back(Out[Out.size() - Distance]);
    } else {
      for (size_t I = 0; I < Length; ++I) Out.push_back(static_cast<uint8_t>(R.Next() >> 5));
    }
  }
  Out.resize(Size);
  return Out;
}

namespace {

// Reads bits from the lowest of each byte upwards. FPos and FBit name the next unread bit, with
// FBit between 0 and 7. Only a reference to the data is kept, so the data must outlive the reader.
class TBitReader {
public:
  explicit TBitReader(const TBytes& Data) : FData(Data) {}
  uint32_t Bits(int Count) {
    uint32_t V = 0;
    // The first bit read becomes the lowest: 1, 1, 0 gives 3.
    for (int I = 0; I < Count; ++I) V |= static_cast<uint32_t>(Bit()) << I;
    return V;
  }
  int Bit() {
    if (FPos >= FData.size()) throw std::runtime_error("Deflate stream ends early");
    const int B = (FData[FPos] >> FBit) & 1;
    if (++FBit == 8) {
      FBit = 0;
      ++FPos;
    }
    return B;
  }
  void AlignToByte() {
    if (FBit != 0) {
      FBit = 0;
      ++FPos;
    }
  }
  // Ignores FBit, so AlignToByte must come first whenever bits have been read.
  uint8_t Byte() {
    if (FPos >= FData.size()) throw std::runtime_error("Deflate stream ends early");
    return FData[FPos++];
  }
  // A byte read in part counts as used: 18 bits make 3 bytes.
  size_t BytesUsed() const { return FPos + (FBit != 0 ? 1 : 0); }

private:
  const TBytes& FData;
  size_t FPos = 0;
  int FBit = 0;
};

// A canonical code read back bit by bit: codes are read most significant bit first.
class THuffmanDecoder {
public:
  // Sorts the symbols by code length and, within a length, by value, which is the order of
  // canonical codes. Lengths {2, 1, 0, 2} give FSymbols 1, 0, 3.
  explicit THuffmanDecoder(const std::vector<int>& Lengths) {
    for (int L : Lengths) {
      if (L < 0 || L > 15) throw std::runtime_error("code length out of range");
      ++FCount[L];
    }
    // Symbols of length 0 have no code; counting them would shift the offsets of all the others.
    FCount[0] = 0;
    int Offsets[16] = {};
    for (int L = 1; L < 16; ++L) Offsets[L] = Offsets[L - 1] + FCount[L - 1];
    FSymbols.resize(Lengths.size());
    for (size_t S = 0; S < Lengths.size(); ++S) {
      if (Lengths[S] != 0) FSymbols[static_cast<size_t>(Offsets[Lengths[S]]++)] = static_cast<int>(S);
    }
  }
  int Decode(TBitReader& In) const {
    int Code = 0, First = 0, Index = 0;
    for (int L = 1; L < 16; ++L) {
      Code |= In.Bit();
      const int Count = FCount[L];
      // First is the lowest code of length L and Index the place of its symbol. With lengths {2,
      // 1, 0, 2}, bits 1, 1 fail at L = 1 and leave Index 1 and First 2; then Code is 3, and
      // FSymbols[1 + 1] gives symbol 3.
      if (Code - Count < First) return FSymbols[static_cast<size_t>(Index + (Code - First))];
      Index += Count;
      First = (First + Count) << 1;
      Code <<= 1;
    }
    throw std::runtime_error("invalid Huffman code");
  }

private:
  int FCount[16] = {};
  std::vector<int> FSymbols;
};

// Indexed by symbol minus 257; the extra bits are added to the base. Symbol 266 has base 13 and
// one extra bit, so it means 13 or 14.
const uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t DistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t DistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void DecodeTokens(TBitReader& In, const THuffmanDecoder& Lit, const THuffmanDecoder& Dist, TDecodedBlock& Block,
                  TBytes& Data) {
  for (;;) {
    const int Symbol = Lit.Decode(In);
    if (Symbol < 256) {
      Block.Tokens.push_back({false, static_cast<uint8_t>(Symbol), 1, 0, static_cast<int64_t>(Data.size())});
      Data.push_back(static_cast<uint8_t>(Symbol));
      continue;
    }
    if (Symbol == 256) return;
    // The fixed code has 288 symbols, so 286 and 287 can be decoded although the length tables end
    // at 285.
    if (Symbol > 285) throw std::runtime_error("invalid length symbol");
    const int Length = LengthBase[Symbol - 257] + static_cast<int>(In.Bits(LengthExtra[Symbol - 257]));
    const int D = Dist.Decode(In);
    if (D > 29) throw std::runtime_error("invalid distance symbol");
    const int Distance = DistBase[D] + static_cast<int>(In.Bits(DistExtra[D]));
    // Data holds the output of all blocks so far, so a match may reach into an earlier block but
    // not before the start, where the subtraction below would wrap.
    if (static_cast<size_t>(Distance) > Data.size()) throw std::runtime_error("distance before the start");
    Block.Tokens.push_back({true, 0, Length, Distance, static_cast<int64_t>(Data.size())});
    // Copies byte by byte because the match may overlap its own output: distance 1 and length 5
    // repeat the last byte five times.
    for (int I = 0; I < Length; ++I) Data.push_back(Data[Data.size() - static_cast<size_t>(Distance)]);
  }
}

}  // namespace

TDecodedStream DecodeDeflate(const TBytes& Stream) {
  TDecodedStream Result;
  TBitReader In(Stream);
  bool Final = false;
  while (!Final) {
    TDecodedBlock Block;
    Final = In.Bit() != 0;
    Block.Final = Final;
    Block.Type = static_cast<TBlockType>(In.Bits(2));
    Block.Start = static_cast<int64_t>(Result.Data.size());
    if (Block.Type == btStored) {
      In.AlignToByte();
      const uint32_t Len = In.Byte() | (In.Byte() << 8);
      const uint32_t NLen = In.Byte() | (In.Byte() << 8);
      if ((Len ^ 0xFFFF) != NLen) throw std::runtime_error("stored block: NLEN is not the complement of LEN");
      for (uint32_t I = 0; I < Len; ++I) Result.Data.push_back(In.Byte());
    } else if (Block.Type == btFixed) {
      std::vector<int> Lit(288), Dist(30, 5);
      for (int S = 0; S < 288; ++S) Lit[static_cast<size_t>(S)] = S < 144 ? 8 : S < 256 ? 9 : S < 280 ? 7 : 8;
      DecodeTokens(In, THuffmanDecoder(Lit), THuffmanDecoder(Dist), Block, Result.Data);
    } else if (Block.Type == btDynamic) {
      const int HLit = static_cast<int>(In.Bits(5)) + 257;
      const int HDist = static_cast<int>(In.Bits(5)) + 1;
      const int HCLen = static_cast<int>(In.Bits(4)) + 4;
      static const int Order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
      std::vector<int> ClLengths(19);
      // Lengths arrive in the sequence of Order, and those not sent stay 0. With HCLen 4 only
      // symbols 16, 17, 18 and 0 get one.
      for (int I = 0; I < HCLen; ++I) ClLengths[static_cast<size_t>(Order[I])] = static_cast<int>(In.Bits(3));
      THuffmanDecoder Cl(ClLengths);
      std::vector<int> Lengths;
      // Literal and distance lengths form one sequence, so a repeat may run across the border at
      // HLit; they are separated only afterwards.
      while (static_cast<int>(Lengths.size()) < HLit + HDist) {
        const int Symbol = Cl.Decode(In);
        if (Symbol < 16) {
          Lengths.push_back(Symbol);
        } else if (Symbol == 16) {
          if (Lengths.empty()) throw std::runtime_error("repeat without a previous length");
          const int Prev = Lengths.back();
          for (uint32_t N = 3 + In.Bits(2); N > 0; --N) Lengths.push_back(Prev);
        } else if (Symbol == 17) {
          for (uint32_t N = 3 + In.Bits(3); N > 0; --N) Lengths.push_back(0);
        } else {
          for (uint32_t N = 11 + In.Bits(7); N > 0; --N) Lengths.push_back(0);
        }
      }
      // A repeat can pass the end: with two lengths still due, a run of three leaves one too many.
      if (static_cast<int>(Lengths.size()) != HLit + HDist) throw std::runtime_error("code lengths overrun");
      std::vector<int> Lit(Lengths.begin(), Lengths.begin() + HLit);
      std::vector<int> Dist(Lengths.begin() + HLit, Lengths.end());
      DecodeTokens(In, THuffmanDecoder(Lit), THuffmanDecoder(Dist), Block, Result.Data);
    } else {
      throw std::runtime_error("reserved block type");
    }
    // Size counts decoded bytes, not compressed ones, and must be set before Block is moved away.
    Block.Size = static_cast<int64_t>(Result.Data.size()) - Block.Start;
    Result.Blocks.push_back(std::move(Block));
  }
  Result.CompressedBytes = In.BytesUsed();
  return Result;
}

// Offset may lie inside a match, which is then returned whole, so callers also check its own
// Offset. Stored blocks record no tokens, so an offset in one throws. The reference points into
// Stream, which must outlive it.
const TDecodedToken& TokenAt(const TDecodedStream& Stream, int64_t Offset) {
  for (const TDecodedBlock& Block : Stream.Blocks) {
    if (Offset < Block.Start || Offset >= Block.Start + Block.Size) continue;
    for (const TDecodedToken& T : Block.Tokens) {
      if (Offset >= T.Offset && Offset < T.Offset + T.Length) return T;
    }
  }
  throw std::runtime_error("no token covers offset " + std::to_string(Offset));
}
