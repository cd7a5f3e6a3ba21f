// The archive's place as text: whether its path, and the paths of the files beside it, fit
// the system's limits.
#include "ArchiveTarget.h"

#include "Format.h"
#include "Paths.h"

std::string ArchivePathLengthProblem(const std::string& Target, const TCodePageText& Page) {
  const std::string Folder = FolderOf(Target, Page);
  const bool FolderTooLong = PathLengthOf(Folder, Page) > LongestArchiveFolder;
  if (!FolderTooLong && PathLengthOf(Target, Page) <= LongestArchivePath) return std::string();
  // Longer paths would be cut short by the system's buffers: a file of a garbled name, or a
  // folder said not to exist. A folder too long is named first: a shorter name alone would
  // not help.
  const bool TargetTooLong = !FolderTooLong;
  const std::string Path = TargetTooLong ? Target : Folder + "QVZxxxx.tmp";
  return Format("The path \"%s\" is too long for this program (at most %d characters): choose a shorter folder for "
                "the archive, then export again.%s",
                Path, static_cast<int>(TargetTooLong ? LongestArchivePath : LongestArchiveFolder + 11),
                TargetTooLong ? "" : " The archive is first written there as a temporary file.");
}
