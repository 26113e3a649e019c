/*
 * Makes P-256 keys and X.509 certificates in memory with OpenSSL and writes them as PEM files into
 * a temporary folder. The constructor first makes an authority signed with its own key, then a
 * server certificate signed by that authority, and last writes the three files. OpenSSL objects
 * sit in owning pointers, so a failed check, which throws, still frees them.
 */
#include "support/test_authority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace wt::test {
namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test authority: ") + what);
}

Key make_key() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  // X509_add_ext stores a copy, so the local extension is still freed at the end of this function.
  check(extension && X509_add_ext(cert, extension.get(), -1) == 1, "extension");
}

// A null issuer makes a self-signed authority: the issuer name and the extension context then come
// from the certificate itself, and the caller passes the same key twice.
Cert make_cert(const std::string& common_name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, long serial,
               long from_days, long until_days) {
  Cert cert(X509_new());
  check(cert != nullptr, "certificate");
  // Versions count from 0, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // The offset is in seconds from now: -2 days gives -172800.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), from_days * 86400);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), until_days * 86400);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(cert.get(), key);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  if (issuer == nullptr) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  // "hash" derives the identifier from the public key, so the key must be set before this.
  add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  check(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "signature");
  return cert;
}

void write_pem(const std::string& path, const std::vector<X509*>& certs, EVP_PKEY* key) {
  FILE* file = std::fopen(path.c_str(), "w");
  check(file != nullptr, "file");
  bool ok = true;
  for (X509* cert : certs) ok = ok && PEM_write_X509(file, cert) == 1;
  if (key != nullptr) ok = ok && PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // fclose stands on the left so that it runs even after a failed write; it flushes the last
  // bytes, so its result counts too.
  ok = std::fclose(file) == 0 && ok;
  check(ok, "writing");
}

}  // namespace

TestAuthority::TestAuthority(const CertificateWish& wish)
    : ca_file_(dir_.file("ca.pem")), chain_file_(dir_.file("fullchain.pem")), key_file_(dir_.file("privkey.pem")) {
  const Key ca_key = make_key();
  // Each authority its own name, as two real ones have.
  static std::atomic<int> made{0};
  const std::string ca_name = "Wimzel Test Authority " + std::to_string(++made);
  const Cert ca = make_cert(ca_name, ca_key.get(), nullptr, ca_key.get(), 1, -2, 60);
  const Key server_key = make_key();
  Cert server = make_cert("Wimzel Test Server", server_key.get(), ca.get(), ca_key.get(), 2, wish.valid_from_days,
                          wish.valid_until_days);
  std::string names;
  for (const std::string& n : wish.names) names += (names.empty() ? "" : ",") + n;
  if (!names.empty()) add_extension(server.get(), ca.get(), NID_subject_alt_name, names);
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  // The signature covers the extensions, and two steps above may have added some after make_cert
  // signed, so the certificate is signed again.
  check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "signature");
  write_pem(ca_file_, {ca.get()}, nullptr);
  // The server certificate comes first and its issuer second, the order in which TLS presents a
  // chain.
  write_pem(chain_file_, {server.get(), ca.get()}, nullptr);
  write_pem(key_file_, {}, server_key.get());
}

const TestAuthority& test_authority() {
  static const TestAuthority authority;
  return authority;
}

}  // namespace wt::test
