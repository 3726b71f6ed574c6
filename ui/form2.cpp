/*
 * A file chooser window: a drive box, a folder list that shows the way from the root down to the
 * current folder followed by its sub-folders, a file list, a path box and an OK button, each
 * placed from a design in twips. The constructor builds the controls, reads the main window's
 * Text8 box to find which target the chooser serves, and opens at the folder of that target's
 * current path. Choosing a drive or activating a folder calls setFolder, which refills both lists.
 * Clicking a file fills the path box, and OK or activating a file writes that path into the
 * target's main-window box and closes the window.
 */
#include "form2.h"

#include "chooserparts.h"
#include "choosertargets.h"
#include "fonts.h"
#include "message.h"
#include "singlewindow.h"
#include "twips.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// The window's design, in twips: left, top, width, height.
struct ControlDesign {
    // place sets this name as the widget's object name.
    const char *name;
    int left, top, width, height;
};

constexpr ControlDesign drive1{"Drive1", 120, 120, 1455, 300};
constexpr ControlDesign dir1{"Dir1", 120, 600, 2295, 2400};
constexpr ControlDesign file1{"File1", 2640, 600, 1935, 2250};
constexpr ControlDesign text1{"Text1", 120, 3120, 2775, 270};
constexpr ControlDesign command1{"Command1", 3240, 3000, 1215, 375};

// Client area in twips; the constructor fixes the window to this size.
constexpr int clientWidth = 4680;
constexpr int clientHeight = 3570;

// Names and positions a new widget, then returns it, so creating and placing fit in one
// expression.
template <typename W> W *place(W *widget, const ControlDesign &design)
{
    widget->setObjectName(QLatin1String(design.name));
    widget->setGeometry(twips::rect(design.left, design.top, design.width, design.height));
    return widget;
}

// Role that stores each folder item's absolute path, because the item text shows only a name.
constexpr int pathRole = Qt::UserRole;

} // namespace

Form2::Form2(QWidget *mainWindow, MessageSink &sink, QList<drivelist::Drive> drives)
    : QWidget(mainWindow, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , m_main(mainWindow)
    , m_sink(sink)
    , m_drives(std::move(drives))
{
    setObjectName(QStringLiteral("Form2"));
    // Closing destroys the window, so the QPointer that showSingle's caller keeps turns null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("请选择记录文件："));
    setFont(fonts::song(9));
    setFixedSize(twips::rect(0, 0, clientWidth, clientHeight).size());

    buildControls();

    // The lists start at the folder of the path the chooser is to replace.
    const QLineEdit *marker = mainBox(8);
    // If the marker box or its target is missing, box is null and startFolder is given an empty
    // path.
    const chooser::Target *target = marker ? chooser::find(chooser::targetNumber(marker->text())) : nullptr;
    const QLineEdit *box = target ? mainBox(target->box) : nullptr;
    setFolder(chooser::startFolder(box ? box->text() : QString(), drivelist::foundGames()));
    // Blocks the drive box's signals while its index moves to the drive that holds the start
    // folder, so this programmatic change reaches no handler.
    const QSignalBlocker quiet(m_drive);
    m_drive->setCurrentIndex(drivelist::driveOf(m_drives, m_folder));

    // With no main window the primary screen is used; if there is no screen either, the window
    // keeps the position Qt gave it.
    QScreen *screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void Form2::buildControls()
{
    m_drive = place(new QComboBox(this), drive1);
    for (const drivelist::Drive &d : m_drives) {
        // The item data is the path that driveChosen passes to setFolder; the tooltip shows the
        // same path.
        m_drive->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), d.label, d.path);
        m_drive->setItemData(m_drive->count() - 1, d.path, Qt::ToolTipRole);
    }
    m_dir = place(new QListWidget(this), dir1);
    m_file = place(new QListWidget(this), file1);
    m_path = place(new QLineEdit(this), text1);
    m_ok = place(new QPushButton(QStringLiteral("确定"), this), command1);
    m_ok->setAutoDefault(false);
    chooser::showWholeNames(m_drive);
    chooser::showWholeNames(m_dir);
    chooser::showWholeNames(m_file);
    chooser::showWholeText(m_path);
    chooser::closeOnEscape(this);

    // Tab runs from the path box to the folders, files, drive box and then OK; focus starts in the
    // path box.
    setTabOrder(m_path, m_dir);
    setTabOrder(m_dir, m_file);
    setTabOrder(m_file, m_drive);
    setTabOrder(m_drive, m_ok);
    m_path->setFocus();

    // Drives react only to a user choice (activated), folders to activation, and files already to
    // a single click.
    connect(m_drive, &QComboBox::activated, this, &Form2::driveChosen);
    connect(m_dir, &QListWidget::itemActivated, this, &Form2::folderActivated);
    connect(m_file, &QListWidget::itemClicked, this, &Form2::fileClicked);
    connect(m_file, &QListWidget::itemActivated, this, &Form2::fileActivated);
    connect(m_ok, &QPushButton::clicked, this, &Form2::handOver);
}

