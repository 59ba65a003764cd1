#pragma once

// https for GUI tests: a certificate authority made afresh by the test and
// trusted through the NSS database of the test's own home (where the engine
// looks on Linux), and a TLS front that passes every byte on to a plain
// HttpCaptureServer, so what arrives is recorded as for http.

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

namespace testauthority {

inline void run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAll().constData());
}

// Makes the authority and a certificate for 127.0.0.1-3 and localhost in
// `folder`, and adds the authority to ~/.pki/nssdb (HOME is the test's own).
// Runs before the engine starts.
inline void makeTrustedAuthority(const QString &folder)
{
    QDir().mkpath(folder);
    const QString openssl = QStringLiteral("openssl");
    run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                  "-subj", "/CN=appshell test authority", "-addext", "basicConstraints=critical,CA:TRUE",
                  "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
        folder);
    run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                  "/CN=127.0.0.1"},
        folder);
    QFile extensions(folder + "/server.ext");
    if (!extensions.open(QIODevice::WriteOnly))
        qFatal("cannot write the certificate's extensions");
    extensions.write("subjectAltName=IP:127.0.0.1,IP:127.0.0.2,IP:127.0.0.3,DNS:localhost\n"
                     "extendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n");
    extensions.close();
    run(openssl, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                  "server.pem", "-days", "2", "-extfile", "server.ext"},
        folder);
    const QString database = QDir::homePath() + "/.pki/nssdb";
    QDir(database).removeRecursively();
    QDir().mkpath(database);
    run(QStringLiteral("certutil"), {"-d", "sql:" + database, "-N", "--empty-password"}, folder);
    run(QStringLiteral("certutil"), {"-d", "sql:" + database, "-A", "-t", "C,,", "-n", "appshell test authority", "-i",
                                     folder + "/ca.pem"},
        folder);
}

// The server's side, once the application object exists.
inline QSslConfiguration serverConfiguration(const QString &folder)
{
    QFile certificate(folder + "/server.pem");
    QFile key(folder + "/server.key");
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        qFatal("cannot read the server's certificate");
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(&certificate, QSsl::Pem));
    configuration.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// Listens with TLS on `address` and passes each connection on to the plain
// server at 127.0.0.1:`plainPort`.
class TlsFront : public QObject
{
public:
    TlsFront(const QSslConfiguration &configuration, quint16 plainPort, const QByteArray &address = "127.0.0.1")
        : m_plainPort(plainPort), m_address(address)
    {
        m_server.setSslConfiguration(configuration);
        if (!m_server.listen(QHostAddress(QString::fromLatin1(address)), 0))
            qFatal("the TLS front cannot listen");
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *secure = m_server.nextPendingConnection())
                pass(secure);
        });
    }

    QByteArray url(const QByteArray &path) const
    {
        return "https://" + m_address + ":" + QByteArray::number(m_server.serverPort()) + path;
    }

private:
    void pass(QTcpSocket *secure)
    {
        auto *plain = new QTcpSocket(secure);
        QPointer<QTcpSocket> secureGuard(secure);
        connect(secure, &QTcpSocket::disconnected, secure, &QObject::deleteLater);
        connect(plain, &QTcpSocket::disconnected, secure, [secureGuard] {
            if (secureGuard)
                secureGuard->disconnectFromHost();
        });
        connect(secure, &QTcpSocket::readyRead, plain, [secure, plain] { plain->write(secure->readAll()); });
        connect(plain, &QTcpSocket::readyRead, secure, [secure, plain] { secure->write(plain->readAll()); });
        plain->connectToHost(QHostAddress::LocalHost, m_plainPort);
        plain->waitForConnected(5000);
        if (secure->bytesAvailable())
            plain->write(secure->readAll());
    }

    QSslServer m_server;
    quint16 m_plainPort;
    QByteArray m_address;
};

} // namespace testauthority
