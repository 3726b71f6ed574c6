#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace costume {
class RunnerJob;
}

// The small non-modal window that watches one run of the runner (a costume backup or swap):
// files copied of files to copy. It closes itself when everything was copied and stays open,
// listing each failed copy and why, when something failed. Success stays silent: a run that
// ends quickly shows no window at all.
class CostumeProgress : public QWidget {
    Q_OBJECT
public:
    // Watches the job; the window belongs to parent and shows itself when the run takes a
    // moment or something fails.
    static CostumeProgress *watch(costume::RunnerJob *job, QWidget *parent);

    static constexpr int showDelayMsecs = 300;

private:
    CostumeProgress(costume::RunnerJob *job, QWidget *parent);
    void update();
    void finish();

    QPointer<costume::RunnerJob> m_job;
    QLabel *m_status;
    QProgressBar *m_bar;
    QListWidget *m_failures;
    QPushButton *m_close;
    int m_listed = 0;
};
