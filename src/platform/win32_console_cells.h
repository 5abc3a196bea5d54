#ifndef ORVANTA_PLATFORM_WIN32_CONSOLE_CELLS_H_
#define ORVANTA_PLATFORM_WIN32_CONSOLE_CELLS_H_

#include <windows.h>

#include "platform/terminal.h"

namespace orvanta {

/// Whether a console that took virtual-terminal processing acts on the
/// sequences: wine's takes the mode and then puts their bytes into its
/// cells as text, which breaks the screen's rows. A colour reset, written
/// to find out, moves the cursor only there.
bool ActsOnVt(HANDLE console);

/// The live screen on a Windows console that takes no VT sequences
/// (Windows 7 and 8.1, Windows 10's legacy console): each frame's cells
/// written into the console's buffer with their PC colours as attributes,
/// which are the console's own palette, and the cursor placed, through the
/// console API. The console's current colours are never changed, so the
/// prompt after the run has its own, as after the VT path's final reset.
class Win32ConsoleCells final : public CellConsole {
 public:
  explicit Win32ConsoleCells(HANDLE console) : console_(console) {}

  void Draw(const Screen& now, const Screen* before, ScreenView view) override;
  void Leave(int row) override;

 private:
  HANDLE console_;
  // The buffer cell shown at the top left of the window when the screen
  // was drawn afresh: the screen's column 1 and first row of the view, as
  // a VT console's "home". It stays while the window is scrolled.
  COORD origin_{0, 0};
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_WIN32_CONSOLE_CELLS_H_
