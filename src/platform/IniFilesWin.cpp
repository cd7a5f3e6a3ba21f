// The two INI-file classes.
#include <windows.h>

#include <vector>

#include "FileStream.h"
#include "Files.h"
#include "IniFiles.h"
#include "TextCompare.h"

namespace {
std::string Trim(const std::string& S) {
  size_t First = S.find_first_not_of(" \t");
  if (First == std::string::npos) return std::string();
  size_t Last = S.find_last_not_of(" \t");
  return S.substr(First, Last - First + 1);
}
}  // namespace

TMemIniFile::TMemIniFile(const std::string& FileName) : TCustomIniFile(FileName) {
  if (!FileExists(FileName)) return;
  // Others may hold the file open, even for writing: reading a settings file must not fail
  // because an editor has it open.
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
  std::string Text(static_cast<size_t>(Stream.Size()), '\0');
  if (!Text.empty()) Stream.ReadBuffer(Text.data(), static_cast<int32_t>(Text.size()));
  Parse(Text);
}

void TMemIniFile::Parse(const std::string& Text) {
  std::string Section;
  bool InSection = false;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    Start = End + 1;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Line = Trim(Line);
    if (Line.empty() || Line[0] == ';') continue;
    if (Line[0] == '[') {
      // ']' is a second byte in double-byte pages (ゾ is 83 5D in 932): found by characters.
      const size_t Close = NextSeparatorOf(Line, 1, "]");
      Section = Trim(Line.substr(1, Close == std::string::npos ? std::string::npos : Close - 1));
      InSection = true;
      continue;
    }
    size_t Equals = Line.find('=');
    if (!InSection || Equals == std::string::npos) continue;
    FEntries.push_back({Section, Trim(Line.substr(0, Equals)), Trim(Line.substr(Equals + 1))});
  }
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Key, const std::string& Default) {
  for (const TEntry& Entry : FEntries) {
    if (SameTextIgnoringCase(Entry.Section, Section) && SameTextIgnoringCase(Entry.Key, Key)) return Entry.Value;
  }
  return Default;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Key, const std::string& Default) {
  // The function cuts a value that does not fit and then reports the buffer size less one:
  // grow the buffer until the value fits.
  std::vector<char> Buffer(2048);
  for (;;) {
    DWORD Length = GetPrivateProfileStringA(Section.c_str(), Key.c_str(), Default.c_str(), Buffer.data(),
                                            static_cast<DWORD>(Buffer.size()), FileName().c_str());
    if (Length + 1 < Buffer.size()) return std::string(Buffer.data(), Length);
    Buffer.resize(Buffer.size() * 2);
  }
}
