// Whose address a web session is logged with: a proxy's headers count only
// when the direct peer is the trusted proxy, and then only what the proxy
// itself added.
#include "host/web_peer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WebPeer, ForwardedAddressOnlyFromTheTrustedProxy) {
  const struct {
    const char* trusted;
    WebConnection connection;
    const char* peer;
    const char* proxy;
  } cases[] = {
      // No trusted proxy: the direct peer, whatever the headers say.
      {"", {"203.0.113.9", "4000", "198.51.100.7", "198.51.100.7"}, "203.0.113.9:4000", ""},
      // Headers from a peer that is not the trusted proxy are not believed.
      {"127.0.0.1", {"127.0.0.3", "4000", "198.51.100.7", "198.51.100.7"}, "127.0.0.3:4000", ""},
      {"127.0.0.1",
       {"127.0.0.1", "4000", "198.51.100.7", nullptr},
       "198.51.100.7",
       "127.0.0.1:4000"},
      // The right-most entry is the proxy's; a client's entries are to its left.
      {"127.0.0.1",
       {"127.0.0.1", "4000", "10.9.9.9, 198.51.100.7", nullptr},
       "198.51.100.7",
       "127.0.0.1:4000"},
      {"127.0.0.1",
       {"127.0.0.1", "4000", "10.9.9.9,2001:DB8:0::1 ", "10.9.9.9"},
       "2001:db8::1",
       "127.0.0.1:4000"},
      // An entry the proxy added that is no address: nothing is believed,
      // not the client's left entries nor X-Real-IP.
      {"127.0.0.1",
       {"127.0.0.1", "4000", "198.51.100.7, evil", "198.51.100.8"},
       "127.0.0.1:4000",
       ""},
      {"127.0.0.1", {"127.0.0.1", "4000", "198.51.100.7,", nullptr}, "127.0.0.1:4000", ""},
      {"127.0.0.1", {"127.0.0.1", "4000", "198.51.100.7:80", nullptr}, "127.0.0.1:4000", ""},
      {"127.0.0.1", {"127.0.0.1", "4000", "198.51.100.7\n peer=x", nullptr}, "127.0.0.1:4000", ""},
      // X-Real-IP where no X-Forwarded-For is set, a single address only.
      {"127.0.0.1",
       {"127.0.0.1", "4000", nullptr, "198.51.100.8"},
       "198.51.100.8",
       "127.0.0.1:4000"},
      {"127.0.0.1", {"127.0.0.1", "4000", "", " 198.51.100.8"}, "198.51.100.8", "127.0.0.1:4000"},
      {"127.0.0.1", {"127.0.0.1", "4000", nullptr, "10.9.9.9, 198.51.100.8"}, "127.0.0.1:4000", ""},
      {"127.0.0.1", {"127.0.0.1", "4000", nullptr, nullptr}, "127.0.0.1:4000", ""},
      // The direct peer is compared as an address, not as text.
      {"::1", {"0:0::1", "4000", "198.51.100.7", nullptr}, "198.51.100.7", "0:0::1:4000"},
      {"::1", {"::2", "4000", "198.51.100.7", nullptr}, "::2:4000", ""},
      // What websocketd may leave out.
      {"127.0.0.1", {"127.0.0.1", nullptr, "198.51.100.7", nullptr}, "198.51.100.7", "127.0.0.1"},
      {"127.0.0.1", {nullptr, nullptr, "198.51.100.7", nullptr}, "web", ""},
  };
  for (const auto& [trusted, connection, peer, proxy] : cases) {
    const WebPeer got = WebPeerOf(connection, CanonicalAddress(trusted));
    const auto shown = [](const char* value) { return value ? std::string(value) : "-"; };
    const std::string label = std::string(trusted) + " / " + shown(connection.remoteAddress) +
                              " / " + shown(connection.forwardedFor) + " / " +
                              shown(connection.realIp);
    EXPECT_EQ(got.peer, peer) << label;
    EXPECT_EQ(got.proxy, proxy) << label;
  }
}

}  // namespace
