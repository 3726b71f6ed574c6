/*
 * Builds the backup window, fills its list from the session's kept copies, and puts the chosen
 * copy back through the session once the player agrees. Each row carries the copy's path and its
 * time text as item data, which restoreChosen reads back. refresh rebuilds the owner line and the
 * list when the window is made, after each restore and on every showSingle. A restore's outcome
 * goes through showWriteOutcome, and a slot read again leaves as the slotReread signal.
 */
#include "savebackupwindow.h"

#include "editingsession.h"
#include "message.h"
#include "savebackuplist.h"
#include "singlewindow.h"
#include "writenote.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Adds the entry to the box's own context menu (cut, copy, paste stay as they are).
class ContextMenuEntry : public QObject {
public:
    // The entry is a child of the box, so it lives and dies with it.
    ContextMenuEntry(QLineEdit *box, std::function<void()> open) : QObject(box), m_box(box), m_open(std::move(open))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Any other event goes on to the box untouched.
        if (watched != m_box || event->type() != QEvent::ContextMenu)
            return false;
        QMenu *menu = m_box->createStandardContextMenu();
        menu->addSeparator();
        // The box is the action's context, so the call to m_open is dropped once the box is gone.
        menu->addAction(QStringLiteral("存档备份…"), m_box, m_open);
        // popup does not block, so the menu deletes itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        // Returning true keeps the box from opening its own menu as well.
        return true;
    }

private:
    QLineEdit *m_box;
    std::function<void()> m_open;
};

QString sizeText(qint64 size)
{
    return QStringLiteral("%1 字节").arg(size);
}

} // namespace

SaveBackupWindow::SaveBackupWindow(EditingSession &session, MessageSink &messages, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_session(session)
    , m_messages(messages)
    , m_owner(new QLabel(this))
    , m_list(new QTreeWidget(this))
    , m_restoreButton(new QPushButton(QStringLiteral("还原所选备份(&R)"), this))
    , m_note(nullptr)
{
    setObjectName(QStringLiteral("SaveBackups"));
    setWindowTitle(QStringLiteral("存档备份"));
    // Closing deletes the window; the caller's QPointer then turns null, and the next showSingle
    // makes a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    m_list->setObjectName(QStringLiteral("BackupList"));
    m_restoreButton->setObjectName(QStringLiteral("RestoreBackup"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("备份时间"), QStringLiteral("大小"), QStringLiteral("与当前存档相比")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_restoreButton);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    // What the backup keeper does: one copy per save and run, before its first write, and one
    // before each restore; not a copy before every write.
    auto *heading = new QLabel(QStringLiteral("每次启动编辑器后，第一次写入某个存档之前，会先把它备份到程序目录的 backup 文件夹。\n"
                                              "还原备份之前，也会先备份当前的存档。每个存档最多保留最近的 %1 份备份；"
                                              "较早版本只按文件名保存的备份标为“来源不明”，不会自动删除。")
                                   .arg(savebackuplist::keptPerSave()),
                               this);
    heading->setObjectName(QStringLiteral("BackupHeading"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    m_owner->setObjectName(QStringLiteral("BackupOwner"));
    m_owner->setWordWrap(true);
    m_owner->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_owner);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(560, 320);
    // The note is a child of the window but belongs to no layout, so showNear can place it
    // anywhere over the controls.
    m_note = new WriteNote(this);
    connect(m_restoreButton, &QPushButton::clicked, this, &SaveBackupWindow::restoreChosen);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The button follows the list's current item; rows of copies that cannot be restored are
    // neither selectable nor enabled.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_restoreButton->setEnabled(m_list->currentItem() != nullptr); });
    refresh();
}

void SaveBackupWindow::refresh()
{
    // The copies belong to one save, by its full path: saves of one name elsewhere have their own.
    const QString owner = savebackuplist::ownerOf(m_session.savePath(), m_session.winePrefixes());
    m_owner->setText(QStringLiteral("备份所属存档：%1")
                         .arg(owner.isEmpty() ? QStringLiteral("（存档文件不存在）") : QDir::toNativeSeparators(owner)));
    // clear deletes the old rows, so no pointer to them survives a refresh.
    m_list->clear();
    QTreeWidgetItem *newestUsable = nullptr;
    for (const savebackuplist::KeptCopy &copy : m_session.keptCopies()) {
        const QString time = copy.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A copy of unknown origin gets a mark after its time. The third column shows either which
        // slots differ or why the copy cannot be restored.
        auto *item = new QTreeWidgetItem(m_list, {copy.knownOrigin ? time : time + QStringLiteral("（来源不明）"), sizeText(copy.size),
                                                  copy.unusable.isEmpty() ? savebackuplist::describe(copy.differingSlots)
                                                                          : QStringLiteral("不能还原：%1").arg(copy.unusable)});
        // UserRole holds the path restoreChosen acts on; UserRole + 1 holds the time without the
        // mark, for the question.
        item->setData(0, Qt::UserRole, copy.path);
        item->setData(0, Qt::UserRole + 1, time);
        QString tip = QDir::toNativeSeparators(copy.path);
        if (!copy.knownOrigin)
            tip += QStringLiteral("\n较早版本只按文件名保存的备份，可能来自另一个同名存档。");
        item->setToolTip(0, tip);
        // A copy that cannot be put back is shown, but cannot be chosen.
        if (!copy.unusable.isEmpty())
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        else if (!newestUsable)
            newestUsable = item;
    }
    // The button is disabled first; making a usable row current below selects it, and
    // itemSelectionChanged enables the button again.
    m_restoreButton->setEnabled(false);
    if (m_list->topLevelItemCount() == 0)
        new QTreeWidgetItem(m_list, {QStringLiteral("当前存档还没有备份")});
    else if (newestUsable)
        m_list->setCurrentItem(newestUsable);   // the newest copy that can be put back, ready
}

void SaveBackupWindow::restoreChosen()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    const QString path = item ? item->data(0, Qt::UserRole).toString() : QString();
    // With no current item, or a row without a path, nothing happens.
    if (path.isEmpty())
        return;
    const Message question{QStringLiteral("用 %1 的备份替换当前存档吗？\n替换前，当前存档也会先备份。").arg(item->data(0, Qt::UserRole + 1).toString()),
                           QStringLiteral("还原存档")};
    // A "no" leaves the save untouched.
    if (!m_messages.ask(question))
        return;
    const WriteOutcome outcome = m_session.restoreKeptCopy(path);
    // The list is rebuilt before the outcome is shown, since the restore changes both the save and
    // its kept copies.
    refresh();
    // The restore button anchors the note; a slot read again is passed on through slotReread.
    showWriteOutcome(outcome, *m_note, m_restoreButton, m_messages, [this](const SlotShow &shown) { emit slotReread(shown); });
}

SaveBackupWindow *SaveBackupWindow::showSingle(QPointer<SaveBackupWindow> &current, EditingSession &session,
                                               MessageSink &messages, QWidget *parent)
{
    // make runs only when no window of this kind is open; otherwise the open one is brought back
    // and raised.
    SaveBackupWindow *window = showSingleWindow(current, [&] { return new SaveBackupWindow(session, messages, parent); });
    // The list is refreshed on every call, so a window brought back shows the save as it is now.
    // For a new window this repeats the constructor's refresh.
    window->refresh();
    return window;
}

void SaveBackupWindow::addToContextMenu(QLineEdit *savePathBox, std::function<void()> open)
{
    // The entry is owned by the box through its parent, so nothing needs to keep it.
    new ContextMenuEntry(savePathBox, std::move(open));
}
