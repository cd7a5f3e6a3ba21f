// Benchmark of the Deflate compressor against zlib and libdeflate on the same in-memory data,
// side by side in one run: for each data class and compressor, the compressed size, ratio
// and median speed of several runs, and our speed as a ratio to zlib level 6. Every output
// is inflated by zlib and compared with the input; our CRC-32 is checked against zlib's.
// Also reports the peak memory that one Deflate call allocates.
//   deflate_bench <corpus folder> [runs]
#include <libdeflate.h>
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "Deflate.h"
#include "Streams.h"

namespace {

// Allocation counting, for the peak memory of one Deflate call (two threads may allocate).
std::atomic<size_t> GCurrent{0};
std::atomic<size_t> GPeak{0};

using TBytes = std::vector<uint8_t>;
using TFiles = std::vector<TBytes>;  // a data class: one file, or many small ones

TBytes ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// A read-only stream over bytes owned elsewhere (no copy inside the timed part).
class TViewStream : public TStream {
public:
  explicit TViewStream(const TBytes& Data) : FData(Data) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    const int64_t N = std::max<int64_t>(0, std::min<int64_t>(Count, static_cast<int64_t>(FData.size()) - FPos));
    if (N > 0) std::memcpy(Buffer, FData.data() + FPos, static_cast<size_t>(N));
    FPos += N;
    return static_cast<int32_t>(N);
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    FPos = (Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : static_cast<int64_t>(FData.size())) + Offset;
    return FPos;
  }
  void SetSize(int64_t) override {}

private:
  const TBytes& FData;
  int64_t FPos = 0;
};

// A destination that appends into a buffer reserved ahead.
class TSinkStream : public TStream {
public:
  explicit TSinkStream(TBytes& Out) : FOut(Out) {}
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* Buffer, int32_t Count) override {
    const uint8_t* P = static_cast<const uint8_t*>(Buffer);
    FOut.insert(FOut.end(), P, P + Count);
    return Count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(FOut.size()); }
  void SetSize(int64_t) override {}

private:
  TBytes& FOut;
};

struct TCompressor {
  std::string Name;
  std::function<uint32_t(const TBytes&, TBytes&)> Run;  // returns our CRC-32, 0 for peers
  bool Ours;
};

// The settings as the archive gives them: the preset, the size and a progress handler (the
// compressor keeps the size only with one). The size chooses the tables, never the bytes.
TCvDeflateHelper ArchiveSettings(char Preset, size_t Size) {
  TCvDeflateHelper Helper;
  Helper.SetPreset('0');
  Helper.SetPreset(Preset);
  Helper.SetSourceSize(static_cast<int64_t>(Size));
  Helper.SetOnProgressPercent([](int32_t) {});
  return Helper;
}

// Workers 0: as the program chooses (two threads from 1 MB on).
uint32_t RunOurs(char Preset, int32_t Workers, const TBytes& In, TBytes& Out) {
  TViewStream Source(In);
  TSinkStream Dest(Out);
  TCvDeflateHelper Helper = ArchiveSettings(Preset, In.size());
  TCvDeflateThreads Threads;
  Threads.Workers = Workers;
  return Deflate(&Source, &Dest, &Helper, Threads);
}

