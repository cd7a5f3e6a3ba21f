// The Deflate driver: options, the main loop with lazy matching, block ends, and the choice
// and writing of stored, fixed-code and dynamic blocks.
#include "Deflate.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "CodeLenStream.h"
#include "Crc32.h"
#include "DeflateFormat.h"
#include "HuffmanTree.h"
#include "InputWindow.h"
#include "LZStream.h"
#include "OutBitStream.h"
#include "PackageMerge.h"
#include "SplitSearch.h"

using namespace DeflateFormat;

namespace {

constexpr int32_t StoredChunk = 65535;  // the most a stored block's LEN can say
constexpr int32_t FarThreeByteMatch = 4096;  // a 3-byte match further back is not used

// The block writers of one compression run, over its token buffer and bit stream.
class TDeflateBlockWriter {
public:
  TDeflateBlockWriter(TCvDfLZStream& Tokens, TCvDfOutBitStream& Bits) : FTokens(Tokens), FBits(Bits) {}

  // Stores the block's Size source bytes in chunks of up to 65535 bytes; only the last chunk
  // of a final block carries the final bit. Size 0 still writes one (empty) block.
  void WriteStoredBlock(bool Final, int32_t Size) {
    if (!FWork) FWork = std::make_unique_for_overwrite<uint8_t[]>(65536);
    do {
      const int32_t Chunk = std::min(Size, StoredChunk);
      Size -= Chunk;
      FBits.WriteBits((Final && Size == 0) ? 1 : 0, 3);  // block type 00
      FBits.ByteAlign();
      const uint32_t Len = static_cast<uint32_t>(Chunk);
      const uint32_t NLen = ~Len & 0xFFFF;
      const uint8_t Header[4] = {static_cast<uint8_t>(Len), static_cast<uint8_t>(Len >> 8), static_cast<uint8_t>(NLen),
                                 static_cast<uint8_t>(NLen >> 8)};
      FBits.WriteBuffer(Header, 4);
      FTokens.ReadBlockBytes(FWork.get(), Chunk);
      FBits.WriteBuffer(FWork.get(), Chunk);
    } while (Size > 0);
  }

  void WriteStaticBlock(bool Final) {
    FBits.WriteBits(Final ? 3 : 2, 3);  // block type 01
    FTokens.Encode(FBits, StaticLiteralTree(), StaticDistanceTree());
    WriteEndOfBlock(StaticLiteralTree());
  }

  void WriteEndOfBlock(const TCvDfDecodeHuffmanTree& Table) {
    const uint32_t Entry = Table.Encode(EndOfBlock);
    FBits.WriteBits(Entry & 0xFFFF, static_cast<int32_t>((Entry >> 16) & 0xFF));
  }

