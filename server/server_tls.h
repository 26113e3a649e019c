// The game server's side of TLS: its certificate chain and key, read from the
// files a certificate authority's client writes (the full chain and the key,
// PEM), TLS 1.2 or newer only. Read again on SIGHUP: connections made before
// keep the context they began with, new ones take the new one.
#pragma once

#include <memory>
#include <string>

namespace asio::ssl {
class context;
}

namespace wt {

// Null with a German reason in `error` when a file is missing, unreadable, or
// the key does not belong to the certificate.
std::shared_ptr<asio::ssl::context> load_server_tls(const std::string& chain_file, const std::string& key_file,
                                                    std::string& error);

// The first byte of every TLS connection (a handshake record); a game that
// speaks plain text starts with '{'.
inline constexpr unsigned char TLS_HANDSHAKE_RECORD = 0x16;

}  // namespace wt
