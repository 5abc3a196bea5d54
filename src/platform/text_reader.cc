#include "platform/text_reader.h"

#include <cstring>

#include "platform/dos_error.h"

namespace orvanta {

TextReader::TextReader(std::unique_ptr<SequentialFile> file, std::size_t buffer_size)
    : file_(std::move(file)), buffer_(buffer_size == 0 ? 1 : buffer_size) {}

int TextReader::Fill() {
  pos_ = 0;
  length_ = 0;
  if (ended_ || !file_) {
    ended_ = true;
    return dos::kOk;
  }
  std::size_t got = 0;
  if (int err = file_->Read(buffer_.data(), buffer_.size(), &got); err != dos::kOk) return err;
  length_ = got;
  if (got == 0) ended_ = true;
  if (const void* mark = std::memchr(buffer_.data(), 0x1A, length_)) {
    length_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data());
    ended_ = true;
  }
  return dos::kOk;
}

int TextReader::SkipLineFeed() {
  if (!after_cr_) return dos::kOk;
  if (pos_ < length_) {  // the usual case: the next byte is in the buffer
    if (buffer_[pos_] == '\n') ++pos_;
    after_cr_ = false;
    return dos::kOk;
  }
  if (!ended_) {
    if (int err = Fill(); err != dos::kOk) return err;
  }
  if (pos_ < length_ && buffer_[pos_] == '\n') ++pos_;
  after_cr_ = false;
  return dos::kOk;
}

int TextReader::AtEnd(bool* at_end) {
  if (int err = SkipLineFeed(); err != dos::kOk) return err;
  while (pos_ == length_ && !ended_) {
    if (int err = Fill(); err != dos::kOk) return err;
  }
  *at_end = pos_ == length_;
  return dos::kOk;
}

int TextReader::ReadLine(Str255* line) {
  line->Clear();
  if (int err = SkipLineFeed(); err != dos::kOk) return err;
  for (;;) {
    if (pos_ == length_) {
      if (ended_) return dos::kOk;
      if (int err = Fill(); err != dos::kOk) return err;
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

int TextReader::ReadLine(std::string_view* line) {
  if (int err = SkipLineFeed(); err != dos::kOk) return err;
  if (pos_ < length_) {
    const char* start = buffer_.data() + pos_;
    if (const void* cr = std::memchr(start, '\r', length_ - pos_)) {
      const auto n = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
      *line = std::string_view(start, n < Str255::kCapacity ? n : Str255::kCapacity);
      pos_ += n + 1;
      after_cr_ = true;
      return dos::kOk;
    }
  }
  // The line runs on past what is in the buffer: gathered as usual.
  const int err = ReadLine(&carried_);
  *line = carried_.view();
  return err;
}

int TextReader::Close() {
  if (!file_) return dos::kOk;
  const int err = file_->Close();
  file_.reset();
  return err;
}

}  // namespace orvanta
