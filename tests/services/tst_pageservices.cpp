/*
 * Drives the page services through real windows: each test serves its pages from a local server,
 * opens the main form, acts through keys, clicks or script, and checks what the user sees and what
 * the server received. ShellTestBed supplies the server, the forms and the waiting helpers, set up
 * and torn down around every test. Order matters throughout: pages are set before the form opens,
 * and dialog drivers and signal spies exist before the action that sets them off. The engine works
 * asynchronously, so results are waited for, and a short settling time precedes checks that
 * something did not happen.
 */
#include "DialogDriver.h"
#include "MessageRecorder.h"
#include "ShellTestBed.h"
#include "services/FindBar.h"
#include "services/PagePrinter.h"
#include "services/PageServices.h"
#include "services/SignInDialog.h"
#include "window/StatusBar.h"

#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWebEngineFindTextResult>

// A TLS server on 127.0.0.1 with the certificate it is given; keeps whatever
// reaches it after the handshake.
class TlsCaptureServer : public QTcpServer
{
public:
    // Port 0 lets the system pick a free port, which callers read from serverPort(). A constructor
    // cannot report that listening failed, so callers check isListening() first.
    TlsCaptureServer(const QSslCertificate &certificate, const QSslKey &key) : m_certificate(certificate), m_key(key)
    {
        listen(QHostAddress::LocalHost, 0);
    }
    // Connections are counted on arrival and handshakes once encryption stands, while received
    // holds decrypted bytes only. A client that turns the certificate down therefore leaves
    // connections above zero and received empty.
    int connections = 0;
    int handshakes = 0;
    QByteArray received;

protected:
    // Taking the raw descriptor here, in place of QTcpServer's own plain socket, is what lets a
    // QSslSocket own the connection. Certificate and key must be set before
    // startServerEncryption(), which uses them for the handshake.
    void incomingConnection(qintptr descriptor) override
    {
        ++connections;
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        connect(socket, &QSslSocket::encrypted, this, [this] { ++handshakes; });
        connect(socket, &QSslSocket::readyRead, this, [this, socket] {
            received += socket->readAll();
            // The answer goes out on the first decrypted bytes, without parsing a request. Its
            // body is 40 bytes with the line feed, matching Content-Length, and its title would
            // give away a browser that went past the certificate.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 40\r\nConnection: close\r\n\r\n"
                          "<html><title>secret page</title></html>\n");
            socket->disconnectFromHost();
        });
        // The server is the socket's parent, but that alone would keep each finished connection
        // until the server dies. deleteLater is used because the socket is still emitting its
        // signal at this point.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    // Kept for the server's whole life, since every new connection is given its own copy.
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// QObject has to come first among the bases, as moc requires. ShellTestBed adds the server and the
// helpers without being a test itself.
class TestPageServices : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around each test function, and around each row of a table, so
    // no row inherits a window or a server page from the one before.
    void init();
    void cleanup();

    void printsThePageToPdf_data();
    void printsThePageToPdf();
    void printDialogComesUpByItself();
    void signInSendsExactlyWhatWasTyped_data();
    void signInSendsExactlyWhatWasTyped();
    void escapeCancelsTheSignIn();
    void signInShowsTheRealmAsTheServerMeantIt_data();
    void signInShowsTheRealmAsTheServerMeantIt();
    void badCertificateShowsItsPageAndNothingMore();
    void uploadSendsTheChosenFiles_data();
    void uploadSendsTheChosenFiles();
    void fullscreenUntilEscape_data();
    void fullscreenUntilEscape();
    void permissionsAreRefused();
    void findInPage();
    void findWhileThePageArrives();
    void zoomBackAndForwardKeys();
    void zoomKeysAsTheKeyboardSendsThem_data();
    void zoomKeysAsTheKeyboardSendsThem();
    void contextMenuOpensLinksInShellPopUps();

private:
    // Looks the services up among the form's children by type. The result is null if there are
    // none, and the tests use it without asking.
    static PageServices *servicesOf(TMainForm *form) { return form->findChild<PageServices *>(); }

