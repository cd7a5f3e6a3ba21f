// Characters of the double-byte code pages whose second byte has the value of '\' or of an
// ASCII letter, and names made of them, for the tests that walk names by characters.
#pragma once

#include <string>

#include "CodePageText.h"

// One page's characters: Backslashed ends in 0x5C (none in 949, whose second bytes are
// letters or 0x81 up); UpperTrail ends in 'A' (0x41), LowerTrail in 'a' (0x61). Wide is a
// character of two bytes or more whose bytes are all 0x80 or above.
struct TPageSample {
  unsigned Page;
  std::string Backslashed, UpperTrail, LowerTrail, Wide;
};

inline const TPageSample PageSamples[] = {
    {932, "\x95\x5C" /* 表 */, "\x83\x41" /* ア */, "\x83\x61" /* ヂ */, "\x92\xE8" /* 定 */},
    {936, "\x81\x5C" /* 乗 */, "\x81\x41" /* 丄 */, "\x81\x61" /* 乤 */, "\xB1\xED" /* 表 */},
    {949, "", "\x81\x41" /* 갂 */, "\x81\x61" /* 갵 */, "\xC7\xA5" /* 표 */},
    {950, "\xA5\x5C" /* 功 */, "\xA4\x41" /* 乙 */, "\xA4\x61" /* 兀 */, "\xAA\xED" /* 表 */},
};

// Template with "{B}" made the sample's Backslashed character, "{A}" its UpperTrail, "{a}"
// its LowerTrail and "{W}" its Wide character; "{b}" is Backslashed with its 0x5C made '/',
// as a stored name of a single-byte page has it.
inline std::string Spelled(std::string Template, const TPageSample& Sample) {
  const std::string Slashed = Sample.Backslashed.empty() ? std::string() : Sample.Backslashed.substr(0, 1) + "/";
  const std::pair<const char*, const std::string*> Marks[] = {{"{B}", &Sample.Backslashed}, {"{b}", &Slashed},
                                                              {"{A}", &Sample.UpperTrail},  {"{a}", &Sample.LowerTrail},
                                                              {"{W}", &Sample.Wide}};
  for (const auto& [Mark, Bytes] : Marks) {
    for (size_t At = Template.find(Mark); At != std::string::npos; At = Template.find(Mark, At + Bytes->size())) {
      Template.replace(At, 3, *Bytes);
    }
  }
  return Template;
}

// True when Template uses a mark the sample has no character for.
inline bool NeedsMissing(const std::string& Template, const TPageSample& Sample) {
  return Sample.Backslashed.empty() && Template.find("{B}") != std::string::npos;
}
