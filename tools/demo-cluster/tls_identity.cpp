/*
 * Makes a fresh P-256 key and a certificate signed with that same key, and hands both back as PEM
 * text in memory. Every OpenSSL object sits in a smart pointer, so an early return frees whatever
 * was made. The certificate is filled in and signed first, then pem() turns key and certificate
 * into text.
 */
#include "tls_identity.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace {

template <typename T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Number = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

// Gives an empty array on failure. The bytes are copied out because the memory behind `data`
// belongs to the BIO, which is freed on return.
QByteArray pem(const std::function<int(BIO *)> &write) {
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(size));
}

// The certificate is both issuer and subject in the context, as it signs itself. X509_add_ext
// stores a copy, so the extension made here is still freed.
bool addExtension(X509 *certificate, int nid, const char *value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

} // namespace

TlsIdentity makeTlsIdentity() {
    TlsIdentity identity;
    const Key key(EVP_EC_gen("P-256"));
    const Certificate certificate(X509_new());
    const Number serial(BN_new());
    if (!key || !certificate || !serial) {
        identity.error = QStringLiteral("cannot make a key");
        return identity;
    }
    X509 *cert = certificate.get();
    X509_NAME *name = X509_get_subject_name(cert);
    const auto *commonName = reinterpret_cast<const unsigned char *>("quillmar-demo-cluster");
    // The chain stops at the first failure, and its order matters: the key goes in before the
    // "hash" identifier computed from it, the name before it is copied as issuer, and the
    // signature last since it covers all the rest. Version 2 means X.509 v3, which extensions
    // need. A 127-bit serial stays positive and fits in 16 bytes.
    const bool made =
        X509_set_version(cert, 2) == 1 &&
        BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
        BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) != nullptr &&
        // An hour back for clocks that differ a little; a year ahead outlasts any demo.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr &&
        X509_gmtime_adj(X509_getm_notAfter(cert), 365L * 24 * 3600) != nullptr &&
        X509_set_pubkey(cert, key.get()) == 1 &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, commonName, -1, -1, 0) == 1 &&
        X509_set_issuer_name(cert, name) == 1 &&
        addExtension(cert, NID_basic_constraints, "critical,CA:TRUE") &&
        addExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
        addExtension(cert, NID_ext_key_usage, "serverAuth") &&
        addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
        addExtension(cert, NID_subject_key_identifier, "hash") &&
        X509_sign(cert, key.get(), EVP_sha256()) > 0;
    if (made) {
        identity.privateKeyPem = pem([&](BIO *bio) {
            return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
        identity.certificatePem = pem([&](BIO *bio) { return PEM_write_bio_X509(bio, cert); });
    }
    // If a step above failed, both are still empty, so this one check covers the building and the
    // PEM writing.
    if (identity.privateKeyPem.isEmpty() || identity.certificatePem.isEmpty())
        identity.error = QStringLiteral("cannot make a certificate");
    return identity;
}
