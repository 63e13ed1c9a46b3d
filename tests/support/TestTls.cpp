/*
 * Creates a test certificate authority with OpenSSL, uses it to issue server certificates for
 * given DNS names and IP addresses, and exports both as PEM. The CA, its PEM bundle file and the
 * fake hosts' identity and server context are each built lazily, once per process.
 * TlsServerContext turns an identity or a pair of files into a server SSL_CTX. Accept, TlsRead,
 * TlsWrite and TlsFree wrap per-connection calls: they report failure only as nullptr, 0 or false,
 * and clear the OpenSSL error queue so no stale error is left behind.
 */
#include "support/TestTls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QFile>
#include <QTemporaryDir>

#include <mutex>
#include <stdexcept>

namespace {

// Certificates are valid from one hour before creation until kValidDays after it, which is 30 * 24
// * 3600 = 2,592,000 seconds.
constexpr long kValidDays = 30;
constexpr long kValidBeforeNowSec = 3600;  // clocks of other programs may lag a little

// ERR_get_error removes the oldest queued error, and that error's text is appended to the message.
// The exception is returned for the caller to throw.
std::runtime_error Failed(const char* what) {
    char detail[256] = {};
    ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
    return std::runtime_error(std::string("test TLS: ") + what + ": " + detail);
}

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) {
        throw Failed("cannot make a key");
    }
    return key;
}

// BN_bin2bn reads the bytes big-endian, so clearing the top bit of byte 0 keeps the 16-byte serial
// below 2^127.
void SetRandomSerial(X509* certificate) {
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    bytes[0] &= 0x7F;  // a positive number
    BIGNUM* number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
}

// The context gives both issuer and subject, so values such as "hash" and "keyid:always" can be
// computed from them. X509_add_ext adds a copy at the end of the list, which is why the local
// extension is freed right after.
void AddExtension(X509* certificate, X509* issuer, int nid, const QByteArray& value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value.constData());
    if (extension == nullptr) {
        throw Failed("cannot make an extension");
    }
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate of `key` named `commonName`, issued by `issuer` (itself when null); unsigned.
X509* NewCertificate(EVP_PKEY* key, const QByteArray& commonName, X509* issuer) {
    // Version value 2 means an X.509 v3 certificate, because the numbering starts at zero. Only v3
    // certificates carry extensions.
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    SetRandomSerial(certificate);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -kValidBeforeNowSec);
    X509_gmtime_adj(X509_getm_notAfter(certificate), kValidDays * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quorvix tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.constData()), -1,
                               -1, 0);
    // With no issuer, the issuer name is the certificate's own subject, which makes the
    // certificate self-issued.
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer ? issuer : certificate));
    return certificate;
}

void Sign(X509* certificate, EVP_PKEY* key) {
    if (X509_sign(certificate, key, EVP_sha256()) == 0) {
        throw Failed("cannot sign a certificate");
    }
}

// The memory BIO's data pointer is valid only while the BIO exists, so the bytes are copied into
// the QByteArray before BIO_free.
QByteArray Pem(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

QByteArray Pem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

QString ErrorText() {
    char detail[256] = {};
    ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
    return QString::fromLatin1(detail);
}

// Peers that only offer versions below TLS 1.2 fail the handshake.
SSL_CTX* NewServerContext() {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A peer that goes away without a closing alert is an ordinary end, not an error.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    return context;
}

}  // namespace

