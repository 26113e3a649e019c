/*
 * Encrypts a game's link to its server by driving an OpenSSL session over a non-blocking Socket. A
 * stream starts as a connected socket plus a context; connect() or accept() runs the handshake,
 * and the caller gets either the finished stream or a German reason. The library reaches the
 * network through a small custom BIO, which turns "would block" into a retry request. The
 * handshake, send and receive loops answer that request by waiting on the socket until one fixed
 * deadline, then repeating the same call. Sending and receiving share one session, so its mutex
 * covers the library calls and is released for the waits.
 */
#include "net/tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <map>

#include "core/config.h"
#include "core/translation.h"

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#endif

namespace wt {

// Defined here, where OpenSSL's headers are included, so that net/tls.h needs only forward
// declarations of its structs.
void TlsContextFree::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }
void TlsSessionFree::operator()(ssl_st* ssl) const { SSL_free(ssl); }

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds left_until(Clock::time_point deadline) {
  // Clamped at zero, so a deadline already past never hands a negative time-out to the socket
  // waits.
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// The library reads and writes through our Socket: its own socket layer would
// raise SIGPIPE on a peer gone mid-write, and the socket stays ours to shut down.
int bio_write(BIO* bio, const char* data, std::size_t size, std::size_t* written) {
  // Flags from an earlier blocked call would otherwise make a real failure now look like a request
  // to retry.
  BIO_clear_retry_flags(bio);
  const IoStep step = static_cast<Socket*>(BIO_get_data(bio))->try_send(std::string_view(data, size));
  if (step.bytes > 0) {
    *written = static_cast<std::size_t>(step.bytes);
    return 1;
  }
  // This flag is what SSL_get_error() turns into SSL_ERROR_WANT_WRITE. Without it, a full send
  // buffer would count as a broken connection.
  if (step.would_block) BIO_set_retry_write(bio);
  return 0;
}

int bio_read(BIO* bio, char* data, std::size_t size, std::size_t* read) {
  BIO_clear_retry_flags(bio);
  const IoStep step = static_cast<Socket*>(BIO_get_data(bio))->try_receive(data, size);
  if (step.bytes > 0) {
    *read = static_cast<std::size_t>(step.bytes);
    return 1;
  }
  // As in bio_write: only the flag tells "no data yet", which the callers wait out, from a receive
  // that has ended or failed.
  if (step.would_block) BIO_set_retry_read(bio);
  return 0;
}

// The library flushes its BIO during the handshake and takes 0 for a failure. Nothing is buffered
// here, so there is nothing to do but report success.
long bio_control(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int bio_create(BIO* bio) {
  // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
  BIO_set_init(bio, 1);
  return 1;
}

const BIO_METHOD* socket_bio_method() {
  // Made once and kept for the process: a table of functions, no state.
  static BIO_METHOD* const method = [] {
    // The fresh index keeps this type apart from the library's own BIO types, and SOURCE_SINK
    // marks it as the end of a chain.
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "wt-socket");
    if (m != nullptr) {
      BIO_meth_set_write_ex(m, bio_write);
      BIO_meth_set_read_ex(m, bio_read);
      BIO_meth_set_ctrl(m, bio_control);
      BIO_meth_set_create(m, bio_create);
    }
    return m;
  }();
  return method;
}

std::string library_reason() {
  // Peeks at the newest entry in this thread's error queue and leaves it there. The text fits the
  // failed call only if older entries were cleared before it.
  const unsigned long code = ERR_peek_last_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  return reason != nullptr ? reason : "unbekannter Fehler";
}

#ifdef _WIN32
struct StoreClose {
  void operator()(void* store) const { CertCloseStore(static_cast<HCERTSTORE>(store), 0); }
};

// Windows keeps its trusted roots in its own store: each goes into OpenSSL's.
void add_system_roots(SSL_CTX* context) {
  X509_STORE* trusted = SSL_CTX_get_cert_store(context);
  const std::unique_ptr<void, StoreClose> store(CertOpenSystemStoreW(0, L"ROOT"));
  if (!store) return;
  PCCERT_CONTEXT cert = nullptr;
  // Each call releases the certificate passed in, so the loop needs no release of its own when it
  // runs to the end.
  while ((cert = CertEnumCertificatesInStore(static_cast<HCERTSTORE>(store.get()), cert)) != nullptr) {
    // d2i_X509() advances the pointer it is given, hence a local copy instead of the certificate's
    // own field.
    const unsigned char* der = cert->pbCertEncoded;
    // An entry OpenSSL cannot parse is skipped, and the remaining roots are still added.
    if (X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded))) {
      X509_STORE_add_cert(trusted, x509);  // a copy is kept; a repeat is ignored
      X509_free(x509);
    }
  }
}
#else
void add_system_roots(SSL_CTX* context) { SSL_CTX_set_default_verify_paths(context); }
#endif

