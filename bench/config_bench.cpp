// One settings read of a typical (1 KB) and a large (1 MB) app.config.
#include "config/ConfigFile.h"
#include "login/LoginRequest.h"
#include "platform/ProgramLocation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

static QByteArray configOfSize(int bytes)
{
    QByteArray settings = "<appName>Orders</appName><url>https://orders.example.com/</url>"
                          "<dialogBoxTitle>Orders</dialogBoxTitle><appURL>https://www.example.com/</appURL>";
    QByteArray filler;
    for (int i = 0; filler.size() < bytes - 300; ++i)
        filler += "<setting" + QByteArray::number(i) + ">value " + QByteArray::number(i) + "</setting"
            + QByteArray::number(i) + ">\n";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<configuration><appSettings>\n" + settings + "\n" + filler
        + "<customerNumber>C-1024</customerNumber>\n</appSettings></configuration>\n";
}

static double microsecondsPerRead(const QString &path, int reads)
{
    QList<double> samples;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < reads; ++i) {
            if (ReadConfigValueFrom(path, config::CustomerNumberKey) != "C-1024")
                std::abort();
        }
        samples.append(timer.nsecsElapsed() / 1e3 / reads);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

int main()
{
    QTemporaryDir dir;
    const struct { const char *name; int bytes; int reads; } cases[] = {{"1KB", 1024, 2000}, {"1MB", 1 << 20, 5}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".config");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(configOfSize(c.bytes));
        file.close();
        std::printf("config_read_us_%s %.1f\n", c.name, microsecondsPerRead(path, c.reads));
    }
    // The program's own part of a login hand-off: machine code, token,
    // marker, digest, the customerNumber read and the body bytes.
    QFile besideProgram(platform::programDirectory() + "app.config");
    besideProgram.open(QIODevice::WriteOnly);
    besideProgram.write(configOfSize(1024));
    besideProgram.close();
    QList<double> samples;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 500; ++i)
            BuildLoginRequest(QStringLiteral("http://127.0.0.1/login.aspx"));
        samples.append(timer.nsecsElapsed() / 1e3 / 500);
    }
    std::sort(samples.begin(), samples.end());
    std::printf("login_build_us %.1f\n", samples[samples.size() / 2]);
    QFile::remove(besideProgram.fileName());
    return 0;
}
