/*
 * Lists the session's library cards, one row per file, and hands a chosen card's path on through
 * cardChosen. refresh rebuilds every row from the session's listing and stores each entry's path
 * under pathRole. chooseCurrent and CardList's drag-out both read that stored path back. Rows for
 * unusable cards, and the placeholder row of an empty library, carry no item flags, so they can
 * neither be chosen nor enable the take button.
 */
#include "cardlibrarywindow.h"

#include "datafiles.h"
#include "paths.h"
#include "selectors.h"
#include "singlewindow.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Each row keeps its card's path, as the session names it, under this role; the empty-library
// placeholder row stores none.
constexpr int pathRole = Qt::UserRole;
// The list gets this icon size, and portraitOf scales every picture to fit inside it, keeping the
// picture's aspect ratio.
const QSize iconSize(52, 69);

// A list whose items drag out as their card files, as a file manager drags them.
class CardList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Each dragged row becomes a local-file URL of its card, so drop targets receive files; the
    // new mime object is returned to Qt's drag, which takes ownership of it.
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        auto *dragged = new QMimeData;
        QList<QUrl> urls;
        for (const QListWidgetItem *item : items)
            urls.append(QUrl::fromLocalFile(paths::fsPath(item->data(pathRole).toString(), {})));
        dragged->setUrls(urls);
        return dragged;
    }
    // Only a copy is offered to the drop target, never a move.
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
};

// The card's own portrait; a stock officer has none in the card, and shows the preview of
// its appearance instead.
QPixmap portraitOf(const officercard::Card &card)
{
    QPixmap picture;
    // The appearance preview is used both when the card has no portrait and when its portrait
    // bytes fail to load as a picture.
    if (!card.portrait || !picture.loadFromData(*card.portrait))
        picture.load(datafiles::preview(card.values[std::size_t(savelayout::Appearance)]));
    // If the preview fails to load too, picture stays null and scaling it yields a null pixmap, so
    // the row shows no icon.
    return picture.scaled(iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString valuesText(const officercard::Card &card)
{
    QStringList parts;
    // Five values in this fixed order, each written as heading, a space and its text; the parts
    // are joined with two spaces.
    for (const int selector : {int(selectors::Appearance), int(selectors::Life), int(selectors::Peerless),
                               int(selectors::Attack), int(selectors::Defence)}) {
        // selectors::entry maps a selector to its index into card.values; its result is
        // dereferenced directly, so each selector listed here must have an entry.
        const int value = card.values[std::size_t(*selectors::entry(selector))];
        parts.append(selectors::heading(selector) + u' ' + selectors::text(selector, value));
    }
    return parts.join(QStringLiteral("  "));
}

} // namespace

CardLibraryWindow::CardLibraryWindow(const EditingSession &session, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_session(session)
    , m_folder(new QLabel(this))
    , m_list(new CardList(this))
    , m_takeButton(new QPushButton(QStringLiteral("放进当前自建武将(&O)"), this))
{
    setObjectName(QStringLiteral("CardLibrary"));
    setWindowTitle(QStringLiteral("武将库"));
    // Closing deletes the window, so the QPointer kept by showSingle's caller turns null
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    m_list->setObjectName(QStringLiteral("CardList"));
    m_takeButton->setObjectName(QStringLiteral("TakeCard"));
    m_folder->setWordWrap(true);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list->setIconSize(iconSize);
    m_list->setDragEnabled(true);
    // Rows can be dragged out of the list, but nothing can be dropped into it.
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setSpacing(2);
    auto *refreshButton = new QPushButton(QStringLiteral("刷新(&R)"), this);
    refreshButton->setObjectName(QStringLiteral("RefreshCards"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refreshButton);
    buttons->addStretch();
    buttons->addWidget(m_takeButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_folder);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(520, 400);

    connect(m_list, &QListWidget::itemActivated, this, &CardLibraryWindow::chooseCurrent);
    // The take button is enabled only for a current row that is enabled, so the placeholder and
    // unusable cards never enable it.
    connect(m_list, &QListWidget::currentItemChanged, this, [this] {
        m_takeButton->setEnabled(m_list->currentItem() && (m_list->currentItem()->flags() & Qt::ItemIsEnabled));
    });
    connect(m_takeButton, &QPushButton::clicked, this, &CardLibraryWindow::chooseCurrent);
    connect(refreshButton, &QPushButton::clicked, this, &CardLibraryWindow::refresh);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    refresh();
}

CardLibraryWindow *CardLibraryWindow::showSingle(QPointer<CardLibraryWindow> &current, const EditingSession &session,
                                                 QWidget *parent)
{
    // The lambda builds a new window; showSingleWindow decides from current whether to call it.
    return showSingleWindow(current, [&] { return new CardLibraryWindow(session, parent); });
}

void CardLibraryWindow::refresh()
{
    // Clearing first deletes every old row; the list is rebuilt from a fresh listing rather than
    // kept in step with the folder.
    m_list->clear();
    const QList<officercard::LibraryEntry> entries = m_session.libraryCards();
    m_folder->setText(QStringLiteral("武将卡放在程序目录的“武将库”文件夹里。双击一张卡，或把它拖到主窗口上，"
                                     "它就放进当前的自建武将；“导出武将…”可以直接存进这里。"));
    // The folder's full path appears only in the tool tip; the label text is fixed guidance.
    m_folder->setToolTip(QDir::toNativeSeparators(m_session.cardLibrary()));
    if (entries.isEmpty())
        (new QListWidgetItem(QStringLiteral("（武将库里还没有武将卡）"), m_list))->setFlags(Qt::NoItemFlags);
    for (const officercard::LibraryEntry &entry : entries) {
        auto *item = new QListWidgetItem(m_list);
        item->setData(pathRole, entry.path);
        // completeBaseName drops only the last suffix, so a file named archive.tar.gz is shown as
        // archive.tar.
        const QString file = QFileInfo(paths::fsPath(entry.path, {})).completeBaseName();
        if (!entry.card) {
            // A card the editor cannot use is listed with why, and cannot be chosen.
            item->setText(file + u'\n' + entry.problem);
            item->setFlags(Qt::NoItemFlags);
            continue;
        }
        // A card with an empty name is shown under its file name instead.
        const QString name = entry.card->nameText.isEmpty() ? file : entry.card->nameText;
        item->setText(name + u'\n' + valuesText(*entry.card));
        item->setIcon(portraitOf(*entry.card));
        item->setToolTip(QDir::toNativeSeparators(entry.path));
    }
    // After a rebuild no row is current, so the player must pick one, and the take button starts
    // disabled.
    m_list->setCurrentRow(-1);
    m_takeButton->setEnabled(false);
}

void CardLibraryWindow::chooseCurrent()
{
    const QListWidgetItem *item = m_list->currentItem();
    // This guards against activation of a flagless row and against a take-button click that
    // arrives with no current row.
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    emit cardChosen(item->data(pathRole).toString());
}
