// The baseline: a bare maximised web view on the address given.
#include <QApplication>
#include <QWebEngineView>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QWebEngineView view;
    view.load(QUrl(QString::fromLocal8Bit(argv[argc - 1])));
    view.showMaximized();
    return application.exec();
}
