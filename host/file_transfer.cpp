#include "host/file_transfer.h"

std::string FileTransferSequence(std::string_view name, std::string_view bytes) {
  return "\x1b]1337;File=name=" + Base64(name) + ";size=" + std::to_string(bytes.size()) +
         ";inline=0:" + Base64(bytes) + "\x07";
}