  // A block with its own codes; with Choose, a stored or fixed-code block instead when
  // strictly cheaper.
  void WriteDynamicBlock(bool Final, bool Choose) {
    // Literal/length lengths, then the distance lengths without a gap.
    std::fill(std::begin(FLengths), std::end(FLengths), 0);
    GenerateCodeLengths(15, {FTokens.LitLenCounts(), LiteralLengthSymbols}, FLengths, 0);
    FLitCount = LiteralLengthSymbols;
    while (FLengths[FLitCount - 1] == 0) --FLitCount;
    GenerateCodeLengths(15, {FTokens.DistCounts(), DistanceCountSlots}, FLengths, FLitCount);
    FDistCount = DistanceCountSlots;
    while (FDistCount > 1 && FLengths[FLitCount + FDistCount - 1] == 0) --FDistCount;

    TCvDfCodeLenStream Runs;
    Runs.BuildRuns(FLengths, FLitCount + FDistCount);
    GenerateCodeLengths(7, {Runs.RunCounts(), CodeLengthSymbols}, FCodeLengthLengths, 0);
    FClCount = CodeLengthSymbols;
    while (FClCount > 4 && FCodeLengthLengths[CodeLengthOrder[FClCount - 1]] == 0) --FClCount;

    if (Choose) {
      const int32_t Dynamic = CalcDynamicBitCount(Runs);
      const int32_t Fixed = FTokens.StaticBitCount();
      const int32_t Stored = (FTokens.CoveredBytes() + 4) * 8;
      if (Fixed < Dynamic) {
        if (Stored < Fixed) {
          WriteStoredBlock(Final, FTokens.CoveredBytes());
        } else {
          WriteStaticBlock(Final);
        }
        return;
      }
      if (Stored < Dynamic) {
        WriteStoredBlock(Final, FTokens.CoveredBytes());
        return;
      }
    }

    TCvDfDecodeHuffmanTree CodeLengthTable(CodeLengthSymbols, 7, huEncoding);
    CodeLengthTable.Build(FCodeLengthLengths, 0, CodeLengthSymbols, {}, CodeLengthSymbols);
    TCvDfDecodeHuffmanTree LitLenTable(LiteralLengthSymbols, 15, huEncoding);
    LitLenTable.Build(FLengths, 0, FLitCount, LengthExtra, FirstLengthSymbol);
    TCvDfDecodeHuffmanTree DistTable(DistanceSymbols, 15, huEncoding);
    DistTable.Build(FLengths, FLitCount, FDistCount, DistanceExtra, 0);

    FBits.WriteBits(Final ? 5 : 4, 3);  // block type 10
    FBits.WriteBits(static_cast<uint32_t>((FLitCount - 257) + (FDistCount - 1) * 32 + (FClCount - 4) * 1024), 14);
    for (int32_t P = 0; P < FClCount; ++P) {
      FBits.WriteBits(static_cast<uint32_t>(FCodeLengthLengths[CodeLengthOrder[P]]), 3);
    }
    Runs.EncodeRuns(FBits, CodeLengthTable);
    FTokens.Encode(FBits, LitLenTable, DistTable);
    WriteEndOfBlock(LitLenTable);
  }

private:
  // Size in bits of the block in dynamic form, without the 3-bit block header.
  int32_t CalcDynamicBitCount(const TCvDfCodeLenStream& Runs) const {
    const uint32_t* RunCounts = Runs.RunCounts();
    const int32_t* Cl = FCodeLengthLengths;
    int32_t Bits = 14 + 3 * FClCount;
    Bits += static_cast<int32_t>(RunCounts[16]) * (Cl[16] + 2);
    Bits += static_cast<int32_t>(RunCounts[17]) * (Cl[17] + 3);
    Bits += static_cast<int32_t>(RunCounts[18]) * (Cl[18] + 7);
    for (int32_t P = 3; P < FClCount; ++P) {
      const int32_t Symbol = CodeLengthOrder[P];
      Assert(Symbol <= 15, "CalcDynamicBitCount: the index array of codelengths is corrupted");
      Bits += static_cast<int32_t>(RunCounts[Symbol]) * Cl[Symbol];
    }
    const uint32_t* LitLenCounts = FTokens.LitLenCounts();
    for (int32_t S = 0; S < std::min(FLitCount, 285); ++S) {
      const int32_t Extra = S >= FirstLengthSymbol ? LengthExtra[S - FirstLengthSymbol] : 0;
      Bits += static_cast<int32_t>(LitLenCounts[S]) * (FLengths[S] + Extra);
    }
    if (FLitCount == 286) Bits += static_cast<int32_t>(LitLenCounts[285]) * FLengths[285];
    const uint32_t* DistCounts = FTokens.DistCounts();
    for (int32_t D = 0; D < FDistCount; ++D) {
      Bits += static_cast<int32_t>(DistCounts[D]) * (FLengths[FLitCount + D] + DistanceExtra[D]);
    }
    return Bits;
  }

  TCvDfLZStream& FTokens;
  TCvDfOutBitStream& FBits;
  std::unique_ptr<uint8_t[]> FWork;  // stored blocks' bytes, reused between blocks
  int32_t FLengths[LiteralLengthSymbols + DistanceCountSlots] = {};
  int32_t FCodeLengthLengths[CodeLengthSymbols] = {};
  int32_t FLitCount = 0;
  int32_t FDistCount = 0;
  int32_t FClCount = 0;
};

bool IsPowerOfTwoUpTo32768(uint32_t Value) { return Value != 0 && Value <= 32768 && (Value & (Value - 1)) == 0; }

}  // namespace

