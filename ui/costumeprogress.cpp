/*
 * A self-deleting tool window follows one copy run, matched by its id, through runChanged. While
 * the run copies, each change updates the window; the run's end finishes it. A timer shows the
 * window only if the run is still going after showDelayMsecs. The first failure shows it at once,
 * with its list. A successful finish deletes the window whether or not it was shown; a failed
 * finish leaves it open.
 */
#include "costumeprogress.h"

#include "singlewindow.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CostumeProgress *CostumeProgress::watch(const CopyRuns &runs, const RunShow &run, QWidget *parent)
{
    return new CostumeProgress(runs, run, parent);
}

CostumeProgress::CostumeProgress(const CopyRuns &runs, const RunShow &run, QWidget *parent)
    : QWidget(parent, Qt::Tool)
    , m_id(run.id)
    , m_status(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_failures(new QListWidget(this))
    , m_close(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName(QStringLiteral("CostumeProgress"));
    setWindowTitle(run.title);
    setAttribute(Qt::WA_DeleteOnClose);
    m_status->setObjectName(QStringLiteral("CostumeProgressStatus"));
    m_status->setWordWrap(true);
    m_failures->setObjectName(QStringLiteral("CostumeProgressFailures"));
    m_failures->hide();
    m_close->setObjectName(QStringLiteral("CostumeProgressClose"));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    layout->addWidget(m_failures, 1);
    layout->addWidget(m_close, 0, Qt::AlignRight);
    resize(560, 130);

    // runChanged reports every run, so changes for other ids are ignored.
    connect(&runs, &CopyRuns::runChanged, this, [this](const RunShow &changed) {
        if (changed.id != m_id)
            return;
        if (changed.running)
            update(changed);
        else
            finish(changed);
    });
    // The runs go with the session: a window with nothing to show goes with them.
    connect(&runs, &QObject::destroyed, this, [this] {
        // A hidden window is deleted along with the runs; a shown one stays open for the player to
        // close.
        if (!isVisible())
            deleteLater();
    });
    QTimer::singleShot(showDelayMsecs, this, [this] {
        if (m_running) {
            centreOver(this, parentWidget());
            show();
        }
    });
    update(run);
}

void CostumeProgress::update(const RunShow &run)
{
    m_running = run.running;
    const int total = run.total;
    // A total of 0 gives a 0..1 range instead of an empty one, and the copied count is clamped so
    // the bar never passes its maximum.
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(std::min(run.copied, std::max(total, 1)));
    m_status->setText(run.status);

    // m_listed counts the rows already added, so each update appends only new failures; this
    // relies on the run's failure list only ever growing.
    for (; m_listed < run.failures.size(); ++m_listed)
        m_failures->addItem(run.failures[m_listed].what + QStringLiteral("\n    ") + run.failures[m_listed].why);
    if (!run.failures.isEmpty() && m_failures->isHidden()) {
        m_failures->show();
        // The window grows to 320 pixels high only once, when the failure list first appears.
        resize(width(), 320);
        if (!isVisible())
            centreOver(this, parentWidget());
        show();
    }
}

void CostumeProgress::finish(const RunShow &run)
{
    update(run);
    if (run.succeeded) {
        hide();
        deleteLater();
        return;
    }
    show();
    raise();
}
