// Texts of assertion failures.
#include "Exceptions.h"

#include "Format.h"

// Builds the text of a failed assertion from the message, line number and source path, which is
// first cut down to its last folder and base name.
std::string AssertSourceName(std::string_view FilePath) {
  auto IsSeparator = [](char C) { return C == '/' || C == '\\'; };
  size_t End = FilePath.size();
  size_t Dot = FilePath.find_last_of('.');
  size_t LastSep = FilePath.find_last_of("/\\");
  // A dot counts only after the last separator, so "v1.2/Makefile" keeps its whole name and gives
  // "v1.2\Makefile".
  if (Dot != std::string_view::npos && (LastSep == std::string_view::npos || Dot > LastSep)) End = Dot;
  if (LastSep == std::string_view::npos) return std::string(FilePath.substr(0, End));
  size_t FolderStart = 0;
  for (size_t I = LastSep; I > 0; --I) {
    if (IsSeparator(FilePath[I - 1])) {
      FolderStart = I;
      break;
    }
  }
  std::string Folder(FilePath.substr(FolderStart, LastSep - FolderStart));
  std::string Name(FilePath.substr(LastSep + 1, End - LastSep - 1));
  // The folder is empty for a path such as "/Main.cpp", which gives plain "Main" with no leading
  // backslash.
  return Folder.empty() ? Name : Folder + "\\" + Name;
}

std::string AssertionText(std::string_view Message, std::string_view SourceName, int Line) {
  std::string Text = Message.empty() ? std::string("Assertion failed") : std::string(Message);
  return Format("%s (%s, line %d)", Text, std::string(SourceName), Line);
}
