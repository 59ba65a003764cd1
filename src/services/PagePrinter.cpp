/*
 * Runs one print job at a time for a view. print() marks the job busy, lets the user set up a
 * printer and hands the page to the engine, which works on after print() returns. Either engine
 * signal then leads to done(), which frees the printer and reports the result.
 */
#include "services/PagePrinter.h"

#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Shared by all PagePrinter objects; while empty, askPrinter() is used.
PagePrinter::PrinterChooser printerChooser;

} // namespace

PagePrinter::PagePrinter(QWebEngineView &view) : QObject(&view), m_view(view)
{
    connect(&view, &QWebEngineView::printFinished, this, [this](bool ok) { done(ok); });
    connect(view.page(), &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString &, bool ok) { done(ok); });
}

// Defined here because destroying the unique_ptr needs the complete QPrinter type.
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
    // The QPointer is null if the parent deleted the dialog during exec(); that counts as
    // cancelled.
    if (!dialog)
        return false;
    delete dialog;
    return accepted;
}

void PagePrinter::print(QWidget *dialogParent)
{
    if (m_busy)
        return;
    // Set before the dialog, whose event loop could otherwise let a second print() in.
    m_busy = true;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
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
    // The engine uses this pointer after the call returns, so m_printer must live until done().
    m_view.print(m_printer.get());
}

void PagePrinter::done(bool ok)
{
    // Ignores a finish signal that arrives when no job is running here.
    if (!m_busy)
        return;
    // Cleared before finished() is emitted, so a connected slot may start the next print.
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
