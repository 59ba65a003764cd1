/*
 * Installs a presenter that appends warning texts to a static list, and restores the previous
 * presenter on destruction.
 */
#pragma once

#include "platform/WarningBox.h"

#include <QStringList>

// Captures warning boxes instead of showing them.
class WarningRecorder
{
public:
    // Recorders share the list, so each new one empties it.
    WarningRecorder() { m_previous = platform::setWarningPresenter(&record); warnings().clear(); }
    ~WarningRecorder() { platform::setWarningPresenter(m_previous); }
    static QStringList &warnings()
    {
        static QStringList list;
        return list;
    }

private:
    static void record(const QString &text) { warnings().append(text); }
    platform::WarningPresenter m_previous;
};
