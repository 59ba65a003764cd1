// The baseline: a bare maximised web view on the address given, in normal
// state the size of the shell's window (without a window manager nothing is
// maximised, and both then draw the same number of pixels). With
// --disk-profile it keeps cookies and cache on disk as the shell does (a named
// profile under the user's data folder); otherwise it runs off the record.
#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QWebEngineView view;
    if (application.arguments().contains(QStringLiteral("--disk-profile"))) {
        auto *profile = new QWebEngineProfile(QStringLiteral("bench"), &application);
        view.setPage(new QWebEnginePage(profile, &view));
    }
    view.load(QUrl(QString::fromLocal8Bit(argv[argc - 1])));
    view.resize(1113, 655);
    view.showMaximized();
    return application.exec();
}
