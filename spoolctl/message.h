// One application as a mail message (RFC 5322 and MIME), with LF line ends
// as a sendmail program takes it on its standard input.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// `bytes` in base64, in lines of 76 characters each ended by LF.
std::string Base64Lines(std::string_view bytes);

// `text` (UTF-8) as it may stand in a header: itself when it is printable
// ASCII, otherwise encoded words (RFC 2047, UTF-8, "B"), each at most 75
// characters and never splitting a character.
std::string HeaderText(std::string_view text);

// "Name: value" folded before spaces into lines of at most 78 characters
// where the words allow, LF after each line.
std::string FoldedHeader(std::string_view name, std::string_view value);

// The date as a Date: header gives it, in UTC: "Fri, 25 Dec 2026 04:02:54 +0000".
std::string MailDate(time_t when);

struct MessageInput {
  std::string from;
  std::string to;
  std::string host;       // this machine's name, for the Message-ID
  std::string spoolName;  // "20261222T094512Z.s4711.1.COURIER.APP"
  std::string form;       // "COURIER.APP"
  std::string bytes;      // the application file
  time_t date = 0;
};

// The whole message: headers, a UTF-8 text part that reads as the file
// does, and the file attached under its form's name, byte for byte. The
// Message-ID depends on the spool name and the host alone, so a message
// sent twice is recognisably the same.
std::string BuildMessage(const MessageInput& input);
