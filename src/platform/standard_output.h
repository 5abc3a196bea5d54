#ifndef ORVANTA_PLATFORM_STANDARD_OUTPUT_H_
#define ORVANTA_PLATFORM_STANDARD_OUTPUT_H_

#include <string>
#include <string_view>

namespace orvanta {

/// Writes `text` to standard output and flushes it, for an answer given
/// before any platform is made (the usage, the version): the console is
/// left as it was, and a reader that has gone loses the text without
/// ending the process by a signal.
void WriteStandardOutput(std::string_view text);

/// Writes `text` to standard error in the same way, for a line that comes
/// before any platform is made, or from a platform (Platform::WriteError).
void WriteStandardError(std::string_view text);

/// The host platform's standard error during a run: lines are held while
/// the screen is shown, so that none lands inside the live screen, and
/// written after the final screen, where the sysop reads them below it.
class HeldStandardError {
 public:
  HeldStandardError() = default;
  HeldStandardError(const HeldStandardError&) = delete;
  HeldStandardError& operator=(const HeldStandardError&) = delete;
  /// Writes what is still held: a run that ends without its final screen
  /// does not lose its lines.
  ~HeldStandardError() { Release(); }

  /// Holds `text` until Release, or writes it at once after it. With no
  /// memory left to hold it, the text is let go.
  void Write(std::string_view text) {
    if (released_) return WriteStandardError(text);
    try {
      held_.append(text);
    } catch (...) {
      // Let go: the screen and the exit status still tell the ending.
    }
  }
  /// Runs `show_final`, which shows the final screen, then writes what is
  /// held, even where showing it throws.
  template <typename ShowFinal>
  void ReleaseAfter(ShowFinal show_final) {
    try {
      show_final();
    } catch (...) {
      Release();
      throw;
    }
    Release();
  }
  /// Writes what is held; from now on text goes out as it comes.
  void Release() {
    released_ = true;
    if (held_.empty()) return;
    WriteStandardError(held_);
    held_.clear();
  }

 private:
  std::string held_;
  bool released_ = false;
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_STANDARD_OUTPUT_H_
