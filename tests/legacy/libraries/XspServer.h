#pragma once

#include "Wait.h"

#include <QByteArray>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>

// Debian's ASP.NET server (mono-xsp4) serving a copy of a web site on
// 127.0.0.1, on a port of its own, with a home and temporary folder of its
// own (Mono's settings and ASP.NET's compiled pages land there). The copy
// and the server that starts on this Mono are made by xsp/prepare.sh. The
// server ends with this object, and with the test program should that end
// first (a crash, a time-out): it stops when its input ends.
class XspServer
{
public:
    // Starts the server on `site` (a folder) and asks once for each of
    // `warmUp` (paths), so that Mono has compiled those pages before a test
    // waits for them. Fails the current test when anything of it fails.
    void start(const QString &site, const QStringList &warmUp)
    {
        QVERIFY2(m_folder.isValid(), "no temporary folder for the server");
        const QString root = m_folder.filePath(QStringLiteral("site"));
        QProcess prepare;
        prepare.start(QStringLiteral("bash"), {QStringLiteral(APPSHELL_XSP_PREPARE), site, root});
        QVERIFY2(prepare.waitForFinished(120000) && prepare.exitStatus() == QProcess::NormalExit && prepare.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(prepare.readAllStandardError())));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "TMPDIR"}) {
            const QString folder = m_folder.filePath(QString::fromLatin1(name).toLower());
            QVERIFY(QDir().mkpath(folder));
            environment.insert(QString::fromLatin1(name), folder);
        }
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MONO_PATH"})
            environment.remove(QString::fromLatin1(name));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(root);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Holds none of the test program's files (a lock a caller holds for
        // the test's run among them).
        m_process.setChildProcessModifier([] {
            for (int descriptor = 3; descriptor < 1024; ++descriptor)
                ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        });

        m_port = freePort();
        QVERIFY(m_port > 0);
        m_process.start(QStringLiteral("mono"), {root + QStringLiteral("/bin/xsp4-appshell.exe"), QStringLiteral("--address"),
                                                 QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(m_port),
                                                 QStringLiteral("--root"), root});
        QVERIFY2(m_process.waitForStarted(10000), "mono does not start");
        const QByteArray listening = "Listening on port: " + QByteArray::number(m_port);
        waitUntil([&] {
            m_output += m_process.readAll();
            return m_output.contains(listening) || m_process.state() == QProcess::NotRunning;
        }, 60000);
        QVERIFY2(m_output.contains(listening), m_output.constData());

        for (const QString &path : warmUp) {
            const int status = get(path);
            QVERIFY2(status == 200, qPrintable(QString("%1 answered %2: %3").arg(path).arg(status).arg(QString::fromLocal8Bit(output()))));
        }
    }

    // The server stops when its input ends: when this object closes it, or
    // when the test program ends in any way (its end of the pipe goes).
    ~XspServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (m_process.waitForFinished(10000))
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    QByteArray url(const QByteArray &path) const { return "http://127.0.0.1:" + QByteArray::number(m_port) + path; }

    // What the server printed (its errors included).
    QByteArray output()
    {
        m_output += m_process.readAll();
        return m_output;
    }

private:
    int get(const QString &path)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(QString::fromLatin1(url(path.toLatin1()))))));
        waitUntil([&] { return reply->isFinished(); }, 120000);
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // A port nothing listens on now; the server takes it a moment later.
    static int freePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort();
    }

    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_output;
    int m_port = 0;
};
