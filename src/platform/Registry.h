// Reads of single registry values that answer a default instead of failing, for callers
// that treat a missing key or value as "not set".
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The string value Name under RootKey\Key (REG_SZ or REG_EXPAND_SZ, unexpanded); Default
// when the key cannot be opened for reading, the value is missing or of another type.
std::string RegReadStringDef(HKEY RootKey, const std::string& Key, const std::string& Name,
                             const std::string& Default);

// The 32-bit value Name under RootKey\Key (REG_DWORD); Default in the same cases.
int32_t RegReadIntegerDef(HKEY RootKey, const std::string& Key, const std::string& Name, int32_t Default);
