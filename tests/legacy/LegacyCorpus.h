#pragma once

#include "HttpCaptureServer.h"

#include <QFile>

// The pages of tests/legacy/pages, written as pages of the old browser
// control's time were, served under /legacy/.
inline QByteArray corpusPage(const QString &name)
{
    QFile file(QStringLiteral(":/legacy/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("corpus page %s is missing", qPrintable(name));
    return file.readAll();
}

inline void serveCorpus(HttpCaptureServer &server)
{
    server.serveFolder(QStringLiteral(":/legacy"), "/legacy/");
}
