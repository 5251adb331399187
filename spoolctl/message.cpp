// Building the mail message of one application.
#include "spoolctl/message.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "spool/base64.h"
#include "spoolctl/text.h"

namespace {

// The length of the UTF-8 sequence that starts with `lead`.
size_t SequenceLength(uint8_t lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string Base64Lines(std::string_view bytes) {
  const std::string encoded = Base64(bytes);
  std::string out;
  for (size_t i = 0; i < encoded.size(); i += 76) out += encoded.substr(i, 76) + "\n";
  return out;
}

std::string HeaderText(std::string_view text) {
  bool plain = text.find("=?") == text.npos;
  for (const char c : text) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) return std::string(text);
  // 45 bytes are 60 base64 characters, 72 with "=?UTF-8?B?" and "?=".
  constexpr size_t WordBytes = 45;
  std::string out;
  while (!text.empty()) {
    size_t length = 0;
    while (length < text.size()) {
      const size_t next = SequenceLength(static_cast<uint8_t>(text[length]));
      if (length + next > WordBytes) break;
      length += next;
    }
    length = std::min(std::max<size_t>(length, 1), text.size());
    if (!out.empty()) out += ' ';
    out += "=?UTF-8?B?" + Base64(text.substr(0, length)) + "?=";
    text.remove_prefix(length);
  }
  return out;
}

std::string FoldedHeader(std::string_view name, std::string_view value) {
  constexpr size_t LineLimit = 78;
  std::string out(name);
  out += ':';
  size_t lineLength = out.size();
  bool first = true;
  for (;;) {
    const size_t space = value.find(' ');
    const std::string_view word = value.substr(0, space);
    // The space before a word is kept: a fold goes in before it.
    if (!first && lineLength + 1 + word.size() > LineLimit) {
      out += '\n';
      lineLength = 0;
    }
    out += ' ';
    out += word;
    lineLength += 1 + word.size();
    first = false;
    if (space == value.npos) break;
    value.remove_prefix(space + 1);
  }
  return out + "\n";
}

std::string MailDate(time_t when) {
  static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm utc {};
  gmtime_r(&when, &utc);
  char date[40];
  std::snprintf(date, sizeof date, "%s, %d %s %d %02d:%02d:%02d +0000", Days[utc.tm_wday],
                utc.tm_mday, Months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return date;
}

std::string BuildMessage(const MessageInput& input) {
  // Base64 never holds "=_", so no part's content can hold the boundary.
  const std::string boundary = "=_zymapp_" + input.spoolName;
  std::string alias = ApplicationAlias(input.bytes);
  if (alias.empty()) alias = "(no alias)";
  std::string message;
  message += FoldedHeader("From", input.from);
  message += FoldedHeader("To", input.to);
  message += FoldedHeader(
      "Subject", "ZYMBRAL " + FormLabel(input.form) + " application: " + HeaderText(alias));
  message += FoldedHeader("Date", MailDate(input.date));
  message += FoldedHeader("Message-ID", "<" + input.spoolName + "@" + input.host + ">");
  message += "MIME-Version: 1.0\n";
  message += FoldedHeader("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
  message += "\nAn application to ZYMBRAL: the text below, the file attached.\n";
  message += "\n--" + boundary + "\n";
  message += "Content-Type: text/plain; charset=utf-8\n";
  message += "Content-Transfer-Encoding: base64\n\n";
  message += Base64Lines(ApplicationText(input.bytes, "\r\n"));
  message += "\n--" + boundary + "\n";
  message += "Content-Type: application/octet-stream; name=\"" + input.form + "\"\n";
  message += "Content-Transfer-Encoding: base64\n";
  message += "Content-Disposition: attachment; filename=\"" + input.form + "\"\n\n";
  message += Base64Lines(input.bytes);
  message += "\n--" + boundary + "--\n";
  return message;
}