std::string verify_reason(long code, const std::string& host) {
  switch (code) {
    case X509_V_ERR_CERT_HAS_EXPIRED: return tr("sein Zertifikat ist abgelaufen");
    case X509_V_ERR_CERT_NOT_YET_VALID: return tr("sein Zertifikat ist noch nicht gültig");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return trf("sein Zertifikat gilt nicht für „{host}“", {host});
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED: return tr("sein Zertifikat stammt von keiner vertrauenswürdigen Stelle");
    default: return trf("sein Zertifikat ist ungültig ({reason})", {X509_verify_cert_error_string(code)});
  }
}

// Why a handshake failed, as the player reads it.
std::string handshake_reason(SSL* ssl, int error, bool timed_out, const std::string& host) {
  // Asked first because a rejected certificate also queues a general handshake error, which would
  // hide the precise cause. The result stays X509_V_OK when the handshake stopped before any
  // certificate was checked.
  const long verified = SSL_get_verify_result(ssl);
  if (verified != X509_V_OK) return verify_reason(verified, host);
  if (timed_out) return tr("er hat nicht rechtzeitig geantwortet");
  const unsigned long code = ERR_peek_last_error();
  if (ERR_GET_LIB(code) == ERR_LIB_SSL) {
    switch (ERR_GET_REASON(code)) {
      case SSL_R_UNSUPPORTED_PROTOCOL:
      case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
      case SSL_R_NO_PROTOCOLS_AVAILABLE: return tr("er spricht kein TLS 1.2 oder neuer");
      // A plain-text reply is read as a TLS record header. With "HTTP/1.1", for instance, the
      // letters "TT" stand where the version bytes belong.
      case SSL_R_WRONG_VERSION_NUMBER:
      case SSL_R_PACKET_LENGTH_TOO_LONG: return tr("er antwortet unverschlüsselt");
      default: break;
    }
  }
  // An empty error queue means that the library found no protocol fault: the transport just ended
  // under it.
  if (code == 0 && (error == SSL_ERROR_SYSCALL || error == SSL_ERROR_ZERO_RETURN)) {
    return tr("er hat die Verbindung beendet");
  }
  return trf("der TLS-Handshake ist gescheitert ({reason})", {library_reason()});
}

// Waits for what the library asked for; false when the time ran out.
bool wait_for_library(const Socket& socket, int error, Clock::time_point deadline) {
  if (error == SSL_ERROR_WANT_READ) return socket.wait_readable(left_until(deadline));
  if (error == SSL_ERROR_WANT_WRITE) return socket.wait_writable(left_until(deadline));
  // Any other error cannot be cured by waiting. Callers therefore get false both for a fatal error
  // and for a wait that gave up, and need the error code to tell them apart.
  return false;
}

}  // namespace

