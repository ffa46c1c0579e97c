// lexo's word reading and comparison, on any input fed in pieces of any size, against a plain
// model: split the whole input on the six white-space bytes, and compare bytes as unsigned.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"
#include "words.hpp"

namespace {

struct Model {
  std::vector<std::string> words;  // the first two, or fewer
  bool second_ended = false;       // white space follows the second word
};

Model split_words(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  Model model;
  for (std::size_t at = 0; model.words.size() < 2;) {
    const std::size_t start = text.find_first_not_of(kSpace, at);
    if (start == std::string_view::npos) break;
    at = text.find_first_of(kSpace, start);
    model.words.emplace_back(text.substr(start, at - start));
    if (at == std::string_view::npos) break;
    model.second_ended = model.words.size() == 2;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  lexo::WordReader reader;
  std::string text;  // all that was fed
  bool done = false;
  while (input.remaining_bytes() > 0) {
    const std::string piece =
        input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 64));
    const bool was_done = done;
    done = reader.feed(piece);
    require(done || !was_done, "once the second word has ended, more input changes nothing");
    text += piece;
  }

  const Model model = split_words(text);
  require(reader.count() == model.words.size(), "the number of words");
  for (std::size_t i = 0; i < model.words.size(); ++i)
    require(reader.word(i) == model.words[i], "the words");
  require(done == model.second_ended, "done exactly when the second word has ended");
  if (model.words.size() == 2) {
    require(lexo::compare(model.words[0], model.words[1]) ==
                compare_bytes(model.words[0], model.words[1]),
            "the comparison");
  }
  return 0;
}