    // Shortcuts reach only the active window, so key tests start here. Null means that the window
    // never became active; callers wrap the call in QVERIFY so that the test stops there, before
    // keys go nowhere.
    static TMainForm *activate(TMainForm *form)
    {
        form->activateWindow();
        form->raise();
        if (!QTest::qWaitForWindowActive(form))
            return nullptr;
        form->WebBrowserMain->setFocus();
        return form;
    }

    // Types as a user would: keys for Latin text, the input method's commit
    // for Chinese.
    static void type(QWidget *widget, const QString &text)
    {
        // Goes through the text one UTF-16 unit at a time, so a character outside the BMP would be
        // split into two commits. The texts used here have none.
        for (QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClicks(widget, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(widget, &commit);
            }
        }
    }

    // Needs the pdftotext tool; "-" sends the text to standard output. If the tool is missing or
    // fails, the result is empty, and the caller's check for the expected words then fails.
    static QString pdfText(const QString &path)
    {
        QProcess process;
        process.start("pdftotext", {path, "-"});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // One folder for the whole run, shared by all tests and removed with the test object. Files
    // that must not meet those of another row need names of their own.
    QTemporaryDir files;
};

void TestPageServices::init()
{
    setUpShell();
    QVERIFY(files.isValid());
}

void TestPageServices::cleanup()
{
    tearDownShell();
}

void TestPageServices::printsThePageToPdf_data()
{
    QTest::addColumn<bool>("fromPopUp");
    QTest::addColumn<bool>("byKey");
    QTest::newRow("window.print()") << false << false;
    QTest::newRow("Ctrl+P") << false << true;
    QTest::newRow("window.print() in a pop-up") << true << false;
    QTest::newRow("Ctrl+P in a pop-up") << true << true;
}

void TestPageServices::printsThePageToPdf()
{
    QFETCH(bool, fromPopUp);
    QFETCH(bool, byKey);
    // The two pages hold different words, so the finished PDF itself tells which window was
    // printed.
    server->setPage("/start", "<html><head><title>/start</title></head><body><h1>Invoice 4711 main</h1></body></html>");
    server->setPage("/popup", "<html><head><title>/popup</title></head><body><h1>Delivery note 815 pop-up</h1></body></html>");
    // Both flags go into the name, for example printed-1-0.pdf for a script call in a pop-up, so
    // that no row can read the PDF of an earlier one.
    const QString pdf = files.filePath(QString("printed-%1-%2.pdf").arg(fromPopUp).arg(byKey));
    int asked = 0;
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    TMainForm *target = form;
    if (fromPopUp) {
        form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
        target = waitForPopUp(form, "/popup");
        QVERIFY(target);
    }
    // Stands in for the print dialog: it sets up the printer as a user would and returns true for
    // "accepted". The lambda holds references to locals of this test, so printing has to be over
    // before the test returns.
    servicesOf(target)->printer()->setPrinterChooser([&](QPrinter &printer, QWidget *) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat); // "print to file", as the dialog sets it
        printer.setOutputFileName(pdf);
        return true;
    });
    // Created before printing is set off, so that a quick finish is not missed.
    QSignalSpy finished(servicesOf(target)->printer(), &PagePrinter::finished);
    if (byKey) {
        QVERIFY(activate(target));
        // The web view passes its focus to an inner widget, and key events have to be sent to that
        // one.
        QTest::keyClick(target->WebBrowserMain->focusProxy(), Qt::Key_P, Qt::ControlModifier);
    } else {
        target->WebBrowserMain->page()->runJavaScript("window.print()");
    }
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toBool(), true);
    // One request must ask exactly once, whether it came from the script or the key.
    QCOMPARE(asked, 1);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(5), QByteArray("%PDF-"));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(fromPopUp ? "Delivery note 815 pop-up" : "Invoice 4711 main"), qPrintable(text));
    // The other window's words must be missing, so printing the wrong page or both pages fails.
    QVERIFY(!text.contains(fromPopUp ? "Invoice 4711" : "Delivery note"));
}

