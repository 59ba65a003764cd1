#pragma once

#include "window/WindowRules.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <functional>

// The progress bar of a status bar's panel 1. It keeps the bar's state
// (range, position, shown or hidden, place) and paints nothing of its own: its
// status bar paints it, with the rest of the bar, at most once per frame. A
// QProgressBar repaints at once on every step, each time sending the window
// through a paint and a flush of its own.
//
// Its class stays QProgressBar's (no meta-object of its own): the error of a
// range out of bounds names the bar's class.
class PanelProgressBar : public QProgressBar
{
public:
    PanelProgressBar();
    using QProgressBar::initStyleOption;

    // QProgressBar tells of a new position only: a new range is told here.
    void setRange(int minimum, int maximum);
    void setMinimum(int minimum) { setRange(minimum, qMax(minimum, QProgressBar::maximum())); }
    void setMaximum(int maximum) { setRange(qMin(QProgressBar::minimum(), maximum), maximum); }
    std::function<void()> onRangeChanged;

protected:
    void paintEvent(QPaintEvent *) override {}
};

// A status bar of three panels laid out from the left by their widths; the
// last one always reaches the right edge. Panel 1 is drawn by its owner: on
// every paint the owner is handed that panel's rectangle. Changes of the
// texts and of the progress bar reach the screen together, at most once per
// frame of the screen.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBar(QWidget *parent);
    ~StatusBar() override;

    void setPanelWidths(const window::PanelWidths &widths);
    window::PanelWidths panelWidths() const { return m_widths; }
    QRect panelRect(int panel) const;

    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;

    // The progress bar painted in panel 1 while it is a child of this bar and
    // shown.
    void setProgressBar(PanelProgressBar *bar);
    PanelProgressBar *progressBar() const { return m_progressBar; }

    std::function<void(int panel, const QRect &rect)> onDrawPanel;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintSoon(const QRect &rect);
    void paintPending();
    int frameMs() const;

    window::PanelWidths m_widths;
    QString m_texts[3];
    QPointer<PanelProgressBar> m_progressBar;
    QRegion m_pending;
    QTimer m_nextFrame;
    QElapsedTimer m_lastPaint;
    bool m_painting = false;
};
