// qvzip: writes a ZIP archive of a folder with the exporter's own archive component, for
// benchmarks and checks.
//   qvzip [-r] [-a] [-x EXCLUDE] ARCHIVE FOLDER [MASKS]
// MASKS defaults to "*.*"; -r also collects the folder's sub-folders; -a adds to an
// existing ARCHIVE, whose entries are kept, instead of writing a new one. Exit status: 0
// when every file collected was archived, 3 when some were left out (listed on standard
// error), 1 on failure (the message on standard error).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Exceptions.h"
#include "Zipper.h"

int main(int argc, char** argv) {
  bool Recurse = false;
  bool Extend = false;
  std::string Exclusions;
  int I = 1;
  for (; I < argc && argv[I][0] == '-'; ++I) {
    if (std::strcmp(argv[I], "-r") == 0) {
      Recurse = true;
    } else if (std::strcmp(argv[I], "-a") == 0) {
      Extend = true;
    } else if (std::strcmp(argv[I], "-x") == 0 && I + 1 < argc) {
      Exclusions = argv[++I];
    } else {
      break;
    }
  }
  if (argc - I < 2) {
    std::fprintf(stderr, "usage: qvzip [-r] [-a] [-x EXCLUDE] ARCHIVE FOLDER [MASKS]\n");
    return 2;
  }
  const std::string Archive = argv[I], Folder = argv[I + 1], Masks = argc - I > 2 ? argv[I + 2] : "*.*";
  int LeftOut = 0;
  try {
    TCvZipper Zipper;
    Zipper.SetForceArchiveKind(true);
    Zipper.SetArchiveKind(akZip);
    if (Recurse) Zipper.SetStoreOptions(TCvStoreOptions{soStripDrive, soRemoveDots, soRecurse});
    Zipper.OnProcessItemFailure = [&](TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType, TCvErrorClass,
                                      int32_t Code) {
      ++LeftOut;
      std::fprintf(stderr, "left out: %s (%s%s)\n", Item ? Item->StoredName().c_str() : "?",
                   Sender.FailureMessage().c_str(), Code == 7 ? "duplicate name" : "");
    };
    if (!Extend) DeleteFileA(Archive.c_str());
    Zipper.SetFileName(Archive);
    Zipper.SetBaseDirectory(Folder);
    Zipper.AddFilesByMask(Masks, Exclusions, 0);
    Zipper.CloseCurrentArchive();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "qvzip: %s\n", E.what());
    return 1;
  }
  return LeftOut > 0 ? 3 : 0;
}
