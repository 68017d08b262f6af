/*
 * Checks which connection details the SSL error data picks up from a socket or a network reply, by
 * connecting to a small server on the loop-back address and reading the private fields through
 * VSslErrorUiDataPrivate::get(). Client and server share one thread, so tests with a TLS handshake
 * must wait in the event loop. The expected values come from the live connection itself, which
 * means the data has to be taken while the session is up. Every test sets up what it needs, and
 * nothing is carried over from one to the next.
 */
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCipher>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

#include <optional>

#include "vsslerroruidata.h"
#include "vsslerroruidata_p.h"

namespace {
// A file that cannot be opened gives an empty array, from which Qt builds a null certificate or
// key.
QByteArray dataFile(const char *name)
{
    QFile file(QStringLiteral(VEXA_TEST_SOURCE_DIR "/core/desktop/data/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A loop-back server: plain, or TLS with the self-signed "localhost"
// certificate; with http set it answers every request with a short page.
class Server : public QTcpServer
{
public:
    // Certificate and key are loaded for a plain server too, where they go unused. A load failure
    // is not reported here, which is why encryptedSocket() checks certificate() before connecting.
    explicit Server(bool tls, bool http = false)
        : m_tls(tls)
        , m_http(http)
    {
        m_certificate = QSslCertificate(dataFile("server.pem"), QSsl::Pem);
        m_key = QSslKey(dataFile("server.key"), QSsl::Rsa, QSsl::Pem);
    }

    QSslCertificate certificate() const
    {
        return m_certificate;
    }

protected:
    // Overridden so that connections are QSslSocket objects, which QTcpServer would not create by
    // itself. The server is their parent and deletes them when it goes out of scope at the end of
    // a test.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(handle);
        if (m_http) {
            // Connected before encryption starts, so no request can arrive unnoticed. Under TLS,
            // readAll() returns the decrypted bytes, and the empty line searched for marks the end
            // of the request headers.
            connect(socket, &QIODevice::readyRead, socket, [socket] {
                if (socket->readAll().contains("\r\n\r\n")) {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                    // Closes only after the pending reply has been written, so the two announced
                    // bytes still get out.
                    socket->disconnectFromHost();
                }
            });
        }
        if (m_tls) {
            // Certificate and key must be in place before startServerEncryption(), since the
            // handshake presents them.
            socket->setLocalCertificate(m_certificate);
            socket->setPrivateKey(m_key);
            socket->startServerEncryption();
        }
        // An override of incomingConnection() has to do this itself for the server to know about
        // the connection.
        addPendingConnection(socket);
    }

private:
    bool m_tls;
    bool m_http;
    QSslCertificate m_certificate;
    QSslKey m_key;
};
} // namespace

class VSslErrorUiDataTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void unencryptedSocket();
    void encryptedSocket();
    void networkReply();
    void copies();
};

// Without a connection, texts and lists are empty and the bit counts are 0 rather than undefined.
void VSslErrorUiDataTest::defaults()
{
    const VSslErrorUiData data;
    const VSslErrorUiDataPrivate *d = VSslErrorUiDataPrivate::get(&data);
    QVERIFY(d->certificateChain.isEmpty());
    QVERIFY(d->sslErrors.isEmpty());
    QVERIFY(d->ip.isEmpty());
    QVERIFY(d->host.isEmpty());
    QVERIFY(d->sslProtocol.isEmpty());
    QVERIFY(d->cipher.isEmpty());
    QCOMPARE(d->usedBits, 0);
    QCOMPARE(d->bits, 0);
}

void VSslErrorUiDataTest::unencryptedSocket()
{
    Server server(false);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QSslSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
    // Blocking is fine here: the system completes a plain TCP connection for a listening port
    // without the server code having to run.
    QVERIFY(socket.waitForConnected(10000));
    QVERIFY(!socket.isEncrypted());

    const VSslErrorUiData data(&socket);
    const VSslErrorUiDataPrivate *d = VSslErrorUiDataPrivate::get(&data);
    QVERIFY(d->certificateChain.isEmpty());
    QVERIFY(d->sslErrors.isEmpty());
    QCOMPARE(d->ip, QStringLiteral("127.0.0.1"));
    QCOMPARE(d->host, QStringLiteral("127.0.0.1"));
    QCOMPARE(d->sslProtocol, QString());
    // Taken from the session cipher all the same (which has none here).
    const QSslCipher cipher = socket.sessionCipher();
    QCOMPARE(d->cipher, cipher.name());
    QCOMPARE(d->usedBits, cipher.usedBits());
    QCOMPARE(d->bits, cipher.supportedBits());
}

void VSslErrorUiDataTest::encryptedSocket()
{
    if (!QSslSocket::supportsSsl()) {
        QSKIP("Qt has no SSL backend here");
    }
    Server server(true);
    QVERIFY(!server.certificate().isNull());
    QVERIFY(server.listen(QHostAddress::LocalHost));

    QSslSocket socket;
    QList<QSslError> seen;
    // The self-signed certificate is bound to raise errors. They have to be ignored directly
    // inside this slot, as the socket drops the connection if it returns without that.
    connect(&socket, &QSslSocket::sslErrors, &socket, [&socket, &seen](const QList<QSslError> &errors) {
        seen = errors;
        socket.ignoreSslErrors();
    });
    QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
    // The server runs on this thread: wait in the event loop, not blocked.
    socket.connectToHostEncrypted(QStringLiteral("localhost"), server.serverPort());
    QVERIFY2(encrypted.wait(10000), qPrintable(socket.errorString()));

    const VSslErrorUiData data(&socket);
    const VSslErrorUiDataPrivate *d = VSslErrorUiDataPrivate::get(&data);
    // The server's certificate is self-signed, so the chain ends with it and has just one element.
    QCOMPARE(d->certificateChain, QList<QSslCertificate> { server.certificate() });
    QVERIFY(!seen.isEmpty());
    // The socket keeps its handshake errors even after they were ignored, and the data takes them
    // from there.
    QCOMPARE(d->sslErrors, socket.sslHandshakeErrors());
    QVERIFY(!d->sslErrors.isEmpty());
    // The server listens on the IPv4 loop-back address alone, so this is the peer address even
    // where the name also resolves to an IPv6 one. The host stays the name that was asked for.
    QCOMPARE(d->ip, QStringLiteral("127.0.0.1"));
    QCOMPARE(d->host, QStringLiteral("localhost"));
    const QSslCipher cipher = socket.sessionCipher();
    QVERIFY(!cipher.isNull());
    QCOMPARE(d->sslProtocol, cipher.protocolString());
    QVERIFY(!d->sslProtocol.isEmpty());
    QCOMPARE(d->cipher, cipher.name());
    // Shows that a real cipher was read; the two comparisons alone would also hold if both sides
    // were 0.
    QVERIFY(d->usedBits > 0);
    QCOMPARE(d->usedBits, cipher.usedBits());
    QCOMPARE(d->bits, cipher.supportedBits());
}

void VSslErrorUiDataTest::networkReply()
{
    if (!QSslSocket::supportsSsl()) {
        QSKIP("Qt has no SSL backend here");
    }
    Server server(true, true);
    QVERIFY(server.listen(QHostAddress::LocalHost));

    QNetworkAccessManager manager;
    // Keeps a proxy configured on the machine from being used for the request.
    manager.setProxy(QNetworkProxy::NoProxy);
    QUrl url(QStringLiteral("https://localhost/page"));
    // listen() was given no port, so the system picked a free one, known only now.
    url.setPort(server.serverPort());
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QList<QSslError> seen;
    connect(reply, &QNetworkReply::sslErrors, reply, [reply, &seen](const QList<QSslError> &errors) {
        seen = errors;
        reply->ignoreSslErrors();
    });
    // Taken once the session is up, while the reply still has its connection.
    std::optional<VSslErrorUiData> data;
    QList<QSslError> given;
    QSslCipher cipher;
    connect(reply, &QNetworkReply::encrypted, reply, [&] {
        // Errors as given, not as the reply has them.
        given = { seen.value(0) };
        cipher = reply->sslConfiguration().sessionCipher();
        data.emplace(reply, given);
    });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The slots above capture local variables by reference, which holds because they run during
    // this wait, while the function is still active.
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(!seen.isEmpty());
    QVERIFY(data.has_value());

    const VSslErrorUiDataPrivate *d = VSslErrorUiDataPrivate::get(&*data);
    QCOMPARE(d->certificateChain, QList<QSslCertificate> { server.certificate() });
    QCOMPARE(d->sslErrors, given);
    QCOMPARE(d->host, QStringLiteral("localhost"));
    // A network reply does not expose the peer's address, so this field stays empty, unlike with a
    // socket.
    QVERIFY(d->ip.isEmpty());
    QVERIFY(!cipher.isNull());
    QVERIFY(!d->sslProtocol.isEmpty());
    QCOMPARE(d->sslProtocol, cipher.protocolString());
    QCOMPARE(d->cipher, cipher.name());
    QCOMPARE(d->usedBits, cipher.usedBits());
    QCOMPARE(d->bits, cipher.supportedBits());
    // If a check fails and returns early, the manager deletes the reply instead, being its parent.
    delete reply;
}

void VSslErrorUiDataTest::copies()
{
    Server server(false);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QSslSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
    QVERIFY(socket.waitForConnected(10000));

    const VSslErrorUiData original(&socket);
    const VSslErrorUiData copy(original);
    QCOMPARE(VSslErrorUiDataPrivate::get(&copy)->ip, QStringLiteral("127.0.0.1"));
    // Built empty first so that assignment over existing fields is tested, and not the copy
    // constructor a second time.
    VSslErrorUiData assigned;
    assigned = original;
    QCOMPARE(VSslErrorUiDataPrivate::get(&assigned)->host, QStringLiteral("127.0.0.1"));
    // Each has its own fields.
    QVERIFY(VSslErrorUiDataPrivate::get(&assigned) != VSslErrorUiDataPrivate::get(&original));
}

QTEST_GUILESS_MAIN(VSslErrorUiDataTest)
#include "vsslerroruidatatest.moc"
