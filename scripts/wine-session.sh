# Sourced by the scripts that run Windows programs of the win64 build under Wine.
# Sets the build's own prefix and HOME (as build/win64/wine-run.sh does) and offers:
#   wine_session_start   create the prefix when missing, start one persistent wineserver
#                        and Wine's background services
#   wine_session_stop    stop the wineserver and every Wine process of the prefix
# Needs: win64 (the win64 build folder).
export WINEPREFIX="$win64/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine_home="$win64/winehome"
mkdir -p "$wine_home"

wine_session_start() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating the prefix $WINEPREFIX" >&2
    HOME="$wine_home" wineboot -i >/dev/null 2>&1 || true
    # Windows are drawn inside one virtual desktop with Wine's own title bars and frames,
    # as on Windows, whether or not a window manager runs.
    HOME="$wine_home" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    HOME="$wine_home" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    HOME="$wine_home" wineserver -w
  fi
  # Debian's Wine does not find its own fonts (Tahoma, MS Sans Serif) and falls back to a
  # wider one; the windows are laid out for the real ones, so put them in the prefix.
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -d /usr/share/wine/fonts ] && [ ! -f "$fonts/tahoma.ttf" ]; then
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/*.ttf "$fonts/"
  fi
  # Drive A: is a folder that Wine reports as a removable (floppy) drive, for the saves
  # that write sets of disks and the exports to a USB stick. Drive R: is reported so too;
  # the export tests map it to a small drive that fills up (a full stick). The drive type
  # takes effect with the next wineserver.
  mkdir -p "$win64/floppy-a" "$win64/export-cases/r"
  ln -sfn "$win64/floppy-a" "$WINEPREFIX/dosdevices/a:"
  # Known to the server from its start, R: keeps its type when the tests map it again.
  ln -sfn "$win64/export-cases/r" "$WINEPREFIX/dosdevices/r:"
  local letter
  for letter in a r; do
    if ! grep -q "^\"$letter:\"=\"floppy\"" "$WINEPREFIX/system.reg"; then
      HOME="$wine_home" wine reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /d floppy /f >/dev/null 2>&1
      HOME="$wine_home" wineserver -w
    fi
  done
  # A wineserver left from an earlier run may serve another display: start afresh.
  HOME="$wine_home" wineserver -k 2>/dev/null || true
  HOME="$wine_home" wineserver -p
  # Start Wine's background services now, with no terminal or pipe attached: started by a
  # test instead, they would inherit its output pipe and CTest would wait for them forever.
  HOME="$wine_home" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_session_stop() {
  HOME="$wine_home" wineserver -k 2>/dev/null || true
}
