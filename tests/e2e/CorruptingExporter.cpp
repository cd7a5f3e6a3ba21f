// The exporter's unattended run with its new archive damaged between the writing and the
// check, to show that the check catches what the disk might do to the file:
//   corrupting_exporter.exe deflated|stored|name SWITCHES...
// "deflated" flips a byte in the middle of the first deflated entry's data, "stored" one
// of the first stored entry's data, "name" the first letter of the first local header's
// name. The rest of the command line is the exporter's own.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ExportRun.h"
#include "FileStream.h"
#include "ProgramModules.h"
#include "Unattended.h"
#include "ZipDirectory.h"

namespace {
// Offset of the byte that Damage names in the archive File, or -1.
int64_t ByteToFlip(TStream& File, const std::string& Damage) {
  File.SetPosition(0);
  TCvZipDirectoryFileFooter Footer;
  TZipDirectoryInfo Info;
  std::vector<TCvZipDirectoryFileHeader> Records;
  ReadZipDirectory(File, Footer, Info, [&](std::unique_ptr<TCvZipItem> Item, int32_t) { Records.push_back(Item->Record()); });
  for (const TCvZipDirectoryFileHeader& R : Records) {
    if (Damage == "name") return R.RelativeOffsetOfLocalHeader + 30;
    const uint16_t Wanted = Damage == "deflated" ? ZipMethodDeflated : ZipMethodStored;
    if (R.CompressionMethod != Wanted || R.CompressedSize == 0) continue;
    File.SetPosition(R.RelativeOffsetOfLocalHeader);
    TCvZipLocalFileHeader Local;
    Local.LoadFromStream(File);
    return R.RelativeOffsetOfLocalHeader + Local.RecordSize() + R.CompressedSize / 2;
  }
  return -1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string Damage = argv[1];
  SetNewArchiveHook([Damage](TStream& File) {
    const int64_t Offset = ByteToFlip(File, Damage);
    if (Offset < 0) {
      std::fprintf(stderr, "corrupting_exporter: no entry to damage as \"%s\"\n", Damage.c_str());
      return;
    }
    uint8_t Byte = 0;
    File.SetPosition(Offset);
    File.ReadBuffer(&Byte, 1);
    Byte ^= 0x20;
    File.SetPosition(Offset);
    File.WriteBuffer(&Byte, 1);
  });
  TModuleLifetime Modules;
  return RunUnattended(ParseCommandLine(std::vector<std::string>(argv + 2, argv + argc)));
}