namespace {

// The driver loop's view of a single window.
class TWindowSearch {
public:
  explicit TWindowSearch(TCvDfInputWindow& Window) : FWindow(Window) {}
  int32_t KeyLength() const { return FWindow.KeyLength(); }
  bool FindBestMatch(int32_t SufficientLength, const TCvDfMatchInfo& Pending, TCvDfMatchInfo& Match) {
    return FWindow.FindBestMatch(SufficientLength, Pending.Length, Match);
  }
  void StepOne() { FWindow.StepOne(); }
  void Advance(int32_t Count, int32_t HashCount) { FWindow.Advance(Count, HashCount); }
  uint8_t CurrentByte() const { return FWindow.CurrentByte(); }
  uint8_t TakeByte() { return FWindow.TakeByte(); }
  int64_t StreamOffset() const { return FWindow.StreamOffset(); }
  void SetChainLimit(int32_t Value) { FWindow.SetChainLimit(Value); }
  void SettingsChanged(int32_t, int32_t, int32_t) {}

private:
  TCvDfInputWindow& FWindow;
};

// The main loop with lazy matching: the one place where tokens are put, blocks are cut and
// the text rule is applied, whether the search results come from one window or from the
// split search. Returns after the final block.
template <typename TSearch>
void CompressTokens(bool StaticOnly, bool Choose, TSearch& Window, TCvDeflateHelper& Settings, TCvDfLZStream& Tokens,
                    TDeflateBlockWriter& Writer) {
  int32_t SufficientLength = Settings.SufficientLength();
  int32_t LazyLimit = Settings.LazyLimit();
  TCvDfMatchInfo Pending;  // found but not yet emitted; Length 0: none
  TCvDfMatchInfo Found;
  bool BlockFull = false;
  bool TextCheck = true;

  while (Window.KeyLength() == 3) {
    // Text rule: plain text (no 0x00 literal in the block by the time it covers 1024 bytes)
    // under the normal preset gets twice the search effort.
    if (TextCheck && Tokens.CoveredBytes() == 1024) {
      if (Settings.Preset() == 'n' && Tokens.LitLenCounts()[0] == 0) {
        Settings.SetSufficientLength(Settings.SufficientLength() * 2);
        Settings.SetLazyLimit(Settings.LazyLimit() * 2);
        Settings.SetChainLimit(Settings.ChainLimit() * 2);
        Window.SetChainLimit(Settings.ChainLimit());
        SufficientLength = Settings.SufficientLength();
        LazyLimit = Settings.LazyLimit();
        Window.SettingsChanged(SufficientLength, LazyLimit, Settings.ChainLimit());
      }
      TextCheck = false;
    }

    if (BlockFull) {
      if (StaticOnly) {
        Writer.WriteStaticBlock(false);
      } else {
        Writer.WriteDynamicBlock(false, Choose);
      }
      // A pending match's first byte belongs to the next block.
      Tokens.ResetBlock(Window.StreamOffset() - (Pending.Length != 0 ? 1 : 0));
      BlockFull = false;
    }

    const bool IsFound = Window.FindBestMatch(SufficientLength, Pending, Found);

    if (IsFound) {
      // The new match is longer than the pending one: the pending one shrinks to its literal.
      if (Pending.Length != 0) BlockFull = Tokens.PutLiteral(Pending.Literal);
      Pending = Found;
      Window.StepOne();
      if (Pending.Length >= LazyLimit) {
        // Long enough: emit it without looking at the next position. This assignment of the
        // block-full flag replaces the one above.
        BlockFull = Tokens.PutMatch(Pending.Length, Pending.Distance);
        Window.Advance(Pending.Length - 1, Pending.Length - 1);
        Pending.Length = 0;
      }
    } else {
      if (Pending.Length != 0) {
        BlockFull = Tokens.PutMatch(Pending.Length, Pending.Distance);
        // The byte after the match start was inserted by this step's search.
        Window.Advance(Pending.Length - 1, Pending.Length - 2);
      } else {
        BlockFull = Tokens.PutLiteral(Window.CurrentByte());
        Window.StepOne();
      }
      Pending.Length = 0;
    }
  }

  // Tail: fewer than 3 bytes are left. A pending match then covers exactly the last two.
  if (Pending.Length != 0) {
    Assert(Pending.Length == 3, "DeflateStaticDynamic: previous match should be length 3");
    Tokens.PutMatch(Pending.Length, Pending.Distance);
  } else {
    while (Window.KeyLength() > 0) Tokens.PutLiteral(Window.TakeByte());
  }

  if (StaticOnly) {
    Writer.WriteStaticBlock(true);
  } else {
    Writer.WriteDynamicBlock(true, Choose);
  }
}

// From this many bytes on (the source's size from its position, known before any byte is
// read), an input is searched by two threads unless told otherwise. Below it, starting the
// thread and the segments' first windows cost more than they save.
constexpr int64_t SplitThreshold = 1 << 20;

// Held by the one input of the process that two threads search when the caller leaves the
// choice to the size. A caller that compresses several files at once (the archive's
// read-ahead, a worker per file) already keeps the processors busy: a second thread for
// each large file would only compete for them and hold a split search's memory (segments,
// records, two more windows: some 5 MB) per file. The bytes are the same either way.
class TSplitSearchTurn {
public:
  TSplitSearchTurn() : FHeld(!Taken.exchange(true)) {}
  ~TSplitSearchTurn() {
    if (FHeld) Taken = false;
  }
  TSplitSearchTurn(const TSplitSearchTurn&) = delete;
  TSplitSearchTurn& operator=(const TSplitSearchTurn&) = delete;
  bool Held() const { return FHeld; }

private:
  static inline std::atomic<bool> Taken{false};
  const bool FHeld;
};

}  // namespace

