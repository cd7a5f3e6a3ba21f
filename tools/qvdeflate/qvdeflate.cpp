// qvdeflate: writes the raw Deflate stream of standard input to standard output with one of
// the compressor's presets, and reports the CRC-32 and byte counts on standard error.
//   qvdeflate [-0|-n|-x|-f|-s] [-t1|-t2] < input > output      (default -n)
// The preset is applied as the archive save applies it: '0' first, then the letter. -t1 and
// -t2 make one or two threads search, whatever the size (the bytes are the same).
// Exit status: 0 done, 1 any error, 2 bad arguments.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>

#include "Deflate.h"
#include "StandardStreams.h"
#include "Streams.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qvdeflate [-0|-n|-x|-f|-s] [-t1|-t2] < input > output\n"
               "  -0 stored blocks only, -n normal (default), -x maximum, -f fast, -s super fast\n"
               "  -t1, -t2 one or two search threads (default: by the input's size)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  char Preset = 'n';
  TCvDeflateThreads Threads;
  if (argc > 3) return Usage();
  for (int I = 1; I < argc; ++I) {
    const char* A = argv[I];
    if (std::strcmp(A, "-t1") == 0 || std::strcmp(A, "-t2") == 0) {
      Threads.Workers = A[2] - '0';
    } else if (std::strlen(A) == 2 && A[0] == '-' && std::strchr("0nxfs", A[1]) != nullptr) {
      Preset = A[1];
    } else {
      return Usage();
    }
  }
  try {
    SetStandardStreamsBinary();
    // Stored blocks re-read the source, so it must be seekable: read standard input whole.
    TMemoryStream Source;
    char Chunk[65536];
    size_t Got;
    while ((Got = std::fread(Chunk, 1, sizeof(Chunk), stdin)) > 0) Source.WriteBuffer(Chunk, static_cast<int32_t>(Got));
    if (std::ferror(stdin)) {
      std::fprintf(stderr, "qvdeflate: cannot read standard input\n");
      return 1;
    }
    Source.SetPosition(0);

    TCvDeflateHelper Helper;
    Helper.SetPreset('0');
    Helper.SetPreset(Preset);
    // As the archive does: the size (which the compressor keeps only with a progress
    // handler) chooses the tables, never the bytes, so that this program times the
    // compressor as the archive runs it.
    Helper.SetSourceSize(Source.Size());
    Helper.SetOnProgressPercent([](int32_t) {});
    TMemoryStream Dest;
    const uint32_t Crc = Deflate(&Source, &Dest, &Helper, Threads);

    const size_t Size = static_cast<size_t>(Dest.Size());
    if ((Size > 0 && std::fwrite(Dest.Memory(), 1, Size, stdout) != Size) || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "qvdeflate: cannot write standard output\n");
      return 1;
    }
    std::fprintf(stderr, "crc32 %08" PRIX32 " in %" PRId64 " out %" PRId64 "\n", Crc, Helper.InputCount(),
                 Helper.OutputCount());
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "qvdeflate: %s\n", E.what());
    return 1;
  }
}
