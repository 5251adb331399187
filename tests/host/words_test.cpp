// The host's words wrapped to a caller's width.
#include "host/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(WrapWords, BreaksAtBlanks) {
  const struct {
    const char* text;
    int width;
    const char* wrapped;
  } cases[] = {
      {"please make the window larger", 80, "please make the window larger"},
      {"please make the window larger", 22, "please make the window\r\nlarger"},
      {"please make the window larger", 21, "please make the\r\nwindow larger"},
      {"please make the window larger", 6, "please\r\nmake\r\nthe\r\nwindow\r\nlarger"},
      {"  blanks   between  words ", 13, "blanks\r\nbetween words"},
      {"a zymapp b", 4, "a\r\nzyma\r\npp b"},
      {"zymapp", 3, "zym\r\napp"},
      {"zymapp", 0, "z\r\ny\r\nm\r\na\r\np\r\np"},
      {"", 10, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WrapWords(c.text, c.width), c.wrapped) << c.text << " at " << c.width;
}

// Every line of the real message fits, whatever the width.
TEST(WrapWords, NoLineLongerThanTheWidth) {
  const std::string text =
      "Your window is 79 x 24. zymapp needs at least 80 x 25: please make the window larger, "
      "and zymapp starts as soon as it is (or hang up).";
  for (int width = 1; width <= 100; ++width) {
    const std::string wrapped = WrapWords(text, width);
    for (size_t start = 0, end; start <= wrapped.size(); start = end + 2) {
      end = std::min(wrapped.find("\r\n", start), wrapped.size());
      EXPECT_LE(end - start, static_cast<size_t>(width)) << wrapped;
      EXPECT_NE(wrapped[start], ' ') << wrapped;
    }
    if (width >= 9) {  // the longest word fits: the words come out as they went in
      std::string joined;
      for (size_t at = 0; at < wrapped.size(); ++at) {
        const bool lineEnd = wrapped.compare(at, 2, "\r\n") == 0;
        joined += lineEnd ? ' ' : wrapped[at];
        at += lineEnd;
      }
      EXPECT_EQ(joined, text) << width;
    }
  }
}

}  // namespace