uint32_t DeflateStaticDynamic(bool StaticOnly, bool Choose, TStream& aSource, TCvDeflateHelper& Settings,
                              TStream& aDest, const TCvDeflateThreads& Threads) {
  TCvDfOutBitStream Bits(&aDest);
  bool Split = Threads.Workers >= 2;
  std::optional<TSplitSearchTurn> Turn;
  if (Threads.Workers == 0) {
    // The declared size where the caller gave one (a file's is asked of the system once, by
    // the caller), else the stream's; the choice changes the time, never the bytes.
    const int64_t Size = Settings.SourceSize() > 0 ? Settings.SourceSize() : aSource.Size() - aSource.Position();
    if (Size >= SplitThreshold) Split = Turn.emplace().Held();
  }
  if (!Split) {
    TCvDfInputWindow Window(aSource, Settings.SourceSize(), static_cast<int32_t>(Settings.SlidingWindowSize()),
                            Settings.ChainLimit());
    if (Settings.OnProgressPercent()) Window.SetOnProgressPercent(Settings.OnProgressPercent());
    // A 3-byte match far back costs more than its three literals: the window reports none.
    Window.SetThreeByteMatchReach(FarThreeByteMatch);
    TCvDfLZStream Tokens(Window);
    TDeflateBlockWriter Writer(Tokens, Bits);
    TWindowSearch Search(Window);
    CompressTokens(StaticOnly, Choose, Search, Settings, Tokens, Writer);
    Bits.Finish();
    return Window.FinalChecksum();
  }

  TCvDfSplitSearch::TParams Params;
  Params.SourceSize = Settings.SourceSize();
  Params.WindowSize = static_cast<int32_t>(Settings.SlidingWindowSize());
  Params.SufficientLength = Settings.SufficientLength();
  Params.LazyLimit = Settings.LazyLimit();
  Params.ChainLimit = Settings.ChainLimit();
  Params.ThreeByteMatchReach = FarThreeByteMatch;
  if (Threads.SegmentSize > 0) Params.SegmentSize = Threads.SegmentSize;
  if (Threads.Overlap >= 0) Params.Overlap = Threads.Overlap;
  Params.OnProgressPercent = Settings.OnProgressPercent();
  TCvDfSplitSearch Search(aSource, Params);
  TCvDfLZStream Tokens(
      [&Search](void* Buffer, int32_t Count, int64_t Offset) { Search.ReadSourceAt(Buffer, Count, Offset); }, 0);
  TDeflateBlockWriter Writer(Tokens, Bits);
  CompressTokens(StaticOnly, Choose, Search, Settings, Tokens, Writer);
  Bits.Finish();
  return Search.FinalChecksum();
}

