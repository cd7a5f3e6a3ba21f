// Registry value reads with defaults.
#include "Registry.h"

#include <vector>

#include "Handles.h"

namespace {
TKeyHandle OpenForReading(HKEY RootKey, const std::string& Key) {
  HKEY Opened = nullptr;
  if (RegOpenKeyExA(RootKey, Key.c_str(), 0, KEY_QUERY_VALUE, &Opened) != ERROR_SUCCESS) return TKeyHandle();
  return TKeyHandle(Opened);
}
}  // namespace

std::string RegReadStringDef(HKEY RootKey, const std::string& Key, const std::string& Name,
                             const std::string& Default) {
  TKeyHandle Handle = OpenForReading(RootKey, Key);
  if (!Handle) return Default;
  DWORD Type = 0;
  DWORD Size = 0;
  if (RegQueryValueExA(Handle.Get(), Name.c_str(), nullptr, &Type, nullptr, &Size) != ERROR_SUCCESS) return Default;
  if (Type != REG_SZ && Type != REG_EXPAND_SZ) return Default;
  // The value may grow between the two calls: ask again with the size the system reports.
  std::vector<char> Data;
  LONG Status;
  do {
    Data.resize(Size + 1);
    Size = static_cast<DWORD>(Data.size());
    Status = RegQueryValueExA(Handle.Get(), Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Data.data()), &Size);
  } while (Status == ERROR_MORE_DATA);
  if (Status != ERROR_SUCCESS || (Type != REG_SZ && Type != REG_EXPAND_SZ)) return Default;
  // A stored string need not end with its NUL: take the bytes up to the first NUL or the size.
  std::string Text(Data.data(), Size);
  size_t Nul = Text.find('\0');
  if (Nul != std::string::npos) Text.erase(Nul);
  return Text;
}

int32_t RegReadIntegerDef(HKEY RootKey, const std::string& Key, const std::string& Name, int32_t Default) {
  TKeyHandle Handle = OpenForReading(RootKey, Key);
  if (!Handle) return Default;
  DWORD Type = 0;
  DWORD Value = 0;
  DWORD Size = sizeof Value;
  if (RegQueryValueExA(Handle.Get(), Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(&Value), &Size) !=
          ERROR_SUCCESS ||
      Type != REG_DWORD || Size != sizeof Value) {
    return Default;
  }
  return static_cast<int32_t>(Value);
}
