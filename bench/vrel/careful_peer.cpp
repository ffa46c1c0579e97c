// The same job as vrel, written with care in plain C++ on one thread: reads of 1 MiB,
// std::from_chars and std::to_chars, and one output buffer. The careful peer of the benchmark;
// like the other peers, it trusts its input.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

class Input {
 public:
  explicit Input(std::FILE* file) : file_(file), buffer_(2 * kBlock) {}

  // The next integer, or false at the end of the input.
  bool next(int& value) {
    for (;;) {
      while (at_ < end_ && is_space(buffer_[at_]))
        ++at_;
      std::size_t token_end = at_;
      while (token_end < end_ && !is_space(buffer_[token_end]))
        ++token_end;
      // A token that reaches the end of the buffer may go on in the next read.
      if (token_end < end_ || (done_ && token_end > at_)) {
        const char* first = buffer_.data() + at_;
        std::from_chars(first, buffer_.data() + token_end, value);
        at_ = token_end;
        return true;
      }
      if (done_ || !refill()) return false;
    }
  }

 private:
  bool refill() {
    std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
    if (buffer_.size() - end_ < kBlock) buffer_.resize(end_ + kBlock);
    const std::size_t got = std::fread(buffer_.data() + end_, 1, kBlock, file_);
    end_ += got;
    done_ = got < kBlock;
    return got > 0 || end_ > 0;
  }

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool done_ = false;
};

}  // namespace

int main() {
  std::FILE* in = std::fopen("vrel.in", "rb");
  std::FILE* out = std::fopen("vrel.out", "wb");
  if (in == nullptr || out == nullptr) return 1;
  Input input(in);
  std::vector<char> lines(kBlock + 256);
  std::size_t used = 0;
  int count = 0;
  if (!input.next(count)) return 1;
  for (int g = 0; g < count; ++g) {
    int group[9];
    for (int& value : group)
      if (!input.next(value)) return 1;
    int line[9];
    int size = 0;
    for (int i = 8; i >= 1; --i)
      if (group[i] < group[0]) line[size++] = group[i];
    line[size++] = group[0];
    for (int i = 1; i < 9; ++i)
      if (group[i] >= group[0]) line[size++] = group[i];
    for (const int value : line) {
      used = static_cast<std::size_t>(
          std::to_chars(lines.data() + used, lines.data() + lines.size(), value).ptr -
          lines.data());
      lines[used++] = ' ';
    }
    lines[used++] = '\n';
    if (used >= kBlock) {
      if (std::fwrite(lines.data(), 1, used, out) != used) return 1;
      used = 0;
    }
  }
  if (std::fwrite(lines.data(), 1, used, out) != used || std::fclose(out) != 0) return 1;
  std::fclose(in);
  return 0;
}