bool Form2::setFolder(const QString &path)
{
    // A path that is not an existing folder changes nothing and returns false, so the lists keep
    // the previous folder.
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    const QDir dir(info.absoluteFilePath());
    m_folder = QDir::toNativeSeparators(dir.absolutePath());

    // The folder list: the way down from the root to the folder, then its sub-folders.
    m_dir->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QStringList chain;
    // Prepends while climbing with cdUp, so the chain runs from the root down: "/home/u" gives
    // "/", "/home", "/home/u".
    for (QDir up = dir;; ) {
        chain.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }
    // Each folder's level in the tree is drawn as its indent.
    int depth = 0;
    for (const QString &step : chain) {
        // Only the root shows its whole path, in native separators; each later step shows only its
        // own name.
        const QString name = depth == 0 ? QDir::toNativeSeparators(step) : QFileInfo(step).fileName();
        auto *item = new QListWidgetItem(open, name, m_dir);
        item->setData(pathRole, step);
        item->setData(chooser::levelRole, depth);
        ++depth;
    }
    // The current folder is the last chain entry, so it becomes the current row; with a chain of
    // three, the depths are 0, 1 and 2, and its sub-folders get 3.
    m_dir->setCurrentRow(m_dir->count() - 1);
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sub : folders) {
        auto *item = new QListWidgetItem(closed, sub.fileName(), m_dir);
        item->setData(pathRole, sub.absoluteFilePath());
        item->setData(chooser::levelRole, depth);
    }

    // The file list: every file of the folder, no name filter.
    m_file->clear();
    m_file->addItems(dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
    return true;
}

void Form2::driveChosen(int index)
{
    // An index outside the drive list returns without change.
    if (index < 0 || index >= m_drives.size())
        return;
    // An unplugged volume or a removed Wine drive: the lists keep their folder, the drive
    // list keeps showing the chosen drive.
    if (!setFolder(m_drives[index].path))
        m_sink.show({QStringLiteral("该驱动器无效!"), messages::errorTitle});
}

void Form2::folderActivated(QListWidgetItem *item)
{
    // Any entry, an ancestor included, reopens the lists at its stored path; setFolder's result is
    // not checked here.
    setFolder(item->data(pathRole).toString());
}

void Form2::fileClicked(QListWidgetItem *item)
{
    m_path->setText(chooser::joinPath(m_folder, item->text(), QDir::separator()));
}

void Form2::fileActivated(QListWidgetItem *item)
{
    // Fills the path box first, so handOver reads the activated file.
    fileClicked(item);
    handOver();
}

QLineEdit *Form2::mainBox(int number) const
{
    // Only the main window's own boxes: the chooser and the character table have a Text1 too.
    return m_main ? m_main->findChild<QLineEdit *>(QStringLiteral("Text%1").arg(number), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void Form2::handOver()
{
    const QLineEdit *marker = mainBox(8);
    const int number = marker ? chooser::targetNumber(marker->text()) : 0;
    // Acts only on the comparisonOrder entry that equals the marker's number; with no match,
    // nothing happens and the window stays open.
    for (const int candidate : chooser::comparisonOrder) {
        if (number != candidate)
            continue;
        const chooser::Target &target = *chooser::find(candidate);
        // An empty path shows the target's message and keeps the window open.
        if (m_path->text().isEmpty()) {
            m_sink.show({chooser::message(target), messages::errorTitle});
            continue;
        }
        // Filling the save path box loads the chosen slot now, while the chooser is open.
        if (QLineEdit *box = mainBox(target.box))
            box->setText(m_path->text());
        close();
    }
}

Form2 *Form2::showSingle(QPointer<Form2> &current, QWidget *mainWindow, MessageSink &sink)
{
    // Hands showSingleWindow the tracked pointer and a lambda that builds a chooser; the lambda
    // captures by reference, so it can only be used before this call returns.
    return showSingleWindow(current, [&] { return new Form2(mainWindow, sink); });
}
