// Comparison of texts ignoring letter case, as the user's locale defines it on Windows
// (ASCII letters only elsewhere).
#pragma once

#include <string_view>

bool SameTextIgnoringCase(std::string_view A, std::string_view B);
