#include "server/server_tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <asio/ssl.hpp>

namespace wt {
namespace {

std::string library_reason() {
  const unsigned long code = ERR_peek_last_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  return reason != nullptr ? reason : "unbekannter Fehler";
}

}  // namespace

std::shared_ptr<asio::ssl::context> load_server_tls(const std::string& chain_file, const std::string& key_file,
                                                    std::string& error) {
  ERR_clear_error();
  auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  SSL_CTX* native = context->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // Games never resume a session: no tickets to make and send with every handshake.
  SSL_CTX_set_num_tickets(native, 0);
  SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_OFF);
  // Lines are at most a few kilobytes: records of 4 KB keep each connection's
  // send buffer at a quarter of the library's default (thousands are open).
  SSL_CTX_set_max_send_fragment(native, 4096);
  if (SSL_CTX_use_certificate_chain_file(native, chain_file.c_str()) != 1) {
    error = "Zertifikatskette '" + chain_file + "' nicht lesbar (" + library_reason() + ").";
    return nullptr;
  }
  const bool key_read = SSL_CTX_use_PrivateKey_file(native, key_file.c_str(), SSL_FILETYPE_PEM) == 1;
  const bool mismatch = !key_read && ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH;
  if (!key_read && !mismatch) {
    error = "Schlüssel '" + key_file + "' nicht lesbar (" + library_reason() + ").";
    return nullptr;
  }
  if (mismatch || SSL_CTX_check_private_key(native) != 1) {
    error = "Schlüssel '" + key_file + "' gehört nicht zum Zertifikat '" + chain_file + "'.";
    return nullptr;
  }
  return context;
}

}  // namespace wt
