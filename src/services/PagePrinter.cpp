#include "services/PagePrinter.h"

#include "engine/DialogGate.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEventLoop>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

PagePrinter::PagePrinter(QWebEngineView &view, engine::DialogGate &gate) : QObject(&view), m_view(view), m_gate(gate)
{
    connect(&view, &QWebEngineView::printFinished, this, [this](bool ok) { done(ok); });
    connect(view.page(), &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString &, bool ok) { done(ok); });
}

// Defined here because destroying the unique_ptr needs the complete QPrinter type.
PagePrinter::~PagePrinter() = default;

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
    m_printer = newPrinter();
    // Goes with the dialog if its window closes meanwhile.
    QPointer<QCheckBox> stop = m_gate.stopBox(ticket, nullptr);
    const bool chosen = m_chooser ? m_chooser(*m_printer, dialogParent)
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

std::unique_ptr<QPrinter> PagePrinter::newPrinter() const
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (m_pageLayout)
        printer->setPageLayout(*m_pageLayout);
    return printer;
}

int PagePrinter::runPageDialog(QDialog &dialog, bool ownLoop)
{
    // One of the page's dialogs, as the program's rule for them allows.
    const engine::DialogGate::Ticket ticket = m_gate.open(m_view, m_view.url());
    if (!ticket.granted)
        return QDialog::Rejected;
    QPointer<QCheckBox> stop = m_gate.stopBox(ticket, &dialog);
    if (stop) {
        if (auto *layout = qobject_cast<QBoxLayout *>(dialog.layout()))
            layout->addWidget(stop);
    }
    const int result = ownLoop ? m_gate.execOwnLoop(dialog, &m_view) : m_gate.exec(dialog, &m_view);
    m_gate.close(ticket, stop && stop->isChecked());
    return result;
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
    runPageDialog(*dialog, false);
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
    // Qt's page set-up hands what the user chose to its printer only from
    // its own exec(), which holds the window it is modal to: it has none,
    // and is placed over the window that asked.
    QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(m_printer.get(), nullptr);
    if (dialogParent) {
        dialog->adjustSize();
        dialog->move(dialogParent->window()->frameGeometry().center() - dialog->rect().center());
    }
    QPointer<PagePrinter> self(this);
    const bool accepted = runPageDialog(*dialog, true) == QDialog::Accepted;
    if (!self) { // its window went while the dialog was open
        delete dialog;
        return;
    }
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
        box->show(); // holds nothing: the window's close box still works
    }
}
