#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QCheckBox;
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
    bool isPrinting() const { return m_busy; }

    // Replaces the print dialog in every window (tests); an empty chooser
    // brings the dialog back.
    static void setPrinterChooser(PrinterChooser chooser);

signals:
    void finished(bool ok);

private:
    void done(bool ok);
    bool askPrinter(QPrinter &printer, QWidget *parent, QCheckBox *stop);

    QWebEngineView &m_view;
    engine::DialogGate &m_gate;
    std::unique_ptr<QPrinter> m_printer;
    bool m_busy = false;
};
