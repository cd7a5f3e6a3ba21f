// The information message dialog, the question with Retry, Ignore and Cancel, and the
// shell's folder-browse dialog.
#pragma once

#include <string>

// Shows Text with only an OK button and waits until the user confirms it.
void ShowMessageDialog(const std::string& Text);
// The same with a warning sign.
void ShowWarningDialog(const std::string& Text);

enum TRetryAnswer { raRetry, raIgnore, raCancel };
class TForm;
// Shows Text in a small window of its own titled Caption, with a warning sign and the
// buttons Retry (the default), Ignore and Cancel, in this order, and waits for the answer;
// Esc and the close box answer Cancel. Owned by Owner (when given), it has no taskbar entry
// of its own and stays above it. The application object must be initialised.
TRetryAnswer AskRetryIgnoreCancel(const std::string& Text, const std::string& Caption, TForm* Owner = nullptr);

// Lets the user choose a file-system folder. Root: the top of the tree (empty: the whole
// shell namespace); Directory: on entry the folder to select first (ignored when empty or
// missing), on confirmation the chosen folder's path. Returns false when cancelled.
bool SelectDirectory(const std::string& Caption, const std::string& Root, std::string& Directory);
