// Locale-aware comparison ignoring case, through the Windows string comparison.
#include <windows.h>

#include <climits>

#include "Exceptions.h"
#include "TextCompare.h"

bool SameTextIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() > INT_MAX || B.size() > INT_MAX) throw EConvertError("Text too long to compare");
  // In the system's code page, as the file functions read paths: without LOCALE_USE_CP_ACP
  // the texts are converted with the user locale's page, in which a Japanese name can be
  // other characters (ア and ヂ the same letter in two cases).
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | LOCALE_USE_CP_ACP, A.data(), static_cast<int>(A.size()), B.data(),
                        static_cast<int>(B.size())) == CSTR_EQUAL;
}
