#include "host/words.h"

#include <algorithm>

namespace {

void Emit(std::string& wrapped, std::string& line) {
  wrapped += line + "\r\n";
  line.clear();
}

}  // namespace

std::string WrapWords(std::string_view text, int width) {
  const size_t most = static_cast<size_t>(std::max(width, 1));
  std::string wrapped, line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(text.find(' ', start), text.size());
    std::string_view word = text.substr(start, end - start);
    at = end;
    // A word longer than a line goes in pieces, each on a line of its own.
    while (word.size() > most) {
      if (!line.empty()) Emit(wrapped, line);
      line = word.substr(0, most);
      word.remove_prefix(most);
      Emit(wrapped, line);
    }
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > most) Emit(wrapped, line);
    if (!line.empty()) line += ' ';
    line += word;
  }
  return wrapped + line;
}
