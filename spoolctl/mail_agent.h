// Handing a message to the system's mail transfer agent: the sendmail
// program, run without a shell as `PATH -oi -t`, the message on its
// standard input; the agent takes the recipients from the To: header.
#pragma once

#include <string>
#include <string_view>

// The caller ignores SIGPIPE, so that an agent that stops reading is an
// error reported here rather than the caller's end.
// True once the agent has exited 0 (it has taken the message and will
// deliver it); otherwise false with `error` saying why.
bool HandToMailAgent(const std::string& sendmail, std::string_view message, std::string& error);
