// INI files in the Windows INI format: one class that reads the whole file into memory
// when it is created, one that asks the Windows INI functions on every read.
#pragma once

#include <string>
#include <vector>

class TCustomIniFile {
public:
  explicit TCustomIniFile(std::string FileName) : FFileName(std::move(FileName)) {}
  virtual ~TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  // The value of Key in Section; Default when the file, the section or the key is missing.
  virtual std::string ReadString(const std::string& Section, const std::string& Key,
                                 const std::string& Default) = 0;

private:
  std::string FFileName;
};

// Reads and parses the file once, at creation; a missing file reads as an empty one, a
// file that exists but cannot be read raises EFOpenError. Lines are trimmed of spaces and
// tabs; "[Name]" opens a section; "Key=Value" lines have key and value trimmed; lines
// before the first section, lines beginning with ";" and lines without "=" are ignored.
// Sections and keys match ignoring letter case; the first occurrence wins.
class TMemIniFile : public TCustomIniFile {
public:
  explicit TMemIniFile(const std::string& FileName);
  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) override;

private:
  struct TEntry {
    std::string Section, Key, Value;
  };
  void Parse(const std::string& Text);
  std::vector<TEntry> FEntries;
};

// Every read goes through GetPrivateProfileStringA. A bare file name (no folder) makes the
// Windows INI functions look for the file in the Windows folder.
class TIniFile : public TCustomIniFile {
public:
  using TCustomIniFile::TCustomIniFile;
  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) override;
};
