// Settings reads: a typical (1 KB) and a large (1 MB) app.config, then files
// of the same sizes in the shapes that make an XML reader's work outgrow the
// file (entities, attributes, namespace declarations, nesting, attribute
// declarations), each just inside or past the reader's bounds. Prints one
// "name value" line per figure for bench/run.py.
#include "config/ConfigFile.h"
#include "config/DocumentShape.h"
#include "login/LoginRequest.h"
#include "platform/ProgramLocation.h"
#include "platform/WarningBox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const QByteArray Settings = "<appName>Orders</appName><url>https://orders.example.com/</url>"
                            "<dialogBoxTitle>Orders</dialogBoxTitle><appURL>https://www.example.com/</appURL>";
const QByteArray Expected = "C-1024";

QByteArray wrap(const QByteArray &doctype, const QByteArray &filler)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + doctype + "<configuration><appSettings>\n" + Settings
        + "\n" + filler + "\n<customerNumber>" + Expected + "</customerNumber>\n</appSettings></configuration>\n";
}

// Repeats `piece(i)` until the filler reaches `bytes`.
QByteArray repeat(qsizetype bytes, const std::function<QByteArray(int)> &piece)
{
    QByteArray out;
    out.reserve(bytes + 256);
    for (int i = 0; out.size() < bytes; ++i)
        out += piece(i);
    return out;
}

QByteArray attributes(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(100000 + i) + "=\"\"";
    return out;
}

QByteArray nested(int depth, const QByteArray &inner = {})
{
    return QByteArray("<n>").repeated(depth) + inner + QByteArray("</n>").repeated(depth);
}

using Shape = std::function<QByteArray(qsizetype bytes)>;

struct NamedShape
{
    const char *name;
    Shape make;
};

// Every file ends up about `bytes` long.
const NamedShape Shapes[] = {
    {"plain", [](qsizetype bytes) {
         return wrap({}, repeat(bytes - 400, [](int i) {
             const QByteArray n = QByteArray::number(i);
             return "<setting" + n + ">value " + n + "</setting" + n + ">\n";
         }));
     }},
    // Empty elements only: as many elements per byte as a file can hold, the
    // density the shapes at a bound below have.
    {"many-elements", [](qsizetype bytes) {
         return wrap({}, repeat(bytes - 400, [](int) { return QByteArray("<f/>"); }));
     }},
    // One entity of 4,000 characters, referenced as often as the file allows.
    {"entity-heavy", [](qsizetype bytes) {
         return wrap("<!DOCTYPE configuration [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>\n",
                     "<note>" + repeat(bytes - 4500, [](int) { return QByteArray("&e;"); }) + "</note>");
     }},
    // Entities whose references stay under the reader's per-reference limit
    // while one reference expands to millions of characters.
    {"entity-nested", [](qsizetype bytes) {
         const QByteArray declarations = "<!DOCTYPE configuration [<!ENTITY x \"\"><!ENTITY y \"&x;\">"
                                         "<!ENTITY z \"" + QByteArray("&y;").repeated(450) + "\">"
                                         "<!ENTITY w \"" + QByteArray("&z;").repeated(450) + "\">]>\n";
         return wrap(declarations, "<note>" + repeat(bytes - 3500, [](int) { return QByteArray("&w;"); })
                                       + "</note>");
     }},
    // Entity references just inside the allowance: the most expansion read.
    {"entity-at-bound", [](qsizetype bytes) {
         const qsizetype references = (bytes - 5000) / 4000;
         return wrap("<!DOCTYPE configuration [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>\n",
                     "<note>" + QByteArray("&e;").repeated(references) + "</note>\n"
                         + repeat(bytes - 5000 - 3 * references, [](int) { return QByteArray("<f>v</f>\n"); }));
     }},
    // One element carrying every attribute.
    {"attribute-heavy", [](qsizetype bytes) {
         return wrap({}, "<filler" + attributes(int((bytes - 500) / 12)) + "/>");
     }},
    // Elements with as many attributes as one may carry.
    {"attributes-at-bound", [](qsizetype bytes) {
         const QByteArray element = "<filler" + attributes(config::MaxAttributesPerElement) + "/>\n";
         return wrap({}, repeat(bytes - 400, [&](int) { return element; }));
     }},
    {"namespace-heavy", [](qsizetype bytes) {
         return wrap({}, "<filler" + repeat(bytes - 500, [](int i) {
             return " xmlns:p" + QByteArray::number(100000 + i) + "=\"urn:x\"";
         }) + "/>");
     }},
    {"deeply-nested", [](qsizetype bytes) { return wrap({}, nested(int((bytes - 400) / 7))); }},
    // Subtrees as deep as allowed, one after another.
    {"nested-at-bound", [](qsizetype bytes) {
         const QByteArray subtree = nested(config::MaxElementDepth - 2) + "\n";
         return wrap({}, repeat(bytes - 400, [&](int) { return subtree; }));
     }},
    // As many attribute declarations as allowed, then elements to look them up for.
    {"declarations-at-bound", [](qsizetype bytes) {
         QByteArray declarations = "<!DOCTYPE configuration [";
         for (int i = 0; i < config::MaxAttributeDeclarations; ++i)
             declarations += "<!ATTLIST e" + QByteArray::number(i) + " a CDATA \"d\">";
         declarations += "]>\n";
         return wrap(declarations, repeat(bytes - 3000, [](int) { return QByteArray("<f/>"); }));
     }},
};

