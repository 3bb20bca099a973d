#pragma once

// What the lookup tests share: the saved answers and two local servers (plain
// HTTP and HTTPS with a certificate of their own) that stand in for every
// book-data service.

#include "lookup/httptransport.h"
#include "support/LocalHttpServer.h"
#include "support/TestDatabase.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtTest>

namespace LookupFixture {

inline QByteArray answerFile(const QString& name)
{
    // The test sources' folder, as the build names it (independent of the working folder).
    const QString path = QStringLiteral(QT_TESTCASE_SOURCEDIR "/lookup/answers/") + name;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing saved answer %s", qPrintable(path));
    return f.readAll();
}

inline QByteArray picture(const char* format, int w = 4, int h = 3)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The two servers and a lookup context pointing every service at them.
struct Services
{
    TestEnvironment env; // temporary folders, scripted dialogs
    LocalHttpServer plain;
    LocalHttpServer tls{true};
    LookupContext ctx;

    Services()
    {
        LookupConfig& c = ctx.config;
        for (QString* host : {&c.hostAmazon, &c.hostGoogle, &c.hostIsbnDB, &c.hostDNB, &c.hostDNBCover,
                              &c.hostEuroBuch, &c.hostCommunity})
            *host = tls.hostPort();
        c.hostOpenLibrary = plain.hostPort();
        c.hostGBV = plain.hostPort();
        c.caFile = tls.caFile();
        c.amazonAccessKeyId = QStringLiteral("AKIATESTKEY000000001");
        c.amazonSecretKey = QStringLiteral("tEsTsEcReTkEy0123456789abcdefABCDEF01234");
        c.dnbAccessToken = QStringLiteral("0123456789abcdef0123456789abcde");
        c.euroBuchPartner = QStringLiteral("12345");
        c.euroBuchPassword = QStringLiteral("pW0rd1234");
        c.googleApiKey = QStringLiteral("AIzaTestKey0123456789abcdefghijklmnopqr");
        c.communityPassword = QStringLiteral("abcdefghijklmnopqrst");
    }

    // A saved answer with {{TLS}} and {{HTTP}} set to the servers.
    QByteArray answer(const QString& name) const
    {
        QByteArray a = answerFile(name);
        a.replace("{{TLS}}", tls.base().toUtf8());
        a.replace("{{HTTP}}", plain.base().toUtf8());
        return a;
    }
    void serve(LocalHttpServer& server, const QByteArray& path, const QString& file, const QByteArray& type)
    {
        server.route(path, LocalHttpServer::ok(answer(file), type));
    }
    ScriptedDialogs& dialogs() { return env.dialogs(); }
};

} // namespace LookupFixture
