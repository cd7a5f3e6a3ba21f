// Plain text on the Windows clipboard.
#pragma once

#include <string>

// Replaces the clipboard's contents with Text (CF_TEXT). Raises EInOutError with the
// system's error code when the clipboard cannot be opened or written.
void SetClipboardText(const std::string& Text);
// The clipboard's text (CF_TEXT); empty when it holds none. Raises EInOutError when the
// clipboard cannot be opened.
std::string ClipboardText();
