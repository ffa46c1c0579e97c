// The benchmark's input: a count, then groups of nine values. About a third of the values lie
// anywhere in the 32-bit range and the rest are small, so numbers of every length occur in
// random order. The values can be laid out as other programs write them (signs, zero padding,
// columns, other line ends); every layout holds the same values, so vrel writes the same
// output for each. The same count and layout always give the same bytes.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vrel::bench {

// What a group of this mix takes on average in the plain layout, measured: it turns a size
// into a count, so that 59 MB are 1,000,000 groups.
inline constexpr std::uint64_t kAverageGroupBytes = 59;

// How a layout writes a value and what follows it.
struct Style {
  std::string_view separator;  // between the values of a group
  std::string_view line_end;   // after a group's last value, and after the count
  std::size_t width = 0;       // right-aligned in this many columns, if wider than the value
  bool plus = false;           // a '+' before every value >= 0
  std::size_t digits = 0;      // values >= 0 padded with leading zeros to this many digits
  std::size_t zero_width = 0;  // padded with zeros after the sign to this many bytes, as
                               // "%0*d" writes
  bool one_wide = false;       // zero_width for one value of each group only, at random
  bool touching = false;       // no separator before a negative value ("5-3")
};

// A layout by name, for the command line and the tables. The mix has no style of its own:
// each of its groups takes one of the other layouts at random.
struct Layout {
  std::string_view name;
  std::string_view description;
  std::optional<Style> style;
};

// The layouts of real files; the first is the default, the last the mix of all the others.
inline constexpr std::array kLayouts = {
    Layout{"plain", "one group a line, single spaces", Style{" ", "\n"}},
    Layout{"crlf", "plain with CR LF line ends", Style{" ", "\r\n"}},
    Layout{"tabs", "tab separated", Style{"\t", "\n"}},
    Layout{"one-a-line", "one value a line", Style{"\n", "\n"}},
    Layout{"fixed", "right-aligned in 12-wide columns, as printf \"%12d\" writes",
           Style{"", "\n", 12}},
    Layout{"signed", "a '+' on every value >= 0, as \"%+d\" writes", Style{" ", "\n", 0, true}},
    Layout{"zero-padded", "values >= 0 as \"%06d\" writes, negative ones plain",
           Style{" ", "\n", 0, false, 6}},
    Layout{"mixed", "each group in one of the layouts above", std::nullopt},
    Layout{"zeros-16", "every value zero-padded to 16 bytes, as \"%016d\" writes",
           Style{" ", "\n", 0, false, 0, 16}},
    Layout{"zeros-20", "every value zero-padded to 20 bytes, as \"%020d\" writes",
           Style{" ", "\n", 0, false, 0, 20}},
    Layout{"one-long", "plain, but for one value a group zero-padded to 16 bytes",
           Style{" ", "\n", 0, false, 0, 16, true}},
    Layout{"touching", "plain, but no space before a negative value (\"5-3\")",
           Style{" ", "\n", 0, false, 0, 0, false, true}},
    Layout{"one-word", "each group one word, as \"%+d\" with no separator (\"+5-1+9...\")",
           Style{"", "\n", 0, true}},
};
// The layouts that the mix takes its groups from: those before it.
inline constexpr std::size_t kStyledLayouts = 7;
static_assert(kLayouts[kStyledLayouts].name == "mixed");

// The layout of that name, or null.
inline const Layout* layout_named(std::string_view name) {
  for (const Layout& layout : kLayouts)
    if (layout.name == name) return &layout;
  return nullptr;
}

// Appends `value` as `style` writes it, zero-padded to `zero_width` bytes.
inline void append_value(std::string& text, std::int32_t value, const Style& style,
                         std::size_t zero_width) {
  char number[16];
  const auto length =
      static_cast<std::size_t>(std::to_chars(number, number + sizeof number, value).ptr - number);
  const std::size_t plus = value >= 0 && style.plus ? 1 : 0;
  const std::size_t minus = value < 0 ? 1 : 0;
  std::size_t zeros = value >= 0 && style.digits > length ? style.digits - length : 0;
  zeros += zero_width > plus + length ? zero_width - plus - length : 0;
  const std::size_t used = plus + zeros + length;
  text.append(style.width > used ? style.width - used : 0, ' ');
  text.append(plus, '+');
  text.append(minus, '-');
  text.append(zeros, '0');
  text.append(number + minus, length - minus);
}

// splitmix64: small, fast, and the same on every platform, unlike the standard distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

class Workload {
 public:
  explicit Workload(const Layout& layout = kLayouts[0]) : style_(layout.style) {}

  // Appends the count, as a line.
  void append_count(std::string& text, std::uint64_t groups) const {
    text += std::to_string(groups);
    text += (style_ ? *style_ : *kLayouts[0].style).line_end;
  }

  // Appends the next group. The values don't depend on the layout: the layouts are picked
  // with a random stream of their own.
  void append_group(std::string& text) {
    const Style& style = style_ ? *style_ : *kLayouts[layouts_.next() % kStyledLayouts].style;
    const std::uint64_t wide = style.one_wide ? layouts_.next() % 9 : 9;
    for (std::uint64_t i = 0; i < 9; ++i) {
      const std::uint64_t r = values_.next();
      const auto value = r % 3 == 0 ? static_cast<std::int32_t>(r >> 32)
                                    : static_cast<std::int32_t>((r >> 32) % 1999) - 999;
      if (i > 0 && !(style.touching && value < 0)) text += style.separator;
      append_value(text, value, style, !style.one_wide || i == wide ? style.zero_width : 0);
    }
    text += style.line_end;
  }

 private:
  std::optional<Style> style_;
  Random values_{20261212};
  Random layouts_{20261213};
};

// A whole input of `groups` groups, for benchmarks that work in memory.
inline std::string make_input(std::uint64_t groups, const Layout& layout = kLayouts[0]) {
  Workload workload(layout);
  std::string text;
  workload.append_count(text, groups);
  for (std::uint64_t g = 0; g < groups; ++g)
    workload.append_group(text);
  return text;
}

}  // namespace vrel::bench
