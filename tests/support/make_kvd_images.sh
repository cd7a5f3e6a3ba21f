#!/usr/bin/env bash
# Builds stand-ins of kvd.exe whose headers and resources the VirtualStore rules read (they
# are never run): a 32-bit program without a manifest, one whose manifest requests an
# execution level, one with a manifest that requests none, and a 64-bit program.
#   make_kvd_images.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main(void) { return 0; }\n' > "$work/kvd.c"
manifest() {  # manifest FILE [ELEMENT]: an application manifest, with ELEMENT in its security part
  cat > "$1" <<MANIFEST
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Quarven.kvd" version="1.0.0.0"/>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security><requestedPrivileges>${2:-}</requestedPrivileges></security>
  </trustInfo>
</assembly>
MANIFEST
}
with_manifest() {  # with_manifest NAME ELEMENT
  manifest "$work/$1.manifest" "$2"
  printf '1 24 "%s"\n' "$work/$1.manifest" > "$work/$1.rc"
  i686-w64-mingw32-windres "$work/$1.rc" -O coff -o "$work/$1.o"
  i686-w64-mingw32-gcc -o "$out/$1.exe" "$work/kvd.c" "$work/$1.o"
}
i686-w64-mingw32-gcc -o "$out/kvd32.exe" "$work/kvd.c"
with_manifest kvd32-level '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'
with_manifest kvd32-nolevel ''
x86_64-w64-mingw32-gcc -o "$out/kvd64.exe" "$work/kvd.c"
# The text of a manifest beside the program, as kvd.exe.manifest would hold it.
manifest "$out/level.manifest" '<requestedExecutionLevel level="asInvoker"/>'
