// An application file (code page 437, CR LF line ends) as text to read.
#pragma once

#include <string>
#include <string_view>

// The file as UTF-8 with `lineEnd` after each line: code page 437 as a PC
// screen shows it, so no byte of the file reaches a terminal as a control.
// With `ascii` (for a terminal that is not UTF-8), each character beyond
// ASCII is a '?'.
std::string ApplicationText(std::string_view bytes, std::string_view lineEnd, bool ascii = false);

// The applicant's alias (the third line's answer, after its ": "), as
// ApplicationText gives it, without the spaces around it.
std::string ApplicationAlias(std::string_view bytes, bool ascii = false);

// "courier" for "COURIER.APP".
std::string FormLabel(std::string_view form);