uint32_t RunZlib(int Level, const TBytes& In, TBytes& Out) {
  z_stream Z{};
  if (deflateInit2(&Z, Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  Out.resize(deflateBound(&Z, static_cast<uLong>(In.size())));
  Z.next_in = const_cast<Bytef*>(In.data());
  Z.avail_in = static_cast<uInt>(In.size());
  Z.next_out = Out.data();
  Z.avail_out = static_cast<uInt>(Out.size());
  if (deflate(&Z, Z_FINISH) != Z_STREAM_END) std::abort();
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return 0;
}

uint32_t RunLibdeflate(int Level, const TBytes& In, TBytes& Out) {
  libdeflate_compressor* C = libdeflate_alloc_compressor(Level);
  Out.resize(libdeflate_deflate_compress_bound(C, In.size()));
  const size_t N = libdeflate_deflate_compress(C, In.data(), In.size(), Out.data(), Out.size());
  libdeflate_free_compressor(C);
  if (N == 0) std::abort();
  Out.resize(N);
  return 0;
}

TBytes Inflate(const TBytes& Data, size_t Expected) {
  z_stream Z{};
  inflateInit2(&Z, -15);
  TBytes Out(Expected + 1);
  Z.next_in = const_cast<Bytef*>(Data.data());
  Z.avail_in = static_cast<uInt>(Data.size());
  Z.next_out = Out.data();
  Z.avail_out = static_cast<uInt>(Out.size());
  const int Rc = inflate(&Z, Z_FINISH);
  Out.resize(Z.total_out);
  const bool Clean = Rc == Z_STREAM_END && Z.avail_in == 0;
  inflateEnd(&Z);
  if (!Clean) Out.clear();
  return Out;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  const size_t N = V.size();
  return N % 2 == 1 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

}  // namespace

// The replaced operators pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t Size) {
  void* P = std::malloc(Size == 0 ? 1 : Size);
  if (P == nullptr) throw std::bad_alloc();
  const size_t Now = GCurrent += malloc_usable_size(P);
  size_t Peak = GPeak.load();
  while (Now > Peak && !GPeak.compare_exchange_weak(Peak, Now)) {
  }
  return P;
}
void operator delete(void* P) noexcept {
  if (P == nullptr) return;
  GCurrent -= malloc_usable_size(P);
  std::free(P);
}
void operator delete(void* P, size_t) noexcept { operator delete(P); }
void* operator new[](size_t Size) { return operator new(Size); }
void operator delete[](void* P) noexcept { operator delete(P); }
void operator delete[](void* P, size_t) noexcept { operator delete(P); }

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: deflate_bench <corpus folder> [runs]\n");
    return 2;
  }
  const std::filesystem::path Corpus = argv[1];
  const int Runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

  std::vector<std::pair<std::string, TFiles>> Classes;
  for (const char* Name : {"text", "binary", "compressed", "random"}) {
    Classes.push_back({Name, {ReadFile(Corpus / Name)}});
  }
  TFiles Small;
  std::vector<std::filesystem::path> Names;
  for (const auto& E : std::filesystem::directory_iterator(Corpus / "small")) Names.push_back(E.path());
  std::sort(Names.begin(), Names.end());
  for (const auto& P : Names) Small.push_back(ReadFile(P));
  Classes.insert(Classes.begin() + 2, {"small files", Small});

  std::vector<TCompressor> Compressors;
  for (char P : {'n', 'x', 'f', 's'}) {
    Compressors.push_back({std::string("ours ") + P, [P](const TBytes& I, TBytes& O) { return RunOurs(P, 0, I, O); }, true});
    Compressors.push_back(
        {std::string("ours ") + P + " 1 thread", [P](const TBytes& I, TBytes& O) { return RunOurs(P, 1, I, O); }, true});
  }
  for (int L : {1, 6, 9}) {
    Compressors.push_back({"zlib " + std::to_string(L), [L](const TBytes& I, TBytes& O) { return RunZlib(L, I, O); }, false});
  }
  for (int L : {1, 6, 12}) {
    Compressors.push_back(
        {"libdeflate " + std::to_string(L), [L](const TBytes& I, TBytes& O) { return RunLibdeflate(L, I, O); }, false});
  }

  std::printf("| data | bytes | compressor | compressed | ratio | MB/s (median of %d) | speed / zlib 6 | speed / zlib 1 |\n", Runs);
  std::printf("|---|---:|---|---:|---:|---:|---:|---:|\n");
  bool AllGood = true;
  for (auto& [ClassName, Files] : Classes) {
    size_t InBytes = 0;
    for (const TBytes& F : Files) InBytes += F.size();
    std::vector<size_t> Sizes(Compressors.size(), 0);
    std::vector<std::vector<double>> Times(Compressors.size());
    TBytes Out;
    Out.reserve(8 << 20);
    // Verify once, then time the runs interleaved so that drifts of the machine hit all alike.
    for (size_t C = 0; C < Compressors.size(); ++C) {
      for (const TBytes& F : Files) {
        Out.clear();
        const uint32_t Crc = Compressors[C].Run(F, Out);
        Sizes[C] += Out.size();
        if (Inflate(Out, F.size()) != F ||
            (Compressors[C].Ours && Crc != crc32(0L, F.data(), static_cast<uInt>(F.size())))) {
          std::fprintf(stderr, "VERIFY FAILED: %s on %s\n", Compressors[C].Name.c_str(), ClassName.c_str());
          AllGood = false;
        }
      }
    }
    for (int R = 0; R < Runs; ++R) {
      for (size_t C = 0; C < Compressors.size(); ++C) {
        const auto T0 = std::chrono::steady_clock::now();
        for (const TBytes& F : Files) {
          Out.clear();
          Compressors[C].Run(F, Out);
        }
        Times[C].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count());
      }
    }
    const double Zlib6 = Median(Times[5]);
    const double Zlib1 = Median(Times[4]);
    for (size_t C = 0; C < Compressors.size(); ++C) {
      const double T = Median(Times[C]);
      std::printf("| %s | %zu | %s | %zu | %.3f | %.1f | %.2f | %.2f |\n", ClassName.c_str(), InBytes,
                  Compressors[C].Name.c_str(), Sizes[C], static_cast<double>(Sizes[C]) / static_cast<double>(InBytes),
                  static_cast<double>(InBytes) / T / 1e6, Zlib6 / T, Zlib1 / T);
    }
    std::fflush(stdout);
  }

  // Peak memory of one Deflate call on the largest input, over what existed before it.
  std::printf("\n| data | preset | threads | peak memory of one Deflate call (bytes) |\n|---|---|---:|---:|\n");
  for (auto& [ClassName, Files] : Classes) {
    if (Files.size() != 1) continue;
    for (char P : {'n', 's'}) for (int32_t Workers : {1, 2}) {
      size_t Written = 0;
      class TCountStream : public TStream {
      public:
        explicit TCountStream(size_t& N) : FN(N) {}
        int32_t Read(void*, int32_t) override { return 0; }
        int32_t Write(const void*, int32_t Count) override {
          FN += static_cast<size_t>(Count);
          return Count;
        }
        int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(FN); }
        void SetSize(int64_t) override {}

      private:
        size_t& FN;
      } Dest(Written);
      TViewStream Source(Files[0]);
      TCvDeflateHelper Helper = ArchiveSettings(P, Files[0].size());
      TCvDeflateThreads Threads;
      Threads.Workers = Workers;
      const size_t Before = GCurrent;
      GPeak = Before;
      Deflate(&Source, &Dest, &Helper, Threads);
      std::printf("| %s | %c | %d | %zu |\n", ClassName.c_str(), P, Workers, GPeak.load() - Before);
    }
  }
  return AllGood ? 0 : 1;
}
