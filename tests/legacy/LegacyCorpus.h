#pragma once

#include "HttpCaptureServer.h"

#include <QDir>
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
    const QStringList names = QDir(QStringLiteral(":/legacy")).entryList(QDir::Files);
    for (const QString &name : names) {
        HttpCaptureServer::Response response;
        response.body = corpusPage(name);
        if (name.endsWith(QLatin1String(".xml")))
            response.contentType = "text/xml; charset=utf-8";
        server.setPage("/legacy/" + name.toLatin1(), response);
    }
}