void TestPageServices::printDialogComesUpByItself()
{
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QPointer<QWidget> dialogParent;
    // No chooser is set here, so the real dialog appears. Its parent is noted inside the callback,
    // while the dialog is certain to exist, and checked later.
    DialogDriver<QPrintDialog> driver([&](QPrintDialog *dialog) {
        dialogParent = dialog->parentWidget();
        dialog->reject();
    });
    QSignalSpy finished(servicesOf(form)->printer(), &PagePrinter::finished);
    form->WebBrowserMain->page()->runJavaScript("window.print()");
    QVERIFY(driver.wait());
    QCOMPARE(dialogParent.data(), form);
    // Gives a wrongly started print job time to report itself; checked at once, the count would be
    // zero in any case.
    settle(500);
    QCOMPARE(finished.size(), 0); // cancelled: nothing printed
    QVERIFY(!servicesOf(form)->printer()->isPrinting());
}

void TestPageServices::signInSendsExactlyWhatWasTyped_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "alice" << "s3cret";
    // Outer blanks must not be trimmed, and the backslash and percent sign must not be rewritten.
    // The password may hold a colon because Basic authentication splits at the first one, which
    // ends the user name.
    QTest::newRow("blanks and symbols") << "DOMAIN\\bob smith" << " pa:ss word%20&x=1 ";
    QTest::newRow("chinese") << "张三" << "密码123";
}

void TestPageServices::signInSendsExactlyWhatWasTyped()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    HttpCaptureServer::Response secret;
    // Setting a realm makes the server ask for a sign-in at this path; the body is served
    // afterwards, and its title shows that the sign-in worked.
    secret.basicAuthRealm = "Staff Area";
    secret.body = "<html><head><title>inside</title></head><body>welcome</body></html>";
    server->setPage("/secret", secret);
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));

    QString prompt;
    bool userNameFirst = false, passwordNext = false;
    QPointer<QWidget> dialogParent;
    DialogDriver<SignInDialog> driver([&](SignInDialog *dialog) {
        prompt = dialog->findChild<QLabel *>()->text();
        dialogParent = dialog->parentWidget();
        // Text goes to whichever widget has the focus, not to a named field, so the test also
        // proves that the dialog starts in the user name, that Tab leads to the password and that
        // Return there accepts.
        userNameFirst = dialog->focusWidget() == dialog->userNameEdit;
        type(dialog->focusWidget(), user);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        passwordNext = dialog->focusWidget() == dialog->passwordEdit;
        type(dialog->focusWidget(), password);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    });
    form->WebBrowserMain->load(QUrl(server->urlString("/secret")));
    QVERIFY(driver.wait());
    QVERIFY(waitForTitle(form->WebBrowserMain, "inside"));
    QVERIFY(userNameFirst);
    QVERIFY(passwordNext);
    QCOMPARE(dialogParent.data(), form);
    QVERIFY2(prompt.contains("127.0.0.1:") && prompt.contains("Staff Area"), qPrintable(prompt));
    const auto requests = server->requestsFor("/secret");
    // Exactly two requests: the first without credentials, which the server turns down, and the
    // second with them. A third would mean that the sign-in was repeated.
    QCOMPARE(requests.size(), 2);
    QVERIFY(!requests[0].headers.contains("authorization"));
    // User, colon and password are joined as UTF-8 and then encoded in base64, so the Chinese row
    // also fixes the character encoding.
    QCOMPARE(requests[1].headers.value("authorization"),
             "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64());
}

void TestPageServices::escapeCancelsTheSignIn()
{
    HttpCaptureServer::Response secret;
    secret.basicAuthRealm = "Staff Area";
    server->setPage("/secret", secret);
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    DialogDriver<SignInDialog> driver([&](SignInDialog *dialog) {
        // Something is typed before Escape so that the test can show that abandoned text is not
        // sent.
        QTest::keyClicks(dialog->focusWidget(), "typed then abandoned");
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    });
    form->WebBrowserMain->load(QUrl(server->urlString("/secret")));
    QVERIFY(driver.wait());
    QVERIFY(waitForTitle(form->WebBrowserMain, "401")); // the server's own answer stays
    // Waits out a possible late retry before counting: one request, without credentials, is all
    // the server may have seen.
    settle(500);
    const auto requests = server->requestsFor("/secret");
    QCOMPARE(requests.size(), 1);
    QVERIFY(!requests[0].headers.contains("authorization"));
}