// The CA is self-issued. Signing must come after every extension, because the signature covers
// them and anything added later would not be covered.
TestCa::TestCa(const QString& name) {
    key_ = NewKey();
    certificate_ = NewCertificate(key_, name.toUtf8(), nullptr);
    AddExtension(certificate_, certificate_, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate_, certificate_, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(certificate_, certificate_, NID_subject_key_identifier, "hash");
    Sign(certificate_, key_);
}

TestCa::~TestCa() {
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

QByteArray TestCa::certificatePem() const {
    return Pem(certificate_);
}

TlsIdentity TestCa::Issue(const QStringList& dnsNames, const QStringList& ipAddresses) const {
    EVP_PKEY* key = NewKey();
    const QString commonName = dnsNames.isEmpty() ? ipAddresses.value(0) : dnsNames.first();
    X509* certificate = NewCertificate(key, commonName.toUtf8(), certificate_);
    QStringList names;
    for (const QString& dns : dnsNames) {
        names << QStringLiteral("DNS:") + dns;
    }
    for (const QString& ip : ipAddresses) {
        names << QStringLiteral("IP:") + ip;
    }
    AddExtension(certificate, certificate_, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, certificate_, NID_key_usage, "critical,digitalSignature");
    AddExtension(certificate, certificate_, NID_ext_key_usage, "serverAuth");
    AddExtension(certificate, certificate_, NID_subject_key_identifier, "hash");
    AddExtension(certificate, certificate_, NID_authority_key_identifier, "keyid:always");
    AddExtension(certificate, certificate_, NID_subject_alt_name, names.join(u',').toUtf8());
    Sign(certificate, key_);
    TlsIdentity identity{Pem(certificate), Pem(key)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}

// A function-local static is initialised once, even with concurrent callers, so every certificate
// in the process chains to the same CA.
const TestCa& ProcessTestCa() {
    static const TestCa ca(QStringLiteral("Quorvix test CA"));
    return ca;
}

// The static QTemporaryDir keeps the file alive until the process exits. An empty path means
// nothing has been written yet. When a write fails, the exception leaves path empty, so the next
// call makes a new folder and tries again.
QString TestCaBundleFile() {
    static std::mutex mutex;
    static std::unique_ptr<QTemporaryDir> folder;
    static QString path;
    std::lock_guard lock(mutex);
    if (path.isEmpty()) {
        folder = std::make_unique<QTemporaryDir>();
        const QString file = folder->filePath(QStringLiteral("test-ca.pem"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(ProcessTestCa().certificatePem()) < 0) {
            throw std::runtime_error("test TLS: cannot write the CA file");
        }
        path = file;
    }
    return path;
}

// Issued once, this identity covers the listed host names (wildcards included), localhost and
// 127.0.0.1.
const TlsIdentity& FakeHostsIdentity() {
    static const TlsIdentity identity =
        ProcessTestCa().Issue({QStringLiteral("baidu.com"), QStringLiteral("*.baidu.com"),
                               QStringLiteral("*.hiphotos.baidu.com"), QStringLiteral("localhost")},
                              {QStringLiteral("127.0.0.1")});
    return identity;
}

// The SSL_CTX_use_* calls take their own references, so the parsed certificate and key are freed
// in both outcomes. The free functions accept null when parsing failed. SSL_CTX_check_private_key
// then confirms that the key matches the certificate.
std::shared_ptr<TlsServerContext> TlsServerContext::FromIdentity(const TlsIdentity& identity,
                                                                 QString* error) {
    SSL_CTX* context = NewServerContext();
    BIO* certificateBio =
        BIO_new_mem_buf(identity.certificatePem.constData(), identity.certificatePem.size());
    BIO* keyBio = BIO_new_mem_buf(identity.keyPem.constData(), identity.keyPem.size());
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool loaded = certificate != nullptr && key != nullptr &&
                        SSL_CTX_use_certificate(context, certificate) == 1 &&
                        SSL_CTX_use_PrivateKey(context, key) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    if (!loaded || SSL_CTX_check_private_key(context) != 1) {
        if (error != nullptr) {
            *error = ErrorText();
        }
        SSL_CTX_free(context);
        return nullptr;
    }
    return std::shared_ptr<TlsServerContext>(new TlsServerContext(context));
}

// The certificate file may hold a chain: the server certificate first, then the certificates that
// issued it.
std::shared_ptr<TlsServerContext> TlsServerContext::FromFiles(const QString& certificateFile,
                                                              const QString& keyFile,
                                                              QString* error) {
    SSL_CTX* context = NewServerContext();
    const bool loaded = SSL_CTX_use_certificate_chain_file(
                            context, certificateFile.toLocal8Bit().constData()) == 1 &&
                        SSL_CTX_use_PrivateKey_file(context, keyFile.toLocal8Bit().constData(),
                                                    SSL_FILETYPE_PEM) == 1;
    if (!loaded || SSL_CTX_check_private_key(context) != 1) {
        if (error != nullptr) {
            *error = ErrorText();
        }
        SSL_CTX_free(context);
        return nullptr;
    }
    return std::shared_ptr<TlsServerContext>(new TlsServerContext(context));
}

// The result is cached after the first call, including a null result if loading failed, and no
// error text is collected.
std::shared_ptr<TlsServerContext> TlsServerContext::FakeHosts() {
    static const std::shared_ptr<TlsServerContext> context = FromIdentity(FakeHostsIdentity());
    return context;
}

TlsServerContext::~TlsServerContext() {
    SSL_CTX_free(context_);
}

// SSL_accept runs the whole server handshake on the socket. On failure the SSL object is freed and
// the error queue cleared, and the caller gets nullptr.
SSL* TlsServerContext::Accept(int fd) const {
    SSL* ssl = SSL_new(context_);
    if (ssl == nullptr) {
        return nullptr;
    }
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        ERR_clear_error();
        SSL_free(ssl);
        return nullptr;
    }
    return ssl;
}

// SSL_read takes an int, so a single call reads at most 2^30 bytes. An end of stream and an error
// both return 0, so callers cannot tell a clean close from a failure.
long TlsRead(SSL* ssl, char* buffer, long size) {
    const int got = SSL_read(ssl, buffer, static_cast<int>(std::min<long>(size, 1 << 30)));
    if (got <= 0) {
        ERR_clear_error();
        return 0;
    }
    return got;
}

bool TlsWrite(SSL* ssl, const char* data, long size) {
    while (size > 0) {
        const int sent = SSL_write(ssl, data, static_cast<int>(std::min<long>(size, 1 << 30)));
        if (sent <= 0) {
            ERR_clear_error();
            return false;
        }
        data += sent;
        size -= sent;
    }
    return true;
}

// A null SSL is ignored. An orderly end sends the closing alert through a single SSL_shutdown
// call, without waiting for the peer's reply, while a reset frees the SSL without any alert.
void TlsFree(SSL* ssl, bool orderly) {
    if (ssl == nullptr) {
        return;
    }
    if (orderly) {
        SSL_shutdown(ssl);
    }
    ERR_clear_error();
    SSL_free(ssl);
}
