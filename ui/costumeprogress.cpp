#include "costumeprogress.h"

#include "runsummary.h"
#include "scriptlauncher.h"
#include "singlewindow.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CostumeProgress *CostumeProgress::watch(costume::RunnerJob *job, QWidget *parent)
{
    return new CostumeProgress(job, parent);
}

CostumeProgress::CostumeProgress(costume::RunnerJob *job, QWidget *parent)
    : QWidget(parent, Qt::Tool)
    , m_job(job)
    , m_status(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_failures(new QListWidget(this))
    , m_close(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName(QStringLiteral("CostumeProgress"));
    setWindowTitle(costume::runName(job->run()));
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

    connect(job, &costume::RunnerJob::progressed, this, &CostumeProgress::update);
    connect(job, &costume::RunnerJob::finished, this, &CostumeProgress::finish);
    connect(job, &QObject::destroyed, this, [this] {
        if (!isVisible())
            deleteLater();
    });
    QTimer::singleShot(showDelayMsecs, this, [this] {
        if (m_job && m_job->isRunning()) {
            show();
            centreOver(this, parentWidget());
        }
    });
    update();
}

void CostumeProgress::update()
{
    if (!m_job)
        return;
    const int total = m_job->total();
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(std::min(m_job->copied(), std::max(total, 1)));
    m_status->setText(costume::progressText(costume::stateOf(*m_job)));

    const auto &failures = m_job->failures();
    for (; m_listed < failures.size(); ++m_listed)
        m_failures->addItem(failures[m_listed].what + QStringLiteral("\n    ") + failures[m_listed].why);
    if (!failures.isEmpty() && m_failures->isHidden()) {
        m_failures->show();
        resize(width(), 320);
        show();
        centreOver(this, parentWidget());
    }
}

void CostumeProgress::finish()
{
    update();
    if (m_job->succeeded()) {
        hide();
        deleteLater();
        return;
    }
    m_status->setText(costume::failureSummary(costume::stateOf(*m_job)));
    show();
    raise();
}
