// vrel's input file read anywhere in a file of more than 4 GiB, where offsets no longer fit in
// 32 bits. The file is sparse, so it costs no disk: a few bytes written far in, holes before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "files/files.hpp"

namespace vrel {
namespace {

constexpr std::uint64_t k2GiB = std::uint64_t{1} << 31;
constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

class LargeFile : public testing::Test {
 protected:
  void SetUp() override {
    descriptor_ = mkstemp(name_.data());
    ASSERT_GE(descriptor_, 0) << name_ << ": " << std::strerror(errno);
  }
  void TearDown() override {
    if (descriptor_ < 0) return;
    close(descriptor_);
    unlink(name_.c_str());
  }

  std::string name_ = testing::TempDir() + "vrel_large_XXXXXX";
  int descriptor_ = -1;
};

TEST_F(LargeFile, ReadAtOffsetsBeyond32Bits) {
  // Where 32-bit offsets go wrong: a signed one turns negative past 2 GiB, and any wraps
  // around past 4 GiB, where this file's hole would read back as zeros.
  const struct {
    std::uint64_t offset;
    std::string bytes;
  } marks[] = {{k2GiB - 2, "sign"}, {k4GiB - 2, "wrap"}, {k4GiB + 5, "past"}};
  for (const auto& mark : marks)
    ASSERT_EQ(
        pwrite(descriptor_, mark.bytes.data(), mark.bytes.size(), static_cast<off_t>(mark.offset)),
        static_cast<ssize_t>(mark.bytes.size()))
        << mark.offset << ": " << std::strerror(errno);

  InputFile input(name_.c_str());
  EXPECT_TRUE(input.can_read_at());  // its size, over 4 GiB, taken whole
  for (const auto& mark : marks) {
    // From two bytes of the hole before the mark to its end.
    std::string read(mark.bytes.size() + 2, 'x');
    read.resize(input.read_at(mark.offset - 2, read));
    EXPECT_EQ(read, std::string(2, '\0') + mark.bytes) << "at " << mark.offset;
  }
  char beyond[8];
  EXPECT_EQ(input.read_at(k4GiB + 9, beyond), 0U);
}

}  // namespace
}  // namespace vrel
