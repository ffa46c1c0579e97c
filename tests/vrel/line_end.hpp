// The line end vrel writes: CR LF on Windows, where a text stream would write one there, and
// LF elsewhere. Expected outputs are written with "\n" and converted.
#pragma once

#include <string>
#include <string_view>

namespace vrel {

#ifdef _WIN32
inline constexpr std::string_view kPlatformLineEnd = "\r\n";
#else
inline constexpr std::string_view kPlatformLineEnd = "\n";
#endif

inline std::string with_platform_line_ends(std::string_view text) {
  std::string converted;
  for (const char c : text) {
    if (c == '\n')
      converted += kPlatformLineEnd;
    else
      converted += c;
  }
  return converted;
}

}  // namespace vrel
