// lexo's word reading and comparison, on any input fed in pieces of any size into blocks and
// reads of any size, with the first word held or read again from the input by position,
// against a plain model: split the whole input on the six white-space bytes, and compare bytes
// as unsigned. The same input is then read as lexo reads a regular file on standard input, from
// a file of the fuzzer's own at any offset, in windows of a page mapped or of any size read.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "file.hpp"
#include "harness.hpp"
#include "input.hpp"
#include "words.hpp"

namespace {

struct Model {
  std::vector<std::string> words;  // the first two, or fewer
  std::size_t first_start = 0;
  std::size_t second_end =
      std::string_view::npos;  // just past the second word, if white space follows
};

Model split_words(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  Model model;
  for (std::size_t at = 0; model.words.size() < 2;) {
    const std::size_t start = text.find_first_not_of(kSpace, at);
    if (start == std::string_view::npos) break;
    at = text.find_first_of(kSpace, start);
    if (model.words.empty()) model.first_start = start;
    model.words.emplace_back(text.substr(start, at - start));
    if (at == std::string_view::npos) break;
    if (model.words.size() == 2) model.second_end = at;
  }
  return model;
}

int compare_bytes(std::string_view first, std::string_view second) {
  const auto less = [](char a, char b) {
    return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
  };
  return int{std::lexicographical_compare(second.begin(), second.end(), first.begin(), first.end(),
                                          less)} -
         int{std::lexicographical_compare(first.begin(), first.end(), second.begin(), second.end(),
                                          less)};
}

// The text fed so far, read again by position as a regular file would be. Keeps the extent of
// what was read, which must be the first word's bytes, in order.
class TextAgain final : public lexo::Rereadable {
 public:
  explicit TextAgain(const std::string& text) : text_(text) {}
  std::string_view again(std::uint64_t position, std::size_t most) override {
    require(position < text_.size(), "reads again only what was fed");
    require(reads == 0 || position == end, "reads the first word again in order, once");
    if (reads++ == 0) start = position;
    // A copy, as the text grows, and may move, while the comparer holds what was brought.
    brought_ = text_.substr(position, most);
    end = position + brought_.size();
    return brought_;
  }

  std::size_t reads = 0;
  std::uint64_t start = 0, end = 0;

 private:
  const std::string& text_;
  std::string brought_;
};

// Puts `text` on standard input, a file of the fuzzer's own, `start` bytes into it.
void put_on_stdin(const std::string& text, std::size_t start) {
  // Made once: a file that nothing else sees, on standard input.
  static const bool ready = [] {
    std::FILE* const made = std::tmpfile();
    return made != nullptr && dup2(fileno(made), STDIN_FILENO) == STDIN_FILENO;
  }();
  require(ready && ftruncate(STDIN_FILENO, static_cast<off_t>(start)) == 0 &&
              pwrite(STDIN_FILENO, text.data(), text.size(), static_cast<off_t>(start)) ==
                  static_cast<ssize_t>(text.size()),
          "the text written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Blocks and reads of a few bytes, so that words cross their edges everywhere.
  lexo::BufferSizes sizes;
  sizes.first_block = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  sizes.block = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  sizes.read = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  // Where the file starts, anywhere in its first pages, and how it is read.
  const auto start = input.ConsumeIntegralInRange<std::size_t>(0, std::size_t{3} * 4096);
  const bool mapped = input.ConsumeBool();
  const lexo::WindowSizes windows = {1, input.ConsumeIntegralInRange<std::size_t>(1, 64)};
  std::string text;  // all that was fed
  TextAgain again(text);
  lexo::WordComparer words =
      input.ConsumeBool() ? lexo::WordComparer(again, sizes) : lexo::WordComparer(sizes);
  std::size_t used = 0;  // of the text, what the comparer took
  while (input.remaining_bytes() > 0) {
    const std::string piece =
        input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 64));
    const bool was_done = words.done();
    text += piece;
    const std::size_t taken = lexo::feed(words, piece);
    require(taken <= piece.size(), "no more taken than fed");
    require(!was_done || taken == 0, "once the second word has ended, nothing more is taken");
    require(words.done() || taken == piece.size(),
            "all of a piece taken until the second word ends");
    used += taken;
  }

  const Model model = split_words(text);
  require(words.count() == model.words.size(), "the number of words");
  require(words.done() == (model.second_end != std::string_view::npos),
          "done exactly when the second word has ended");
  require(used == (words.done() ? model.second_end : text.size()),
          "the input taken up to the end of the second word");
  if (model.words.size() == 2)
    require(words.order() == compare_bytes(model.words[0], model.words[1]), "the comparison");
  require(again.reads == 0 || (again.start == model.first_start &&
                               again.end <= model.first_start + model.words[0].size()),
          "what is read again lies in the first word");
  // The input ends here, and still holds all that was taken: nothing to report. (The check
  // reads the last byte taken again, which need not be the first word's.)
  again.reads = 0;
  if (!words.done()) words.ended();

  put_on_stdin(text, start);
  lexo::InputFile file(start, windows, mapped);
  lexo::WordComparer from_file(file);
  lexo::read_words(from_file, file);
  require(from_file.count() == words.count() && from_file.taken() == used &&
              (words.count() < 2 || from_file.order() == words.order()),
          "the file read as the input fed");
  lexo::input::seek(start + from_file.taken());
  require(lexo::input::file_offset() == start + used, "the offset left after the second word");
  return 0;
}