void TestPageServices::signInShowsTheRealmAsTheServerMeantIt_data()
{
    // The realm is a byte array because its encoding is what is being tested; a QString would
    // already have settled how to read it.
    QTest::addColumn<QByteArray>("realm");
    QTest::addColumn<QByteArray>("locale"); // LC_ALL while the server asks
    QTest::addColumn<QString>("shown");
    const QString area = QStringLiteral("员工专区");
    QTest::newRow("ASCII") << QByteArray("Staff Area") << QByteArray("zh_CN.UTF-8") << "Staff Area";
    QTest::newRow("UTF-8") << area.toUtf8() << QByteArray("zh_CN.UTF-8") << area;
    // UTF-8 has to be recognised from the bytes themselves, since this locale gives no hint of
    // Chinese.
    QTest::newRow("UTF-8, English system") << area.toUtf8() << QByteArray("en_US.UTF-8") << area;
    // Eight bytes here stand for the same four characters that take twelve in the rows above.
    QTest::newRow("GBK, Chinese system") << QByteArray("\xd4\xb1\xb9\xa4\xd7\xa8\xc7\xf8") << QByteArray("zh_CN")
                                         << area;
}

// The realm reads as the server meant it, whichever of its era's encodings it
// used; the user's locale says which code page an old server wrote in.
void TestPageServices::signInShowsTheRealmAsTheServerMeantIt()
{
    QFETCH(QByteArray, realm);
    QFETCH(QByteArray, locale);
    QFETCH(QString, shown);
    // qgetenv returns an empty array both for an unset variable and for an empty one, so being set
    // is remembered separately. The guard restores the right state even when a failing QVERIFY
    // leaves the function early.
    const bool localeWasSet = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray localeBefore = qgetenv("LC_ALL");
    const auto restoreLocale = qScopeGuard([&] {
        if (localeWasSet)
            qputenv("LC_ALL", localeBefore);
        else
            qunsetenv("LC_ALL");
    });
    // Set before the form opens and left in place until the test ends, so it holds while the
    // prompt is made.
    qputenv("LC_ALL", locale);
    HttpCaptureServer::Response secret;
    secret.basicAuthRealm = realm;
    server->setPage("/secret", secret);
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QString prompt;
    DialogDriver<SignInDialog> driver([&](SignInDialog *dialog) {
        prompt = dialog->findChild<QLabel *>()->text();
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    });
    form->WebBrowserMain->load(QUrl(server->urlString("/secret")));
    QVERIFY(driver.wait());
    // Compares the end of the prompt with the realm in its quotation marks, so stray characters
    // before or after the realm fail too.
    QVERIFY2(prompt.endsWith(QStringLiteral("“%1”").arg(shown)), qPrintable(prompt));
}

void TestPageServices::badCertificateShowsItsPageAndNothingMore()
{
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", files.filePath("key.pem"), "-out", files.filePath("cert.pem")});
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);
    QFile certificateFile(files.filePath("cert.pem")), keyFile(files.filePath("key.pem"));
    QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    // Listens from here until the test returns. The key is declared RSA to match the rsa:2048
    // requested above.
    TlsCaptureServer tls(QSslCertificate(certificateFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Rsa));
    QVERIFY(tls.isListening());
    const QString address = QString("https://127.0.0.1:%1/orders").arg(tls.serverPort());

    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->WebBrowserMain->load(QUrl(address));
    QVERIFY(waitForTitle(form->WebBrowserMain, "证书错误"));
    const QString text = evaluate(form->WebBrowserMain, "document.body.innerText").toString();
    QVERIFY2(text.contains(QString("127.0.0.1:%1").arg(tls.serverPort())), qPrintable(text));
    QVERIFY2(text.contains("证书不是由受信任的机构颁发的"), qPrintable(text));
    QCOMPARE(evaluate(form->WebBrowserMain, "document.links.length").toInt(), 0); // no way on
    QCOMPARE(evaluate(form->WebBrowserMain, "document.forms.length").toInt(), 0);
    settle(1000);
    // Without this check the empty received below would prove nothing, as a browser that never
    // connected would pass as well.
    QVERIFY(tls.connections > 0);
    QCOMPARE(tls.received, QByteArray()); // not one byte of a request reached the server
    // After the settling time the error page is still there and has not given way to the server's
    // "secret page".
    QCOMPARE(form->WebBrowserMain->title(), "证书错误");
}

