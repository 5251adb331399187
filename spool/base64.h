// Base64 (RFC 4648, with padding), one string of it without line breaks.
#pragma once

#include <string>
#include <string_view>

std::string Base64(std::string_view bytes);