uint32_t DeflateStoredOnly(TStream& aSource, TStream& aDest, TCvDeflateHelper& Settings) {
  // The next chunk is read before the current one is written, so that the final bit lands on
  // the chunk that really ends the source, whatever the size the caller expected.
  std::vector<uint8_t> Current(StoredChunk);
  std::vector<uint8_t> Next(StoredChunk);
  const TCvProgressPercentEvent& Progress = Settings.OnProgressPercent();
  uint32_t Crc = Crc32Start;
  int64_t Total = 0;
  int32_t Count = std::max(0, aSource.Read(Current.data(), StoredChunk));
  for (;;) {
    const int32_t NextCount = Count > 0 ? std::max(0, aSource.Read(Next.data(), StoredChunk)) : 0;
    if (Count > 0 && Progress) {
      Total += Count;
      Progress(ProgressPercent(Total, Settings.SourceSize()));
    }
    UpdateCrc32(Crc, Current.data(), Count);
    const uint32_t Len = static_cast<uint32_t>(Count);
    const uint32_t NLen = ~Len & 0xFFFF;
    const uint8_t Header[5] = {static_cast<uint8_t>(NextCount == 0 ? 1 : 0), static_cast<uint8_t>(Len),
                               static_cast<uint8_t>(Len >> 8), static_cast<uint8_t>(NLen),
                               static_cast<uint8_t>(NLen >> 8)};
    aDest.WriteBuffer(Header, 5);
    aDest.WriteBuffer(Current.data(), Count);
    if (NextCount == 0) break;
    Current.swap(Next);
    Count = NextCount;
  }
  return ~Crc;
}

uint32_t Deflate(TStream* aSource, TStream* aDest, TCvDeflateHelper* aHelper) {
  return Deflate(aSource, aDest, aHelper, TCvDeflateThreads{});
}

uint32_t Deflate(TStream* aSource, TStream* aDest, TCvDeflateHelper* aHelper, const TCvDeflateThreads& Threads) {
  Assert(aSource != nullptr, "Deflate: aSource stream cannot be nil");
  Assert(aDest != nullptr, "Deflate: aDest stream cannot be nil");
  if (aHelper != nullptr) {
    Assert((aHelper->Options() & 7) != 0, "Deflate: aHelper.Options must enable some kind of archiving");
  }

  TCvDeflateHelper Settings;
  if (aHelper != nullptr) Settings.Assign(*aHelper);
  // Larger windows would give distances that Deflate cannot express; others break the
  // window's position arithmetic.
  Assert(IsPowerOfTwoUpTo32768(Settings.SlidingWindowSize()),
         "Deflate: aHelper.SlidingWindowSize must be a power of two up to 32768");
  if (!Settings.PassPhrase().empty()) {
    // Writing plain data for an item meant to be encrypted would leak it.
    throw ECvDeflateError("Corvala deflate error. (Internal cause: encryption is not supported)");
  }

  const int64_t SourceStart = aSource->Position();
  const int64_t DestStart = aDest->Position();
  if (!Settings.OnProgressPercent()) {
    Settings.SetOnProgressPercent(nullptr);
    Settings.SetSourceSize(0);
  } else if (Settings.SourceSize() == -1) {
    Settings.SetSourceSize(aSource->Size() - SourceStart);
  }
  if ((Settings.Options() & dfLazyMatching) == 0) Settings.SetLazyLimit(0);  // the setter makes it 4
  if (Settings.SufficientLength() == -1) Settings.SetSufficientLength(INT32_MAX);
  if (Settings.LazyLimit() == -1) Settings.SetLazyLimit(INT32_MAX);
  if (Settings.ChainLimit() == -1) Settings.SetChainLimit(INT32_MAX);

  uint32_t Crc;
  try {
    switch (Settings.Options() & 7) {
      case 1: Crc = DeflateStoredOnly(*aSource, *aDest, Settings); break;
      case 2: Crc = DeflateStaticDynamic(true, false, *aSource, Settings, *aDest, Threads); break;
      case 4: Crc = DeflateStaticDynamic(false, false, *aSource, Settings, *aDest, Threads); break;
      default: Crc = DeflateStaticDynamic(false, true, *aSource, Settings, *aDest, Threads); break;
    }
  } catch (const ECvInternalDeflateError& E) {
    throw ECvDeflateError("Corvala deflate error. (Internal cause: " + E.Message() + ")");
  }

  if (aHelper != nullptr) {
    aHelper->SetInputCount(aSource->Position() - SourceStart);
    aHelper->SetOutputCount(aDest->Position() - DestStart);
  }
  return Crc;
}
