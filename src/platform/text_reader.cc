#include "platform/text_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos_error.h"

namespace orvanta {
namespace {

constexpr std::size_t kNoCr = static_cast<std::size_t>(-1);

// Bit i set when p[i] is a CR, for the `n` (at most 64) bytes at `p`.
std::uint64_t CrBits(const char* p, std::size_t n) {
  std::uint64_t bits = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)))) << i;
  }
#endif
  for (; i < n; ++i) bits |= static_cast<std::uint64_t>(p[i] == '\r') << i;
  return bits;
}

}  // namespace

TextReader::TextReader(std::unique_ptr<SequentialFile> file, std::size_t buffer_size)
    : TextReader(std::move(file), buffer_size, false) {}

TextReader::TextReader(std::unique_ptr<SequentialFile> file, std::size_t buffer_size, bool behind_cr)
    : file_(std::move(file)), buffer_(buffer_size == 0 ? 1 : buffer_size), after_cr_(behind_cr) {}

FileStatus TextReader::Fill() {
  pos_ = 0;
  length_ = 0;
  cr_window_ = kNoCr;
  if (ended_ || !file_) {
    ended_ = true;
    return dos::kOk;
  }
  std::size_t got = 0;
  if (FileStatus err = file_->Read(buffer_.data(), buffer_.size(), &got); !err.ok()) return err;
  length_ = got;
  if (got == 0) ended_ = true;
  if (const void* mark = std::memchr(buffer_.data(), 0x1A, length_)) {
    length_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data());
    ended_ = true;
    marked_ = true;
  }
  return dos::kOk;
}

FileStatus TextReader::SkipLineFeed() {
  if (!after_cr_) return dos::kOk;
  // The next byte is in the buffer, or comes with the next fill.
  if (pos_ == length_ && !ended_) {
    if (FileStatus err = Fill(); !err.ok()) return err;
  }
  TakeLineFeed();
  after_cr_ = false;
  return dos::kOk;
}

FileStatus TextReader::AtEndAfterBuffer(bool* at_end) {
  if (FileStatus err = SkipLineFeed(); !err.ok()) return err;
  while (pos_ == length_ && !ended_) {
    if (FileStatus err = Fill(); !err.ok()) return err;
  }
  *at_end = pos_ == length_;
  return dos::kOk;
}

FileStatus TextReader::ReadLine(Str255* line) {
  line->Clear();
  if (FileStatus err = SkipLineFeed(); !err.ok()) return err;
  for (;;) {
    if (pos_ == length_) {
      if (ended_) return dos::kOk;
      if (FileStatus err = Fill(); !err.ok()) return err;
      continue;
    }
    const char* start = buffer_.data() + pos_;
    const std::size_t available = length_ - pos_;
    const void* cr = std::memchr(start, '\r', available);
    const std::size_t n = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : available;
    if (line->size() < Str255::kCapacity) line->Append(std::string_view(start, n));
    pos_ += n;
    if (cr) {
      ++pos_;
      after_cr_ = true;
      return dos::kOk;
    }
  }
}

std::size_t TextReader::NextCr() {
  // The CRs of the buffer are marked 64 bytes at a time: lines are short,
  // and one look serves the next line or two.
  std::size_t window = pos_ & ~std::size_t{63};
  std::uint64_t ahead_mask = ~std::uint64_t{0} << (pos_ - window);
  for (; window < length_; window += 64, ahead_mask = ~std::uint64_t{0}) {
    if (window != cr_window_) {
      cr_bits_ = CrBits(buffer_.data() + window, std::min<std::size_t>(64, length_ - window));
      cr_window_ = window;
    }
    if (const std::uint64_t ahead = cr_bits_ & ahead_mask; ahead != 0) {
      return window + static_cast<std::size_t>(std::countr_zero(ahead));
    }
  }
  return kNoCr;
}

FileStatus TextReader::ReadLine(std::string_view* line) {
  if (FileStatus err = SkipLineFeed(); !err.ok()) return err;
  if (pos_ < length_) {
    if (const std::size_t cr = NextCr(); cr != kNoCr) {
      const char* start = buffer_.data() + pos_;
      const std::size_t n = cr - pos_;
      *line = std::string_view(start, n < Str255::kCapacity ? n : Str255::kCapacity);
      pos_ = cr + 1;
      // The LF behind it at once while it is in the buffer; a refill now
      // would take the line away.
      after_cr_ = pos_ == length_;
      TakeLineFeed();
      return dos::kOk;
    }
  }
  // The line runs on past what is in the buffer: gathered as usual.
  const FileStatus err = ReadLine(&carried_);
  *line = carried_.view();
  return err;
}

FileStatus TextReader::ReadWholeLines(std::string_view* lines) {
  *lines = std::string_view();
  if (FileStatus err = SkipLineFeed(); !err.ok()) return err;
  while (pos_ == length_ && !ended_) {
    if (FileStatus err = Fill(); !err.ok()) return err;
  }
  const std::string_view rest(buffer_.data() + pos_, length_ - pos_);
  const std::size_t last_cr = rest.rfind('\r');
  if (last_cr == std::string_view::npos) return dos::kOk;
  *lines = rest.substr(0, last_cr + 1);
  pos_ += last_cr + 1;
  after_cr_ = true;  // an LF next, here or after a refill, still belongs to it
  return dos::kOk;
}

FileStatus TextReader::Close() {
  if (!file_) return dos::kOk;
  const FileStatus err = file_->Close();
  file_.reset();
  return err;
}

}  // namespace orvanta
