/*
 * Builds an EC key and an X.509 certificate in memory with OpenSSL, then hands both to Qt as PEM
 * text. If the key or the certificate object can't be made, the result keeps Qt's null certificate
 * and key.
 */
#include "SelfSignedCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

template <typename T, void (*Free)(T*)> using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

QByteArray readBio(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The pointer belongs to the BIO, so the bytes are copied out before the BIO is freed.
    return QByteArray(data, int(size));
}

} // namespace

SelfSignedCertificate SelfSignedCertificate::create()
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Owned<X509, X509_free> x509(X509_new());
    SelfSignedCertificate result;
    if (!key || !x509) {
        return result;
    }
    // Version numbers count from zero: 2 means v3, which extensions need.
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 24 * 3600);
    X509_set_pubkey(x509.get(), key.get());
    X509_NAME* name = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, and the certificate's own key signs it below.
    X509_set_issuer_name(x509.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x509.get(), x509.get(), nullptr, nullptr, 0);
    if (X509_EXTENSION* extension
        = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")) {
        // X509_add_ext stores a copy, so the extension is still ours to free.
        X509_add_ext(x509.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers the fields set above.
    X509_sign(x509.get(), key.get(), EVP_sha256());

    Owned<BIO, BIO_free_all> certificateBio(BIO_new(BIO_s_mem()));
    Owned<BIO, BIO_free_all> keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certificateBio.get(), x509.get());
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);

    result.certificate = QSslCertificate(readBio(certificateBio.get()), QSsl::Pem);
    result.privateKey = QSslKey(readBio(keyBio.get()), QSsl::Ec, QSsl::Pem);
    return result;
}
