#pragma once

#include "copyruns.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// The small non-modal window that watches one run of the runner (a costume backup or swap):
// files copied of files to copy. It closes itself when everything was copied and stays open,
// listing each failed copy and why, when something failed. Success stays silent: a run that
// ends quickly shows no window at all.
class CostumeProgress : public QWidget {
    Q_OBJECT
public:
    // Watches the run as the session tells it; the window belongs to parent and shows itself
    // when the run takes a moment or something fails.
    static CostumeProgress *watch(const CopyRuns &runs, const RunShow &run, QWidget *parent);

    static constexpr int showDelayMsecs = 300;

private:
    CostumeProgress(const CopyRuns &runs, const RunShow &run, QWidget *parent);
    void update(const RunShow &run);
    void finish(const RunShow &run);

    const int m_id;
    bool m_running = true;
    QLabel *m_status;
    QProgressBar *m_bar;
    QListWidget *m_failures;
    QPushButton *m_close;
    qsizetype m_listed = 0;
};
