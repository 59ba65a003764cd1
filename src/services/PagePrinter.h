#pragma once

#include <QObject>
#include <QPageLayout>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWebEngineView;
class QWidget;

// Prints the page of one browser control: Qt's print dialog first, then the
// page to the printer chosen. "Print to file" as PDF writes the engine's own
// PDF, so the text stays text.
class PagePrinter : public QObject
{
    Q_OBJECT

public:
    // Sets up `printer` with the user; false when they cancelled.
    using PrinterChooser = std::function<bool(QPrinter &printer, QWidget *parent)>;

    explicit PagePrinter(QWebEngineView &view);
    ~PagePrinter() override;

    // Asks, then prints. A request while a print is running is ignored.
    void print(QWidget *dialogParent);
    // Qt's print preview of the page, from which the user may print it.
    void preview(QWidget *dialogParent);
    // Qt's page set-up; what the user sets there is this page's paper,
    // orientation and margins for its next prints and previews.
    void setUpPage(QWidget *dialogParent);
    bool isPrinting() const { return m_busy; }

    // Replaces the print dialog in every window (tests); an empty chooser
    // brings the dialog back.
    static void setPrinterChooser(PrinterChooser chooser);
    static bool askPrinter(QPrinter &printer, QWidget *parent);

signals:
    void finished(bool ok);

private:
    void done(bool ok);
    std::unique_ptr<QPrinter> newPrinter() const;

    QWebEngineView &m_view;
    std::unique_ptr<QPrinter> m_printer;
    std::optional<QPageLayout> m_pageLayout; // as last set up
    bool m_busy = false;
    bool m_previewing = false;
    std::function<void()> m_previewPainted; // while the preview waits for the engine
};
