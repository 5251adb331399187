// Who a web session is logged as: the address websocketd saw the browser
// connect from or, when that is the site's own reverse proxy, the address the
// proxy says it served.
#pragma once

#include <string>
#include <string_view>

// websocketd's CGI-style variables for the connection; null where unset.
struct WebConnection {
  const char* remoteAddress;  // REMOTE_ADDR
  const char* remotePort;     // REMOTE_PORT
  const char* forwardedFor;   // HTTP_X_FORWARDED_FOR
  const char* realIp;         // HTTP_X_REAL_IP
};

struct WebPeer {
  std::string peer;   // the visitor: "address:port" when direct, the address when proxied
  std::string proxy;  // "address:port" of the proxy it came through; empty when direct
};

// The connection's variables from this process's environment.
WebConnection WebConnectionFromEnvironment();

// The proxy's headers are believed only when the direct peer is
// `trustedProxy` (empty: never). Of X-Forwarded-For only the right-most
// entry counts, the one the proxy added itself (entries to its left are
// whatever the client sent); X-Real-IP is used where X-Forwarded-For is not
// set. A value that is not an IP address is not believed.
WebPeer WebPeerOf(const WebConnection& connection, std::string_view trustedProxy);

// An IPv4 or IPv6 address in its canonical text, or "" when `text` is none.
std::string CanonicalAddress(std::string_view text);