const struct
{
    const char *name;
    qsizetype bytes;
} Sizes[] = {{"64KB", 64 * 1024}, {"512KB", 512 * 1024}, {"4MB", 4 * 1024 * 1024 - 8 * 1024}};

// Warnings are not shown while measuring.
platform::WarningBox &quiet()
{
    static platform::WarningBox box = [] {
        platform::WarningBox silent;
        silent.setPresenter([](const QString &) {});
        return silent;
    }();
    return box;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        std::abort();
}

// Median microseconds of one read, over reads that take about a second in all.
double microsecondsPerRead(const QString &path, const char *expected)
{
    QElapsedTimer once;
    once.start();
    if (ReadConfigValueFrom(path, config::CustomerNumberKey, quiet()) != QLatin1StringView(expected))
        std::abort();
    const qint64 firstRead = qMax<qint64>(once.nsecsElapsed(), 1);
    const int reads = int(std::clamp<qint64>(qint64(200000000) / firstRead, 3, 2000));
    QList<double> samples;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < reads; ++i)
            ReadConfigValueFrom(path, config::CustomerNumberKey, quiet());
        samples.append(timer.nsecsElapsed() / 1e3 / reads);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

#ifdef Q_OS_UNIX
long peakKilobytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak resident size of a fresh process that reads the file once.
void printReadPeak(const QString &key, const QString &path)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray file = QFile::encodeName(path);
        const QByteArray name = key.toUtf8();
        execl("/proc/self/exe", "bench_config", "--peak", name.constData(), file.constData(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
}
#else
void printReadPeak(const QString &, const QString &) {}
#endif

} // namespace

int main(int argc, char **argv)
{
#ifdef Q_OS_UNIX
    if (argc == 4 && qstrcmp(argv[1], "--peak") == 0) {
        ReadConfigValueFrom(QFile::decodeName(argv[3]), config::CustomerNumberKey, quiet());
        std::printf("shape_peak_kb_%s %ld\n", argv[2], peakKilobytes());
        return 0;
    }
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
    QTemporaryDir dir;

    const auto typical = [](qsizetype bytes) {
        QByteArray filler;
        for (int i = 0; filler.size() < bytes - 300; ++i)
            filler += "<setting" + QByteArray::number(i) + ">value " + QByteArray::number(i) + "</setting"
                + QByteArray::number(i) + ">\n";
        return wrap({}, filler);
    };
    for (const auto &[name, bytes] : {std::pair{"1KB", 1024}, std::pair{"1MB", 1 << 20}}) {
        const QString path = dir.filePath(QString::fromLatin1(name) + ".config");
        writeFile(path, typical(bytes));
        std::printf("config_read_us_%s %.1f\n", name, microsecondsPerRead(path, Expected.constData()));
    }

    for (const auto &size : Sizes) {
        for (const NamedShape &shape : Shapes) {
            const QString path = dir.filePath(QStringLiteral("shape.config"));
            const QByteArray content = shape.make(size.bytes);
            writeFile(path, content);
            const bool read = ReadConfigValueFrom(path, config::CustomerNumberKey, quiet()) == QLatin1StringView(Expected);
            const QString key = QStringLiteral("%1_%2").arg(QLatin1StringView(shape.name), QLatin1StringView(size.name));
            std::printf("shape_bytes_%s %lld\n", qPrintable(key), static_cast<long long>(content.size()));
            std::printf("shape_read_%s %d\n", qPrintable(key), read ? 1 : 0);
            std::printf("shape_us_%s %.1f\n", qPrintable(key), microsecondsPerRead(path, read ? Expected.constData() : ""));
            printReadPeak(key, path);
        }
    }

    // The program's own part of a login hand-off: machine code, token,
    // marker, digest, the customerNumber read and the body bytes.
    QFile besideProgram(platform::programDirectory() + "app.config");
    besideProgram.open(QIODevice::WriteOnly);
    besideProgram.write(typical(1024));
    besideProgram.close();
    QList<double> samples;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 500; ++i)
            BuildLoginRequest(QStringLiteral("http://127.0.0.1/login.aspx"), quiet());
        samples.append(timer.nsecsElapsed() / 1e3 / 500);
    }
    std::sort(samples.begin(), samples.end());
    std::printf("login_build_us %.1f\n", samples[samples.size() / 2]);
    QFile::remove(besideProgram.fileName());
    return 0;
}
