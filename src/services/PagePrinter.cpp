#include "services/PagePrinter.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

PagePrinter::PrinterChooser printerChooser;

} // namespace

PagePrinter::PagePrinter(QWebEngineView &view) : QObject(&view), m_view(view)
{
    connect(&view, &QWebEngineView::printFinished, this, [this](bool ok) { done(ok); });
    connect(view.page(), &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString &, bool ok) { done(ok); });
}

PagePrinter::~PagePrinter() = default;

void PagePrinter::setPrinterChooser(PrinterChooser chooser)
{
    printerChooser = std::move(chooser);
}

bool PagePrinter::askPrinter(QPrinter &printer, QWidget *parent)
{
    // The window may close while the dialog is open.
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return false;
    delete dialog;
    return accepted;
}

void PagePrinter::print(QWidget *dialogParent)
{
    if (m_busy)
        return;
    m_busy = true;
    m_printer = newPrinter();
    const bool chosen = printerChooser ? printerChooser(*m_printer, dialogParent) : askPrinter(*m_printer, dialogParent);
    if (!chosen) {
        m_printer.reset();
        m_busy = false;
        return;
    }
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty()) {
        m_view.page()->printToPdf(m_printer->outputFileName(), m_printer->pageLayout(), m_printer->pageRanges());
        return;
    }
    m_view.print(m_printer.get());
}

std::unique_ptr<QPrinter> PagePrinter::newPrinter() const
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (m_pageLayout)
        printer->setPageLayout(*m_pageLayout);
    return printer;
}

void PagePrinter::preview(QWidget *dialogParent)
{
    if (m_busy)
        return;
    m_busy = true;
    m_previewing = true;
    m_printer = newPrinter();
    QPointer<QPrintPreviewDialog> dialog = new QPrintPreviewDialog(m_printer.get(), dialogParent);
    // The preview draws by printing the page to its printer: the engine's
    // print is asynchronous, so the drawing waits for it (no input meanwhile,
    // which could end the dialog under it).
    connect(dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *printer) {
        QEventLoop painted;
        m_previewPainted = [&painted] { painted.quit(); };
        m_view.print(printer);
        painted.exec(QEventLoop::ExcludeUserInputEvents);
        m_previewPainted = nullptr;
    });
    QPointer<PagePrinter> self(this);
    dialog->exec();
    if (!self) // its window went while the dialog was open
        return;
    delete dialog;
    m_previewing = false;
    if (m_printer)
        m_pageLayout = m_printer->pageLayout();
    m_printer.reset();
    m_busy = false;
}

void PagePrinter::setUpPage(QWidget *dialogParent)
{
    if (m_busy)
        return;
    m_busy = true;
    m_printer = newPrinter();
    QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(m_printer.get(), dialogParent);
    QPointer<PagePrinter> self(this);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!self)
        return;
    if (dialog && accepted)
        m_pageLayout = m_printer->pageLayout();
    delete dialog;
    m_printer.reset();
    m_busy = false;
}

void PagePrinter::done(bool ok)
{
    if (m_previewing) {
        if (m_previewPainted)
            m_previewPainted();
        return;
    }
    if (!m_busy)
        return;
    m_busy = false;
    m_printer.reset();
    emit finished(ok);
    if (!ok) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("打印"), QStringLiteral("页面未能打印。"),
                                    QMessageBox::Ok, m_view.window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}
