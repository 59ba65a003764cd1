#pragma once

#include "window/WindowRules.h"

#include <QRect>
#include <QWidget>
#include <functional>

// A status bar of three panels laid out from the left by their widths; the
// last one always reaches the right edge. Panel 1 is drawn by its owner: on
// every paint the owner is handed that panel's rectangle.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBar(QWidget *parent);

    void setPanelWidths(const window::PanelWidths &widths);
    window::PanelWidths panelWidths() const { return m_widths; }
    QRect panelRect(int panel) const;

    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;

    std::function<void(int panel, const QRect &rect)> onDrawPanel;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    window::PanelWidths m_widths;
    QString m_texts[3];
};