void TestPageServices::uploadSendsTheChosenFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one file") << QStringList{"report.bin"};
    QTest::newRow("several files") << QStringList{"a.txt", "发票.bin"};
}

void TestPageServices::uploadSendsTheChosenFiles()
{
    QFETCH(QStringList, names);
    // Decides both the input's attribute and the file mode expected of the dialog.
    const bool multiple = names.size() > 1;
    server->setPage("/start", QString("<html><head><title>/start</title></head><body>"
                                      "<form method='post' action='/upload' enctype='multipart/form-data'>"
                                      "<input type='file' name='attachment' id='pick' %1 style='width:300px;height:40px'>"
                                      "</form></body></html>").arg(multiple ? "multiple" : "").toUtf8());
    QMap<QString, QByteArray> contents;
    for (const QString &name : names) {
        QByteArray bytes;
        // Because 13 is odd, the sequence runs through all 256 byte values, zero and line ends
        // included, so any text conversion on the way would show. For report.bin, ten characters
        // long, it starts 10, 23, 36. With the name put in front, no two files are alike.
        for (int i = 0; i < 3000; ++i)
            bytes.append(char((i * 13 + name.size()) & 0xFF));
        bytes.prepend(name.toUtf8());
        QFile file(files.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        contents.insert(name, bytes);
    }
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY(QTest::qWaitForWindowExposed(form));

    // Starts with a mode that neither row expects, so a callback that never ran cannot pass.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    DialogDriver<QFileDialog> driver([&](QFileDialog *dialog) {
        mode = dialog->fileMode();
        dialog->setDirectory(files.path());
        QStringList quoted;
        // Qt's dialog reads several names from one line only when each is in quotation marks, as
        // in "a.txt" "b.txt"; a single name goes in bare.
        for (const QString &name : names)
            quoted.append(multiple ? '"' + name + '"' : name);
        // Finds the field by the object name it has in Qt's own widget dialog; a native dialog has
        // no such child. accept is protected in QFileDialog, so it is called by name through the
        // meta object.
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(quoted.join(' '));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // A real click is needed, as the engine opens a file chooser only on a user's action.
    QVERIFY(clickElement(form->WebBrowserMain, "#pick"));
    QVERIFY(driver.wait());
    QCOMPARE(mode, multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // The choice reaches the page some time after the dialog closes; a form submitted before that
    // would go out without files.
    QVERIFY(waitUntil([&] {
        return evaluate(form->WebBrowserMain, "document.getElementById('pick').files.length").toInt() == names.size();
    }, 10000));
    form->WebBrowserMain->page()->runJavaScript("document.forms[0].submit()");
    QVERIFY(server->waitForRequest("/upload"));
    const QByteArray body = server->requestsFor("/upload").first().body;
    for (const QString &name : names) {
        // File names travel as plain UTF-8, and the contents have to appear in the multipart body
        // byte for byte.
        QVERIFY2(body.contains("filename=\"" + name.toUtf8() + "\""), body.left(400).constData());
        QVERIFY(body.contains(contents.value(name)));
    }
}

void TestPageServices::fullscreenUntilEscape_data()
{
    QTest::addColumn<bool>("findBarOpen");
    QTest::newRow("status bar") << false;
    QTest::newRow("status bar and find bar") << true;
}

void TestPageServices::fullscreenUntilEscape()
{
    QFETCH(bool, findBarOpen);
    // The page goes fullscreen from a button because browsers grant requestFullscreen only on a
    // user's action.
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                              "<button id='go' style='width:200px;height:50px' "
                              "onclick='document.documentElement.requestFullscreen()'>fullscreen</button></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY(activate(form));
    // The window manager's own word on the state, not only Qt's: a state
    // change it has yet to answer would otherwise undo the next one.
    const auto screenState = [&] { return windowProperty(form, "_NET_WM_STATE"); };
    // Both conditions are needed: a fullscreen window can keep its maximized flag, so that flag
    // alone would not show that fullscreen is over.
    const auto shownMaximized = [&] {
        const QString state = screenState();
        return state.contains("_NET_WM_STATE_MAXIMIZED_HORZ") && !state.contains("_NET_WM_STATE_FULLSCREEN");
    };
    QVERIFY(waitUntil(shownMaximized, 15000));
    // Asking for the bar creates it closed, so the row without an open bar can also check that
    // leaving fullscreen does not open it.
    FindBar *bar = servicesOf(form)->findBar();
    if (findBarOpen)
        bar->open();
    // Three rounds show that each exit restores the state completely; something left over from one
    // round would spoil the next.
    for (int round = 0; round < 3; ++round) {
        QVERIFY(clickElement(form->WebBrowserMain, "#go"));
        QVERIFY(waitUntil([&] { return screenState().contains("_NET_WM_STATE_FULLSCREEN"); }, 10000));
        // Qt learns of the state from the window manager's event, after the property changed.
        QVERIFY(waitUntil([&] { return form->isFullScreen(); }, 10000));
        // The page's own view is awaited as well. Window and document change separately, and
        // Escape is meaningful only when both are in fullscreen.
        QVERIFY(waitUntil([&] {
            return evaluate(form->WebBrowserMain, "!!document.fullscreenElement").toBool();
        }, 10000));
        QVERIFY(!form->StatusBarMain->isVisible()); // the page alone fills the screen
        QVERIFY(!bar->isVisible());
        QVERIFY(activate(form));
        QTest::keyClick(form->WebBrowserMain->focusProxy(), Qt::Key_Escape);
        // The window has to come back maximized, as it was, and not merely leave fullscreen.
        QVERIFY(waitUntil(shownMaximized, 10000));
        QVERIFY(waitUntil([&] { return !form->isFullScreen(); }, 10000));
        QVERIFY(waitUntil([&] {
            return !evaluate(form->WebBrowserMain, "!!document.fullscreenElement").toBool();
        }, 10000));
        QVERIFY(form->StatusBarMain->isVisible());
        QCOMPARE(bar->isVisible(), findBarOpen); // as it was, not opened by leaving
    }
}

void TestPageServices::permissionsAreRefused()
{
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QSignalSpy asked(form->WebBrowserMain->page(), &QWebEnginePage::featurePermissionRequested);
    form->WebBrowserMain->page()->runJavaScript(
        "window.results = {};"
        "Notification.requestPermission().then(p => results.notification = p);"
        "navigator.geolocation.getCurrentPosition(() => results.location = 'granted', e => results.location = 'error ' + e.code);"
        "navigator.mediaDevices.getUserMedia({video: true}).then(() => results.camera = 'granted', e => results.camera = e.name);"
        "navigator.mediaDevices.getUserMedia({audio: true}).then(() => results.microphone = 'granted', e => results.microphone = e.name);");
    QVariantMap results;
    QVERIFY(waitUntil([&] {
        results = evaluate(form->WebBrowserMain, "results").toMap();
        return results.size() == 4;
    }, 15000));
    QCOMPARE(results.value("notification").toString(), "denied");
    QCOMPARE(results.value("location").toString(), "error 1"); // PERMISSION_DENIED
    // Only "not granted" is checked for camera and microphone: on a machine without such devices
    // the error names the missing device and not the refusal.
    QVERIFY2(results.value("camera") != "granted", qPrintable(results.value("camera").toString()));
    QVERIFY2(results.value("microphone") != "granted", qPrintable(results.value("microphone").toString()));
    // At least two and not four, since a media request can fail for want of a device before
    // permission is asked.
    QVERIFY(asked.size() >= 2);
    QCOMPARE(evaluate(form->WebBrowserMain, "Notification.permission").toString(), "denied");
}

void TestPageServices::findInPage()
{
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                              "<p>needle one</p><p>hay</p><p>needle two</p><p>needle three</p></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    // The title arrives before the body is complete; searching too early could count fewer than
    // three matches.
    QVERIFY(waitUntil([&] { return evaluate(form->WebBrowserMain, "document.readyState").toString() == "complete"; }));
    QVERIFY(activate(form));
    QVERIFY(!form->findChild<FindBar *>()); // made the first time it is asked for, not at start
    FindBar *bar = servicesOf(form)->findBar();
    QVERIFY(!bar->isVisible());
    QTest::keyClick(form->WebBrowserMain->focusProxy(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), bar->edit);
    // The search runs while typing, with no Return. Return then moves from match 1 to 2, and
    // Shift+Return goes back to 1.
    QTest::keyClicks(bar->edit, "needle");
    QTRY_COMPARE(bar->status->text(), "第 1 项，共 3 项");
    QTest::keyClick(bar->edit, Qt::Key_Return);
    QTRY_COMPARE(bar->status->text(), "第 2 项，共 3 项");
    QTest::keyClick(bar->edit, Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE(bar->status->text(), "第 1 项，共 3 项");
    // The text becomes "needles", which the page does not contain, so the old count has to give
    // way to the message for no matches.
    QTest::keyClicks(bar->edit, "s");
    QTRY_COMPARE(bar->status->text(), "无匹配项");
    QTest::keyClick(bar->edit, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
}

void TestPageServices::findWhileThePageArrives()
{
    // The first half of the page holds one needle; the rest, held back, two more.
    HttpCaptureServer::Response page;
    // The title stands in the first part, so the form can be awaited while the rest is held. With
    // 63 bytes before the 2000 blanks and 50 after them, the middle of the page falls well inside
    // the padding.
    page.body = "<html><head><title>/start</title></head><body><p>needle one</p>"
                + QByteArray(2000, ' ') + "<p>needle two</p><p>needle three</p></body></html>";
    page.bodyDelayMs = HttpCaptureServer::HeldUntilReleased;
    server->setPage("/start", page);
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY(activate(form));
    FindBar *bar = servicesOf(form)->findBar();
    QTest::keyClick(form->WebBrowserMain->focusProxy(), Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), bar->edit);
    QTest::keyClicks(bar->edit, "needle");
    // Makes sure that a search has already answered on the incomplete page; released earlier, the
    // rest could arrive before the first search and the test would show nothing.
    QVERIFY(waitUntil([&] { return !bar->status->text().isEmpty(); }));
    server->releaseHeldBodies();
    // Nothing more is typed, so the count can reach 3 only if the search is repeated as the page
    // grows.
    QVERIFY2(waitUntil([&] { return bar->status->text().endsWith("共 3 项"); }), qPrintable(bar->status->text()));
}

void TestPageServices::zoomBackAndForwardKeys()
{
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->WebBrowserMain->load(QUrl(server->urlString("/second")));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/second"));
    QVERIFY(activate(form));
    QWidget *page = form->WebBrowserMain->focusProxy();
    // Checks the view's setting and what the page itself measures, so a factor that is stored but
    // not applied fails. The pixel ratio equals the zoom only on a screen whose own ratio is 1.
    const auto zoomIs = [&](qreal factor) {
        return waitUntil([&] {
            return qAbs(form->WebBrowserMain->zoomFactor() - factor) < 0.001
                && qAbs(evaluate(form->WebBrowserMain, "window.devicePixelRatio").toDouble() - factor) < 0.01;
        }, 15000);
    };
    QTest::keyClick(page, Qt::Key_Equal, Qt::ControlModifier);
    QVERIFY(zoomIs(1.1));
    // Ctrl+Shift+"=" arrives as Ctrl++ (zoomKeysAsTheKeyboardSendsThem).
    QTest::keyClick(page, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(zoomIs(1.25));
    // Three steps down from 1.25 lead over 1.1 and 1.0 to 0.9. The presses follow without waiting,
    // so each has to start from the factor the last one set.
    QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(zoomIs(0.9));
    QTest::keyClick(page, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(zoomIs(1.0));
    const QPoint middle(200, 200);
    // A delta of 120 is one notch of an ordinary wheel, and Ctrl is the only modifier, as the zoom
    // rule demands.
    QWheelEvent wheelUp(middle, page->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                        Qt::NoScrollPhase, false);
    QApplication::sendEvent(page, &wheelUp);
    QVERIFY(zoomIs(1.1));
    QWheelEvent wheelDown(middle, page->mapToGlobal(middle), {}, {0, -120}, Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
    QApplication::sendEvent(page, &wheelDown);
    QVERIFY(zoomIs(1.0));

    QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    // Asks for the focus widget again, as the view may use another one after moving to a different
    // page.
    QTest::keyClick(form->WebBrowserMain->focusProxy(), Qt::Key_Right, Qt::AltModifier);
    QVERIFY(waitForTitle(form->WebBrowserMain, "/second"));
    // Start, second, back and forward make four requests, so both history steps fetched their page
    // anew.
    QCOMPARE(server->requestsFor("/second").size() + server->requestsFor("/start").size(), 4);
}

// Pressed on the keyboard of the display (xdotool), so that Qt gets the key
// codes and the layout a user's press brings and offers each press under all
// the names it could mean (Ctrl+Shift+"=" is both Ctrl+Shift+= and Ctrl++).
void TestPageServices::zoomKeysAsTheKeyboardSendsThem_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<qreal>("from");
    QTest::addColumn<qreal>("to");
    QTest::newRow("Ctrl and + (Shift and =)") << "ctrl+plus" << 1.0 << 1.1;
    QTest::newRow("Ctrl, Shift and =") << "ctrl+shift+equal" << 1.0 << 1.1;
    QTest::newRow("Ctrl and =") << "ctrl+equal" << 1.0 << 1.1;
    QTest::newRow("Ctrl and the keypad's +") << "ctrl+KP_Add" << 1.0 << 1.1;
    QTest::newRow("Ctrl and -") << "ctrl+minus" << 1.0 << 0.9;
    QTest::newRow("Ctrl and the keypad's -") << "ctrl+KP_Subtract" << 1.0 << 0.9;
    // Starts from 1.5 because a reset from 1.0 would change nothing and pass without the key
    // working.
    QTest::newRow("Ctrl and 0") << "ctrl+0" << 1.5 << 1.0;
}

void TestPageServices::zoomKeysAsTheKeyboardSendsThem()
{
    QFETCH(QString, keys);
    QFETCH(qreal, from);
    QFETCH(qreal, to);
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->WebBrowserMain->setZoomFactor(from);
    QVERIFY(activate(form));
    // Exists before the key is pressed, so it can catch Qt's warning about an ambiguous shortcut;
    // what it recorded is also shown if the zoom never arrives.
    MessageRecorder messages;
    // The tool presses keys on the display and not on a widget, so they go to whichever window is
    // active. That is why the form was activated first.
    runTool("xdotool", {"key", keys});
    QVERIFY2(waitUntil([&] { return qAbs(form->WebBrowserMain->zoomFactor() - to) < 0.001; }, 15000),
             qPrintable(QString::number(form->WebBrowserMain->zoomFactor()) + " " + messages.messages().join('|')));
    settle(100); // the key's release too
    QCOMPARE(messages.containing("Ambiguous"), QStringList());
}

void TestPageServices::contextMenuOpensLinksInShellPopUps()
{
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                              "<a id='l' href='/linked' style='font-size:40px'>linked page</a></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY(activate(form));
    // The view's own action object; finding this very pointer in the menu shows that the entry
    // belongs to this view and is not a lookalike.
    QAction *newWindow = form->WebBrowserMain->pageAction(QWebEnginePage::OpenLinkInNewWindow);
    bool offered = false;
    DialogDriver<QMenu> driver([&](QMenu *menu) {
        offered = menu->actions().contains(newWindow);
        // The menu is closed before the action is triggered by hand. If the entry is missing,
        // nothing is triggered and the check on offered below reports it.
        menu->close();
        if (offered)
            newWindow->trigger();
    });
    QVERIFY(clickElement(form->WebBrowserMain, "#l", Qt::RightButton));
    QVERIFY(driver.wait());
    QVERIFY(offered); // the engine's own menu
    TMainForm *popup = waitForPopUp(form, "/linked");
    QVERIFY(popup);
    // The new window belongs to the form it was opened from, and that form stays on its own page.
    QCOMPARE(popup->parentWidget(), form);
    QCOMPARE(form->WebBrowserMain->title(), "/start");
}

APPSHELL_GUI_TEST_MAIN(TestPageServices)
#include "tst_pageservices.moc"
