#include "filechooser.h"

#include "chooserparts.h"
#include "designcontrols.h"
#include "filechooserdesign.h"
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

namespace make = designcontrols;

namespace {

constexpr int pathRole = Qt::UserRole;

} // namespace

FileChooser::FileChooser(ChooserTarget target, QWidget *mainWindow, MessageSink &sink, const QString &startFolder,
                         QList<drivelist::Drive> drives)
    : QWidget(mainWindow, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , m_target(target)
    , m_sink(sink)
    , m_drives(std::move(drives))
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("请选择记录文件："));
    setFont(fonts::song(9));
    setFixedSize(twips::rect(0, 0, filechooserdesign::clientWidth, filechooserdesign::clientHeight).size());

    buildControls();

    // The lists start where the main window asks (the folder of the path the chooser is to
    // replace), else at the process's current folder.
    if (startFolder.isEmpty() || !setFolder(startFolder))
        setFolder(QDir::currentPath());
    const QSignalBlocker quiet(m_driveList);
    m_driveList->setCurrentIndex(drivelist::driveOf(m_drives, m_folder));

    QScreen *screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void FileChooser::buildControls()
{
    m_driveList = make::placed(new chooser::ElidedComboBox(this), filechooserdesign::driveList);
    for (const drivelist::Drive &d : m_drives) {
        m_driveList->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), d.label, d.path);
        m_driveList->setItemData(m_driveList->count() - 1, d.shortLabel, chooser::shortLabelRole);
    }
    showDriveFolders();
    m_folderList = make::placed(new QListWidget(this), filechooserdesign::folderList);
    m_fileList = make::placed(new QListWidget(this), filechooserdesign::fileList);
    m_pathBox = make::box(this, filechooserdesign::pathBox);
    m_okButton = make::button(this, filechooserdesign::okButton);
    chooser::showWholeNames(m_driveList);
    chooser::showWholeNames(m_folderList);
    chooser::showWholeNames(m_fileList);
    chooser::showWholeText(m_pathBox);

    make::setTabOrder(this, filechooserdesign::tabOrder);
    m_pathBox->setFocus();

    connect(m_driveList, &QComboBox::activated, this, &FileChooser::driveChosen);
    connect(m_folderList, &QListWidget::itemActivated, this, &FileChooser::folderActivated);
    connect(m_fileList, &QListWidget::itemClicked, this, &FileChooser::fileClicked);
    connect(m_fileList, &QListWidget::itemActivated, this, &FileChooser::fileActivated);
    connect(m_okButton, &QPushButton::clicked, this, &FileChooser::handOver);
}

void FileChooser::showDriveFolders()
{
    for (int i = 0; i < m_drives.size(); ++i)
        m_driveList->setItemData(i, m_drives[i].folderFor(m_target), Qt::ToolTipRole);
}

bool FileChooser::setFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    const QDir dir(info.absoluteFilePath());
    m_folder = QDir::toNativeSeparators(dir.absolutePath());

    // The folder list: the way down from the root to the folder, then its sub-folders.
    m_folderList->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QStringList chain;
    for (QDir up = dir;; ) {
        chain.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }
    // Each folder's level in the tree is drawn as its indent.
    int depth = 0;
    for (const QString &step : chain) {
        const QString name = depth == 0 ? QDir::toNativeSeparators(step) : QFileInfo(step).fileName();
        auto *item = new QListWidgetItem(open, name, m_folderList);
        item->setData(pathRole, step);
        item->setData(chooser::levelRole, depth);
        ++depth;
    }
    m_folderList->setCurrentRow(m_folderList->count() - 1);
    // Hidden folders too: a Linux player's games live in .wine, .local and .steam.
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sub : folders) {
        auto *item = new QListWidgetItem(closed, sub.fileName(), m_folderList);
        item->setData(pathRole, sub.absoluteFilePath());
        item->setData(chooser::levelRole, depth);
    }

    // The file list: every file of the folder, or only the cards for the card import.
    m_fileList->clear();
    m_fileList->addItems(dir.entryList(chooser::nameFilters(m_target), QDir::Files, QDir::Name | QDir::IgnoreCase));
    emit folderShown(m_target, m_folder);
    return true;
}

void FileChooser::driveChosen(int index)
{
    if (index < 0 || index >= m_drives.size())
        return;
    // An unplugged volume or a removed Wine drive: the lists keep their folder, the drive
    // list keeps showing the chosen drive.
    if (!setFolder(m_drives[index].folderFor(m_target)))
        m_sink.show(messages::error(QStringLiteral("该驱动器无效!")));
}

void FileChooser::folderActivated(QListWidgetItem *item)
{
    setFolder(item->data(pathRole).toString());
}

void FileChooser::fileClicked(QListWidgetItem *item)
{
    m_pathBox->setText(chooser::joinPath(m_folder, item->text(), QDir::separator()));
}

void FileChooser::fileActivated(QListWidgetItem *item)
{
    fileClicked(item);
    handOver();
}

void FileChooser::handOver()
{
    if (m_pathBox->text().isEmpty()) {
        m_sink.show(messages::error(chooser::message(m_target)));
        return;
    }
    // Filling the save path box loads the chosen slot now, while the chooser is still open.
    emit fileChosen(m_target, m_pathBox->text());
    close();
}

FileChooser *FileChooser::showSingle(QPointer<FileChooser> &current, ChooserTarget target, QWidget *mainWindow,
                                     MessageSink &sink, const QString &startFolder, const QList<drivelist::Drive> &drives)
{
    FileChooser *chooser =
        showSingleWindow(current, [&] { return new FileChooser(target, mainWindow, sink, startFolder, drives); });
    if (chooser->m_target != target) {
        // An open chooser lists what the new target takes.
        const bool relist = chooser::nameFilters(chooser->m_target) != chooser::nameFilters(target);
        chooser->m_target = target;
        chooser->showDriveFolders();
        if (relist)
            chooser->setFolder(chooser->m_folder);   // tells where it is
        else
            emit chooser->folderShown(target, chooser->m_folder);
    }
    return chooser;
}
