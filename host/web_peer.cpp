#include "host/web_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>

namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string CanonicalAddress(std::string_view text) {
  const std::string address(text);
  unsigned char bytes[sizeof(in6_addr)];
  char canonical[INET6_ADDRSTRLEN] = "";
  for (const int family : {AF_INET, AF_INET6})
    if (inet_pton(family, address.c_str(), bytes) == 1 &&
        inet_ntop(family, bytes, canonical, sizeof canonical) != nullptr)
      return canonical;
  return "";
}

WebConnection WebConnectionFromEnvironment() {
  return {std::getenv("REMOTE_ADDR"), std::getenv("REMOTE_PORT"),
          std::getenv("HTTP_X_FORWARDED_FOR"), std::getenv("HTTP_X_REAL_IP")};
}

WebPeer WebPeerOf(const WebConnection& connection, std::string_view trustedProxy) {
  if (connection.remoteAddress == nullptr) return {"web", ""};
  std::string direct = connection.remoteAddress;
  if (connection.remotePort != nullptr) direct += std::string(":") + connection.remotePort;
  if (trustedProxy.empty() || CanonicalAddress(connection.remoteAddress) != trustedProxy)
    return {direct, ""};
  std::string forwarded;
  if (connection.forwardedFor != nullptr && *connection.forwardedFor != '\0') {
    const std::string_view list = connection.forwardedFor;
    const size_t comma = list.rfind(',');
    forwarded = CanonicalAddress(Trimmed(comma == list.npos ? list : list.substr(comma + 1)));
  } else if (connection.realIp != nullptr) {
    forwarded = CanonicalAddress(Trimmed(connection.realIp));
  }
  if (forwarded.empty()) return {direct, ""};
  return {forwarded, direct};
}
