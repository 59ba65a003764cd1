#pragma once

#include "GuiTestSupport.h"
#include "ShellTestBed.h"
#include "engine/EngineRules.h"

#include <QDir>
#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

// The library corpus (tests/legacy/libraries): pages that use real library
// files of the old browser control's time, driven by real input (xdotool on
// the real window) and reporting every step (POST /step) and every script
// error (POST /error) to the test server.
//
// A page runs either in the shell's window (its user agent and page script)
// or in a bare view of the engine with the engine's own user agent and
// nothing of the shell: the reference for what a library does on this engine.
// SameAgent is a bare view that sends the shell's user agent, without the
// page script: what the agent alone makes of a page whose server and scripts
// take their IE paths for it.
enum class Runner { Shell, Reference, SameAgent };
Q_DECLARE_METATYPE(Runner)

class LibraryCorpus : public ShellTestBed
{
protected:
    void setUpCorpus()
    {
        setUpShell();
        server->serveFolder(QStringLiteral(":/libraries"), "/libraries/");
        server->setPage("/step", QByteArray("ok"));
        server->setPage("/error", QByteArray("ok"));
    }

    void tearDownCorpus()
    {
        m_referenceView.reset();
        m_referencePage.reset();
        m_referenceProfile.reset();
        tearDownShell();
    }

    // Opens a corpus page (a path under /libraries/pages/) where `runner` says.
    QWebEngineView *openPage(Runner runner, const QByteArray &path)
    {
        return openAddress(runner, server->url("/libraries/pages/" + path));
    }

    // Opens any address where `runner` says.
    QWebEngineView *openAddress(Runner runner, const QByteArray &address)
    {
        if (runner == Runner::Shell) {
            writeAppConfig({{"url", QString::fromLatin1(address)}});
            m_view = openMain()->WebBrowserMain;
        } else {
            m_referenceProfile = std::make_unique<QWebEngineProfile>(); // off the record, the engine's own agent
            if (runner == Runner::SameAgent)
                m_referenceProfile->setHttpUserAgent(engine::UserAgent);
            m_referencePage = std::make_unique<QWebEnginePage>(m_referenceProfile.get());
            m_referenceView = std::make_unique<QWebEngineView>();
            m_referenceView->setPage(m_referencePage.get());
            m_referenceView->resize(1200, 800);
            m_referenceView->showMaximized();
            m_referenceView->load(QUrl(QString::fromLatin1(address)));
            m_view = m_referenceView.get();
        }
        QWidget *window = m_view->window();
        window->raise();
        window->activateWindow();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the corpus window was not shown");
        return m_view;
    }

    // The view a page was last opened in.
    QWebEngineView *currentView() const { return m_view; }

    QStringList reports() const { return bodies("/step"); }
    QStringList errors() const { return bodies("/error"); }

    // Runs a table of steps: "ACTION -> REPORT | REPORT ...". After each
    // action the page must report exactly what follows the arrow, and no
    // script error. Actions, on the real window:
    //   load                 nothing: what the page reports by itself
    //   click TARGET         a left click in the middle of TARGET
    //   drag TARGET DX DY    press on TARGET, move by DX,DY in ten steps a
    //                        twentieth of a second apart, release
    //   type TEXT            keys typed into what has the focus
    //   key KEYS             one key or chord (ctrl+a), as xdotool names them
    // TARGET is a CSS selector, or a name the page's locate() knows.
    void runSteps(const QStringList &steps)
    {
        for (const QString &entry : steps) {
            const qsizetype arrow = entry.indexOf(QLatin1String(" -> "));
            QVERIFY2(arrow > 0, qPrintable(entry));
            const QString action = entry.left(arrow).trimmed();
            const QStringList expected = entry.mid(arrow + 4).split(QLatin1String(" | "), Qt::SkipEmptyParts);
            const qsizetype before = reports().size();
            act(action);
            if (QTest::currentTestFailed())
                return;
            waitUntil([&] { return reports().size() >= before + expected.size() || !errors().isEmpty(); }, 15000);
            settle(150); // anything more it would report
            const QStringList seen = reports().mid(before);
            QVERIFY2(errors().isEmpty(), qPrintable(QString("after \"%1\": %2").arg(action, errors().join(QLatin1String("; ")))));
            QVERIFY2(seen == expected, qPrintable(QString("after \"%1\": reported [%2], expected [%3]")
                                                      .arg(action, seen.join(QLatin1String(" | ")), expected.join(QLatin1String(" | ")))));
        }
    }

private:
    QStringList bodies(const QByteArray &path) const
    {
        QStringList out;
        for (const auto &request : server->requestsFor(path))
            out.append(QString::fromUtf8(request.body));
        return out;
    }

    void act(const QString &action)
    {
        const QStringList words = action.split(QLatin1Char(' '));
        const QString verb = words.value(0);
        if (verb == QLatin1String("load"))
            return;
        if (verb == QLatin1String("type")) {
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), action.mid(5)});
            return;
        }
        if (verb == QLatin1String("key")) {
            xdotool({QStringLiteral("key"), words.value(1)});
            return;
        }
        // A selector may have blanks: the target is all between the verb and
        // a drag's two distances.
        const bool drag = verb == QLatin1String("drag");
        const QString target = words.mid(1, words.size() - (drag ? 3 : 1)).join(QLatin1Char(' '));
        const QPoint at = centre(target);
        QVERIFY2(at.x() >= 0, qPrintable(QString("no element %1 to act on where a user sees it").arg(target)));
        const QPoint screen = m_view->mapToGlobal(at);
        if (verb == QLatin1String("click")) {
            xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
                     QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("click"), QStringLiteral("1")});
            return;
        }
        QVERIFY2(drag && words.size() >= 4, qPrintable(action));
        const int dx = words[words.size() - 2].toInt();
        const int dy = words[words.size() - 1].toInt();
        QStringList chain{QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
                          QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mousedown"), QStringLiteral("1")};
        const int parts = 10;
        for (int i = 1; i <= parts; ++i) {
            chain << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
                  << QString::number(screen.x() + dx * i / parts) << QString::number(screen.y() + dy * i / parts);
        }
        chain << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
        xdotool(chain);
    }

    // The window takes each event as xdotool makes it: a blocking wait would
    // leave them queued, and the window system would merge the moves of a
    // drag into one (a library that needs a move past its threshold and then
    // another would never drag).
    static void xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        const bool finished = process.waitForStarted(5000)
            && waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
        if (!finished || process.exitCode() != 0)
            qWarning("xdotool %s failed: %s", qPrintable(arguments.join(' ')), process.readAllStandardError().constData());
    }

    // The middle of the target in the view once the page has drawn it, or
    // (-1, -1) when there is none or something else is there.
    QPoint centre(const QString &target) const
    {
        QString name = target;
        name.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
        return whereElementIs(m_view, QString("(window.locate && window.locate('%1')) || document.querySelector('%1')").arg(name));
    }

    QWebEngineView *m_view = nullptr;
    std::unique_ptr<QWebEngineProfile> m_referenceProfile;
    std::unique_ptr<QWebEnginePage> m_referencePage;
    std::unique_ptr<QWebEngineView> m_referenceView;
};
