#pragma once

// What the login hand-off puts on the wire, computed here without the
// program's own builder, and how to find it in what a server received.

#include "HttpCaptureServer.h"
#include "login/LoginRequest.h"
#include "login/MachineCode.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRegularExpression>

namespace loginwire {

// The login form as a server expects it, computed here without the
// program's own builder.
inline QByteArray expectedBody(const QByteArray &customerNumber)
{
    const QByteArray client = ClientMacCode.toLatin1();
    const QByteArray machine = GetMachineCode().toLatin1();
    const QByteArray inner = QCryptographicHash::hash(client + machine, QCryptographicHash::Md5).toHex().toUpper();
    const QByteArray flag = QCryptographicHash::hash(inner, QCryptographicHash::Md5).toHex();
    return "MacCode=" + QByteArray(client).replace("-", "%2D") + "&DiskCode=" + machine + "&Flag=" + flag
        + "&CustomerNumber=" + customerNumber;
}

inline QMap<QByteArray, QByteArray> fieldsOf(const QByteArray &body)
{
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        fields.insert(QByteArray::fromPercentEncoding(pair.left(equals)),
                      QByteArray::fromPercentEncoding(QByteArray(pair.mid(equals + 1)).replace('+', ' ')));
    }
    return fields;
}

inline bool isLoginTarget(const QByteArray &target)
{
    return target.toLower().contains("login.aspx");
}

// Whether a request carries anything of the login form, anywhere in it.
inline bool carriesLoginFields(const HttpCaptureServer::Request &request)
{
    const QByteArray machine = GetMachineCode().toLatin1();
    const QByteArray client = ClientMacCode.toLatin1();
    QByteArray all = request.target + "\n" + request.body;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        all += "\n" + it.value();
    const QByteArray decoded = QByteArray::fromPercentEncoding(all);
    for (const QByteArray &text : {all, decoded}) {
        if (text.contains("DiskCode") || text.contains("MacCode") || text.contains("CustomerNumber")
            || text.contains(machine) || text.contains(client) || text.contains(expectedBody("a&b=c").split('&')[2]))
            return true;
    }
    return false;
}

// Whether a request's target is `before` with the hand-off's marker appended.
inline bool isMarked(const QByteArray &target, const QByteArray &before)
{
    const QString separator = before.contains('?') ? "&" : "?";
    return QRegularExpression("^" + QRegularExpression::escape(QString::fromLatin1(before) + separator + "machine&.rand=")
                              + "[0-9]{16,34}$")
        .match(QString::fromLatin1(target))
        .hasMatch();
}

inline int fieldRequests(const HttpCaptureServer &server)
{
    int count = 0;
    for (const auto &request : server.requests())
        count += carriesLoginFields(request);
    return count;
}

} // namespace loginwire

using namespace loginwire;
