// The host's own words to a caller, fitted to the caller's window.
#pragma once

#include <string>
#include <string_view>

// `text` broken into lines of at most `width` characters at its blanks
// (a word longer than a line is cut), joined by CR LF. Runs of blanks where
// a line breaks are dropped; `text` is ASCII.
std::string WrapWords(std::string_view text, int width);
