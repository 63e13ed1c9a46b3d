#pragma once
// TLS for the test servers (OpenSSL): certificate authorities and certificates made at run time
// (none is kept in the source tree, so none expires there), and the server side of a TLS
// connection. The product trusts the tests' CA only through QUORVIX_CA_BUNDLE, which names the
// file TestCaBundleFile writes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// A certificate and its private key, PEM.
struct TlsIdentity {
    QByteArray certificatePem;
    QByteArray keyPem;
};

// A certificate authority of its own (EC P-256), valid from an hour ago for 30 days.
class TestCa {
public:
    explicit TestCa(const QString& name);
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    QByteArray certificatePem() const;
    // A server certificate for the names (a leading "*." is a wildcard) and IP addresses.
    TlsIdentity Issue(const QStringList& dnsNames, const QStringList& ipAddresses) const;

private:
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
};

// The tests' CA, made once per process.
const TestCa& ProcessTestCa();
// A file holding the certificate of ProcessTestCa, in a temporary folder that goes at exit.
QString TestCaBundleFile();
// A certificate of ProcessTestCa for the hosts the fake service answers (the album service, the
// forum, their picture hosts) and for loopback (localhost, 127.0.0.1).
const TlsIdentity& FakeHostsIdentity();

// The server side: a context with one certificate, and TLS connections over sockets.
class TlsServerContext {
public:
    // Nullptr, with the reason, when the certificate and key do not make a context.
    static std::shared_ptr<TlsServerContext> FromIdentity(const TlsIdentity& identity,
                                                          QString* error = nullptr);
    static std::shared_ptr<TlsServerContext> FromFiles(const QString& certificateFile,
                                                       const QString& keyFile, QString* error);
    // The context of FakeHostsIdentity, made once per process.
    static std::shared_ptr<TlsServerContext> FakeHosts();
    ~TlsServerContext();
    TlsServerContext(const TlsServerContext&) = delete;
    TlsServerContext& operator=(const TlsServerContext&) = delete;

    // The server's handshake on a connected socket (blocking); nullptr when it failed. The
    // caller frees the connection with SSL_free (TlsFree).
    SSL* Accept(int fd) const;

private:
    explicit TlsServerContext(SSL_CTX* context) : context_(context) {}
    SSL_CTX* context_;
};

// Reads into the buffer; the byte count, 0 at the end of the stream or on an error.
long TlsRead(SSL* ssl, char* buffer, long size);
// Writes all bytes; false when the connection failed.
bool TlsWrite(SSL* ssl, const char* data, long size);
// Sends the closing alert (when `orderly`) and frees the connection; the socket stays open.
void TlsFree(SSL* ssl, bool orderly);
