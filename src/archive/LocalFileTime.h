// Local file times for the MS-DOS dates and times of the archive's entries.
#pragma once

#include <windows.h>

// Utc in local time with the bias in force now, as FileTimeToLocalFileTime gives it. The
// bias is looked up again at most once a second: the system reads the time-zone settings
// afresh on every conversion, which costs more than reading a small settings file.
FILETIME LocalFileTimeOf(const FILETIME& Utc);
