// Locale-aware comparison ignoring case, through the Windows string comparison.
#include <windows.h>

#include <climits>

#include "Exceptions.h"
#include "TextCompare.h"

bool SameTextIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() > INT_MAX || B.size() > INT_MAX) throw EConvertError("Text too long to compare");
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, A.data(), static_cast<int>(A.size()), B.data(),
                        static_cast<int>(B.size())) == CSTR_EQUAL;
}
