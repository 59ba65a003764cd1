#include "services/PagePrinter.h"

#include "engine/DialogGate.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

PagePrinter::PrinterChooser printerChooser;

} // namespace

PagePrinter::PagePrinter(QWebEngineView &view, engine::DialogGate &gate) : QObject(&view), m_view(view), m_gate(gate)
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

bool PagePrinter::askPrinter(QPrinter &printer, QWidget *parent, QCheckBox *stop)
{
    // The window may close while the dialog is open.
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    if (stop) {
        stop->setParent(dialog);
        if (auto *layout = qobject_cast<QBoxLayout *>(dialog->layout()))
            layout->insertWidget(layout->count() - 1, stop); // above the buttons
    }
    const bool accepted = m_gate.exec(*dialog, &m_view) == QDialog::Accepted;
    if (!dialog)
        return false;
    if (stop) {
        stop->hide();
        stop->setParent(nullptr); // the caller reads it after the dialog went
    }
    delete dialog;
    return accepted;
}

void PagePrinter::print(QWidget *dialogParent, bool askedByPage)
{
    if (m_busy)
        return;
    engine::DialogGate::Ticket ticket;
    if (askedByPage) {
        // The engine tells no frame: the page's document asks.
        ticket = m_gate.open(m_view, m_view.url());
        if (!ticket.granted)
            return;
    }
    m_busy = true;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Goes with the dialog if its window closes meanwhile.
    QPointer<QCheckBox> stop = m_gate.stopBox(ticket, nullptr);
    const bool chosen = printerChooser ? printerChooser(*m_printer, dialogParent)
                                       : askPrinter(*m_printer, dialogParent, stop);
    m_gate.close(ticket, stop && stop->isChecked());
    delete stop;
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

void PagePrinter::done(bool ok)
{
    if (!m_busy)
        return;
    m_busy = false;
    m_printer.reset();
    emit finished(ok);
    if (!ok) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("打印"), QStringLiteral("页面未能打印。"),
                                    QMessageBox::Ok, m_view.window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show(); // holds nothing: the window's close box still works
    }
}