std::shared_ptr<const TlsClientContext> TlsClientContext::create(const std::string& extra_ca_file,
                                                                 std::string& error) {
  auto made = std::make_shared<TlsClientContext>();
  made->context_.reset(SSL_CTX_new(TLS_client_method()));
  SSL_CTX* context = made->context_.get();
  if (context == nullptr || SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) {
    error = trf("TLS ist nicht verfügbar ({reason}).", {library_reason()});
    return nullptr;
  }
  // A server that ends without a closing alert has still ended: the lines
  // before it count (its refusal, say), an unfinished one never does.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
  // With partial writes, a call succeeds once one record is out, so send_all() advances step by
  // step: 40000 bytes go as 16384, 16384 and 7232.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Makes a failed certificate check end the handshake. A client without this mode would carry on
  // despite the failure.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  add_system_roots(context);
  // Adds to the same store that add_system_roots() filled, so a server may be vouched for by
  // either source.
  if (!extra_ca_file.empty() && SSL_CTX_load_verify_locations(context, extra_ca_file.c_str(), nullptr) != 1) {
    error = trf("WT_GAME_SERVER_CA: „{file}“ enthält kein lesbares Zertifikat.", {extra_ca_file});
    return nullptr;
  }
  return made;
}

std::shared_ptr<const TlsClientContext> game_server_trust(std::string& error) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const TlsClientContext>> made;  // by the file's name
  const std::string& file = env_settings().game_server_ca;
  // Held while the context is built too, so threads that arrive together at first use build it
  // once and share it.
  std::lock_guard lock(mutex);
  auto& context = made[file];
  // A failed attempt leaves a null entry, so the next call tries the file again and sets the error
  // anew. Once a context is kept, error is left untouched.
  if (!context) context = TlsClientContext::create(file, error);
  return context;
}

// Members go in reverse order of declaration: the session is freed first, while the socket its BIO
// points to still exists.
TlsStream::~TlsStream() = default;

std::shared_ptr<const TlsServerContext> TlsServerContext::create(const std::string& chain_file,
                                                                 const std::string& key_file, std::string& error) {
  auto made = std::make_shared<TlsServerContext>();
  made->context_.reset(SSL_CTX_new(TLS_server_method()));
  SSL_CTX* context = made->context_.get();
  ERR_clear_error();
  // The order matters: the certificate is loaded first, so that loading the key also fails when
  // the two do not belong together.
  if (context == nullptr || SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate_chain_file(context, chain_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
    error = "TLS-Dateien nicht nutzbar (" + library_reason() + ").";
    return nullptr;
  }
  return made;
}

std::unique_ptr<TlsStream> TlsStream::over(Socket socket, SSL_CTX* context) {
  std::unique_ptr<TlsStream> stream(new TlsStream());
  // From here the stream owns the socket, so each failure below closes it along with the stream.
  stream->socket_ = std::move(socket);
  // The session holds its own reference to the SSL_CTX, so a stream may outlive the context object
  // it was made from.
  stream->ssl_.reset(SSL_new(context));
  BIO* bio = stream->ssl_ ? BIO_new(socket_bio_method()) : nullptr;
  if (bio == nullptr || !stream->socket_.set_non_blocking()) {
    BIO_free(bio);
    return nullptr;
  }
  // The BIO keeps a bare pointer into the stream. It stays good because the stream lives on the
  // heap and can be neither copied nor moved; only the unique_ptr to it changes hands.
  BIO_set_data(bio, &stream->socket_);
  SSL_set_bio(stream->ssl_.get(), bio, bio);  // the session owns it now
  return stream;
}

bool TlsStream::handshake(Clock::time_point deadline, int* error) {
  // SSL_get_error() also looks at this thread's error queue, so a leftover entry would turn a
  // harmless retry into a fatal error.
  ERR_clear_error();
  for (;;) {
    const int done = SSL_do_handshake(ssl_.get());
    if (done == 1) return true;
    *error = SSL_get_error(ssl_.get(), done);
    // On false, *error keeps the last code. WANT_READ or WANT_WRITE then means that the wait gave
    // up, which connect() reports as a time-out.
    if (!wait_for_library(socket_, *error, deadline)) return false;
  }
}

TlsConnectResult TlsStream::connect(Socket socket, const TlsClientContext& context, const std::string& host,
                                    std::chrono::milliseconds timeout) {
  const auto failed = [](const std::string& reason) {
    return TlsConnectResult{nullptr, trf("Keine sichere Verbindung zum Spielserver: {reason}.", {reason})};
  };
  // Taken once at the start, so setup and all handshake rounds share the one time-out.
  const auto deadline = Clock::now() + timeout;
  std::unique_ptr<TlsStream> stream = over(std::move(socket), context.native());
  if (!stream) return failed(tr("TLS ist nicht verfügbar"));
  SSL* ssl = stream->ssl_.get();
  SSL_set_connect_state(ssl);
  const bool by_address = is_ipv4_address(host);
  X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
  // A wildcard must fill a whole label: "*.example.org" can match, "w*.example.org" cannot.
  X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // An address is compared with the certificate's IP entries and is not sent as server name, since
  // that extension carries DNS names only. A DNS name is both sent, so the server can pick its
  // certificate, and checked. Both must be set before the handshake.
  const bool named = by_address ? X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) == 1
                                : SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
                                      X509_VERIFY_PARAM_set1_host(check, host.c_str(), host.size()) == 1;
  if (!named) return failed(trf("„{host}“ ist kein gültiger Name", {host}));
  int error = SSL_ERROR_NONE;
  if (stream->handshake(deadline, &error)) return {std::move(stream), {}};
  const bool timed_out = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
  return failed(handshake_reason(ssl, error, timed_out, host));
}

