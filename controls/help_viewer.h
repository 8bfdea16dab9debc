// The program's own help viewer for TETHER.HLP: a window with the topics on the left and the
// chosen topic on the right. It stands where the platform's help viewer stood.
#pragma once
#include <windows.h>

// HELP_CONTENTS opens the file (read from the program's own folder, never the current one) at its
// contents topic, beside the owner the first time and where the user left the viewer after that;
// HELP_QUIT closes the viewer and forgets its place. Other commands open the contents too.
// In the viewer Tab goes from pane to pane and Esc closes it.
BOOL ShowHelpFile(HWND owner, LPCSTR helpFile, UINT command);

// The viewer's window while it is open, else null (tests look at it).
HWND HelpViewerWindow();
