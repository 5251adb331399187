// A reference model of the telnet protocol as the host keeps it, written
// from RFC 854 and RFC 1143 apart from the parser: the data a whole input
// carries, and the answers a negotiating host gives, from RFC 1143's tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes for the program in `input`, read whole: IAC commands and
// subnegotiations taken out (an IAC inside a subnegotiation followed by
// neither IAC nor SE ends it unterminated, and begins a command), IAC IAC a
// data 255, a NUL or LF after a data CR dropped.
std::string TelnetModelData(const uint8_t* input, size_t size);

// The replies of a negotiating host that sent its opening (WILL ECHO,
// SUPPRESS-GO-AHEAD, BINARY; DO BINARY, NAWS, TERMINAL-TYPE) and then read
// `input` whole; it agrees to ECHO, SUPPRESS-GO-AHEAD and BINARY on its side
// and BINARY, NAWS, TERMINAL-TYPE and SUPPRESS-GO-AHEAD on the caller's, and
// asks for the terminal type when the caller's TERMINAL-TYPE comes on.
std::string TelnetModelReplies(const uint8_t* input, size_t size);