TlsConnectResult TlsStream::accept(Socket socket, const TlsServerContext& context, std::chrono::milliseconds timeout) {
  std::unique_ptr<TlsStream> stream = over(std::move(socket), context.native());
  if (!stream) return {nullptr, "TLS ist nicht verfügbar."};
  SSL_set_accept_state(stream->ssl_.get());
  int error = SSL_ERROR_NONE;
  if (stream->handshake(Clock::now() + timeout, &error)) return {std::move(stream), {}};
  return {nullptr, "TLS-Handshake gescheitert (" + library_reason() + ")."};
}

bool TlsStream::send_all(std::string_view data, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  // Empty data succeeds without calling the library.
  while (!data.empty()) {
    ERR_clear_error();
    std::size_t written = 0;
    // After a blocked write the library expects the same data again. That holds because data
    // shrinks only on success, but it also means two threads must not send on one stream at once:
    // the lock is open during the wait.
    const int done = SSL_write_ex(ssl_.get(), data.data(), data.size(), &written);
    if (done == 1) {
      data.remove_prefix(written);
      continue;
    }
    // Read before unlocking, because the answer depends on session state that a receive on another
    // thread could change.
    const int error = SSL_get_error(ssl_.get(), done);
    lock.unlock();  // a receive may go on meanwhile
    if (!wait_for_library(socket_, error, deadline)) return false;
    lock.lock();
  }
  return true;
}

ReceiveResult TlsStream::receive(char* buffer, std::size_t size, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    ERR_clear_error();
    std::size_t read = 0;
    // Tried before any wait, since decrypted bytes may already lie in the session while the socket
    // itself has nothing to read.
    const int done = SSL_read_ex(ssl_.get(), buffer, size, &read);
    if (done == 1) return {static_cast<long>(read), false};
    const int error = SSL_get_error(ssl_.get(), done);
    if (error == SSL_ERROR_ZERO_RETURN) return {0, false};
    // Both directions count as retries: a read may first have to send protocol data of its own.
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return {-1, false};
    // Released so that a send can proceed while this thread waits for the peer.
    lock.unlock();
    if (!wait_for_library(socket_, error, deadline)) return {-1, Clock::now() >= deadline};
    lock.lock();
  }
}

}  // namespace wt
