#pragma once

#include <QObject>
#include <QPageLayout>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QDialog;
class QPrinter;
class QWebEngineView;
class QWidget;

namespace engine {
class DialogGate;
}

// Prints the page of one browser control: Qt's print dialog first, then the
// page to the printer chosen. "Print to file" as PDF writes the engine's own
// PDF, so the text stays text.
class PagePrinter : public QObject
{
    Q_OBJECT

public:
    // Sets up `printer` with the user; false when they cancelled.
    using PrinterChooser = std::function<bool(QPrinter &printer, QWidget *parent)>;

    PagePrinter(QWebEngineView &view, engine::DialogGate &gate);
    ~PagePrinter() override;

    // Asks, then prints. A request while a print is running is ignored. A
    // print the page asked for (window.print) is one of its dialogs, as the
    // program's rule for them allows; the user's own (Ctrl+P) is always asked.
    void print(QWidget *dialogParent, bool askedByPage);
    // Qt's print preview of the page, from which the user may print it; asked
    // for by the page, so one of its dialogs.
    void preview(QWidget *dialogParent);
    // Qt's page set-up, asked for by the page; what the user sets there is
    // this page's paper, orientation and margins for its next prints and
    // previews.
    void setUpPage(QWidget *dialogParent);
    bool isPrinting() const { return m_busy; }

    // Replaces the print dialog (tests); an empty chooser brings it back.
    void setPrinterChooser(PrinterChooser chooser) { m_chooser = std::move(chooser); }

signals:
    void finished(bool ok);

private:
    void done(bool ok);
    bool askPrinter(QPrinter &printer, QWidget *parent, QCheckBox *stop);
    std::unique_ptr<QPrinter> newPrinter() const;
    // One of the page's dialogs under the program's rule for them; in the
    // dialog's own loop when it only works there.
    int runPageDialog(QDialog &dialog, bool ownLoop);

    QWebEngineView &m_view;
    engine::DialogGate &m_gate;
    PrinterChooser m_chooser;
    std::unique_ptr<QPrinter> m_printer;
    std::optional<QPageLayout> m_pageLayout; // as last set up
    bool m_busy = false;
    bool m_previewing = false;
    std::function<void()> m_previewPainted; // while the preview waits for the engine
};
