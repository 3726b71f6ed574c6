#include "mainwindow.h"

#include "aboutwindow.h"
#include "cardlibrarywindow.h"
#include "charactertable.h"
#include "chooserparts.h"
#include "clickguard.h"
#include "costumeruns.h"
#include "designcontrols.h"
#include "filechooser.h"
#include "focusscrollbar.h"
#include "fonts.h"
#include "foundgame.h"
#include "gamepathmark.h"
#include "mainwindowdesign.h"
#include "message.h"
#include "nameboxmarks.h"
#include "pathdrop.h"
#include "previewlabel.h"
#include "savebackupwindow.h"
#include "savepathwatch.h"
#include "screenfit.h"
#include "writenote.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>

namespace design = mainwindowdesign;
namespace make = designcontrols;

MainWindow::MainWindow(QString appDir, MessageSink &messages, QWidget *parent)
    : QWidget(parent)
    , m_messages(messages)
    , m_session(std::move(appDir))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Varnow自建武将修改器4.2DOZ版"));
    setFont(fonts::song(9));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(clientSize());

    buildSlotButtons();
    buildLabels();
    buildSelectors();
    buildBoxes();
    buildButtons();
    buildPreviews();
    for (const int top : design::separatorTops)
        make::separator(this, top);
    setTabOrder();
    connectControls();
    setAcceptDrops(true);

    // No click that closes a box or a helper window clicks the main window behind it.
    new ClickGuard(this);
    m_writeNote = new WriteNote(this);
    m_runs = new CostumeRuns(this, m_session.runs(), m_messages, m_writeNote, {m_costumeBackupButton, m_commitButton});

    screenfit::place(this);
}

QSize MainWindow::clientSize()
{
    return QSize(twips::toPixels(design::clientWidth), twips::toPixels(design::clientHeight));
}

MainWindow::~MainWindow() = default;

void MainWindow::connectControls()
{
    for (int slot = 1; slot <= savelayout::slotCount; ++slot) {
        // A click (the mouse, space, or an arrow key moving through the group) reads the slot,
        // the shown one too: choosing it again is how the player reads a save the game has
        // written since.
        connect(m_slotButtons[std::size_t(slot - 1)], &QRadioButton::clicked, this, [this, slot] { chooseSlot(slot); });
    }
    m_savePathWatch = new SavePathWatch(m_savePathBox, [this] { return savePathChanged(); },
                                        [this] { showProblem(m_session.missingSaveMessage()); });
    connect(m_gamePathBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_session.setGamePath(text);
        markGamePath(m_gamePathBox, text.isEmpty() ? std::nullopt : m_session.gameFolderProblem());
    });
    for (int s = 1; s <= selectors::count; ++s)
        connect(m_selectors[std::size_t(s)], &QScrollBar::valueChanged, this, [this, s] { showSelection(s); });
    for (int position = 1; position <= namecodes::positionCount; ++position) {
        connect(m_nameBoxes[std::size_t(position - 1)], &QLineEdit::textChanged, this,
                [this, position] { nameBoxChanged(position); });
    }
    connectButtons();
}

void MainWindow::connectButtons()
{
    connect(m_commitButton, &QPushButton::clicked, this, &MainWindow::commitSlot);
    connect(m_exitButton, &QPushButton::clicked, this, &MainWindow::exitProgram);
    connect(m_characterTableButton, &QPushButton::clicked, this, &MainWindow::openCharacterTable);
    connect(m_nameWriteButton, &QPushButton::clicked, this, &MainWindow::writeName);
    connect(m_byteEditButton, &QPushButton::clicked, this, &MainWindow::editByte);
    connect(m_aboutButton, &QPushButton::clicked, this, &MainWindow::openAbout);
    connect(m_saveBackupsButton, &QPushButton::clicked, this, &MainWindow::openSaveBackups);
    SaveBackupWindow::addToContextMenu(m_savePathBox, [this] { openSaveBackups(); });
    // The saves used last drop down from an arrow at the save box's end.
    m_recentSaves = m_savePathBox->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    m_recentSaves->setObjectName(QStringLiteral("recentSaves"));
    m_recentSaves->setToolTip(QStringLiteral("最近使用的存档"));
    connect(m_recentSaves, &QAction::triggered, this, &MainWindow::showRecentSaves);
    connect(m_cardExportButton, &QPushButton::clicked, this, &MainWindow::exportCard);
    connect(m_cardImportButton, &QPushButton::clicked, this, [this] { openChooser(ChooserTarget::Card); });
    connect(m_cardLibraryButton, &QPushButton::clicked, this, &MainWindow::openCardLibrary);
    connect(m_costumeBackupButton, &QPushButton::clicked, this, &MainWindow::costumeBackup);
    connect(m_weaponFixButton, &QPushButton::clicked, this, &MainWindow::weaponFix);
    for (const design::Browse &browse : design::browseButtons) {
        connect(m_browseButtons[std::size_t(browse.target)], &QPushButton::clicked, this,
                [this, target = browse.target] { openChooser(target); });
    }
    for (const design::PictureRow &row : design::pictureRows) {
        const PictureButtons &buttons = m_pictureButtons[std::size_t(row.region)];
        connect(buttons.importButton, &QPushButton::clicked, this,
                [this, r = row.region, b = buttons.importButton] { importPicture(r, b); });
        connect(buttons.restoreButton, &QPushButton::clicked, this,
                [this, r = row.region, b = buttons.restoreButton] { restorePicture(r, b); });
    }
}

void MainWindow::startUp(const std::optional<finding::Places> &places)
{
    // Drive letters in lu.dat name folders of the player's Wine prefixes.
    if (places)
        m_session.listWinePrefixes(*places);
    showProblem(m_session.programFolderProblem());
    showProblem(m_session.installPlayerRoster());
    // Filling the save path box reads the save (no slot is chosen yet).
    if (const std::optional<settings::Split> paths = m_session.storedPaths()) {
        m_savePathBox->setText(paths->savePath);
        m_gamePathBox->setText(paths->gamePath);
    }
    for (int s = 1; s <= selectors::count; ++s)
        showSelection(s);
    m_slotButtons[0]->setChecked(true);
    chooseSlot(1);
    m_commitButton->setFocus();   // the first control of the tab order
    if (places) {
        afterFirstFrame(this, [this, places = *places] {
            m_session.startSearch(places, [this] { offerFound(); });
        });
    }
}

void MainWindow::found(const finding::Result &result)
{
    m_session.takeFound(result);
    offerFound();
}

void MainWindow::offerFound()
{
    const std::optional<finding::Offer> offer = m_session.foundOffer();
    if (!offer)
        return;
    showOffer(*offer, this, m_messages, [this](const finding::Choice &choice) {
        // The game first: the save's load then finds the game path the player took with it.
        // A box the player filled meanwhile keeps what it holds.
        if (!choice.gamePath.isEmpty() && m_gamePathBox->text().isEmpty())
            m_gamePathBox->setText(choice.gamePath);
        if (!choice.savePath.isEmpty() && m_savePathBox->text().isEmpty())
            m_savePathBox->setText(choice.savePath);
    });
}

void MainWindow::showRecentSaves()
{
    auto *menu = new QMenu(m_savePathBox);
    menu->setObjectName(QStringLiteral("recentSavesMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QStringList recent = m_session.recentSaves();
    if (recent.isEmpty())
        menu->addAction(QStringLiteral("（还没有用过的存档）"))->setEnabled(false);
    for (const QString &path : recent)
        menu->addAction(path, this, [this, path] { m_savePathBox->setText(path); });
    menu->popup(m_savePathBox->mapToGlobal(m_savePathBox->rect().bottomLeft()));
}

void MainWindow::chooseSlot(int slot)
{
    if (const std::optional<SlotShow> shown = m_session.chooseSlot(slot))
        showSlot(*shown);
    else
        m_nameMarks->showName(m_session);   // another slot: the name typed for the last one goes
}

bool MainWindow::savePathChanged()
{
    // The message for a path that names no readable file is the watch's to give.
    const SaveRead read = m_session.changeSavePath(m_savePathBox->text());
    markSavePath(m_savePathBox, read.readable || m_savePathBox->text().isEmpty() ? std::nullopt
                                                                               : m_session.missingSaveMessage());
    if (read.slot)
        showSlot(*read.slot);
    return read.readable;
}

void MainWindow::showSlot(const SlotShow &shown)
{
    // Each move shows its selection at once; a selector that did not move keeps its picture
    // and gets its label all the same.
    for (const SelectorShow &s : shown.selectors) {
        QScrollBar *bar = m_selectors[std::size_t(s.selector)];
        bar->setEnabled(shown.selectorsEnabled());
        if (s.moveTo)
            bar->setValue(*s.moveTo);
        m_valueLabels[std::size_t(s.selector)]->setText(s.label);
        m_valueLabels[std::size_t(s.selector)]->setToolTip(m_session.labelToolTip(s.selector));
    }
    // No other officer's picture stands for an appearance the selector cannot show; a
    // selector that did not move brings its own picture back.
    showPreview(shown.showsAppearance() ? m_selectors[selectors::Appearance]->value() : -1);
    m_nameMarks->showName(m_session);
    showProblem(shown.tooShort);
    showProblem(shown.outOfRange);
}

void MainWindow::showSelection(int selector)
{
    const int position = m_selectors[std::size_t(selector)]->value();
    m_valueLabels[std::size_t(selector)]->setText(m_session.select(selector, position));
    m_valueLabels[std::size_t(selector)]->setToolTip(m_session.labelToolTip(selector));
    if (selector == selectors::Appearance)
        showPreview(position);
}

void MainWindow::showPreview(int appearance)
{
    // A negative appearance (one out of range) shows no preview at all.
    m_previews->show(appearance >= 0 ? std::optional<int>(appearance) : std::nullopt);
}

void MainWindow::showOutcome(const WriteOutcome &outcome, const QWidget *button)
{
    showWriteOutcome(outcome, *m_writeNote, button, m_messages, [this](const SlotShow &shown) { showSlot(shown); });
}

void MainWindow::showProblem(const std::optional<Message> &problem)
{
    if (problem)
        m_messages.show(*problem);
}

void MainWindow::commitSlot()
{
    showOutcome(m_session.commit(), m_commitButton);
}

void MainWindow::editByte()
{
    // "No" (the default) to lengthening the save writes nothing.
    if (const std::optional<Message> question = m_session.byteEditQuestion(m_byteOffsetBox->text(), m_byteValueBox->text());
        question && !m_messages.ask(*question))
        return;
    showOutcome(m_session.editByte(m_byteOffsetBox->text(), m_byteValueBox->text()), m_byteEditButton);
}

void MainWindow::exitProgram()
{
    showProblem(m_session.storePaths());
    if (m_runs->mayEnd([this] { emit endRequested(); }))
        emit endRequested();
}

void MainWindow::nameBoxChanged(int position)
{
    QLineEdit *box = m_nameBoxes[std::size_t(position - 1)];
    const QString text = box->text();
    // Half a character (an emoji cut by the one-character limit) is no character: drop it.
    if (text.size() == 1 && text[0].isSurrogate()) {
        box->clear();
        return;
    }
    // Each of the first three boxes opens the next one; emptying it closes the next one
    // again without clearing it.
    if (position < namecodes::positionCount)
        m_nameBoxes[std::size_t(position)]->setEnabled(!text.isEmpty());
    takeNameBoxes(position, position);
}

void MainWindow::takeNameBoxes(int first, int last)
{
    for (int position = first; position <= last; ++position)
        m_nameMarks->mark(position, m_session.changeNameBox(position, m_nameBoxes[std::size_t(position - 1)]->text()));
    // A code of one box changes what an empty box writes, so every placeholder follows.
    m_nameMarks->showPlaceholders(m_session.namePlaceholders());
}

void MainWindow::writeName()
{
    if (const std::optional<Message> question = m_session.nameWriteQuestion(); question && !m_messages.ask(*question))
        return;
    showOutcome(m_session.writeName(), m_nameWriteButton);
}

void MainWindow::openCharacterTable()
{
    CharacterTable *table = CharacterTable::showSingle(m_characterTable, m_session.appDir(), m_messages, this);
    connect(table, &CharacterTable::recordAdded, this, &MainWindow::recordAdded, Qt::UniqueConnection);
}

void MainWindow::recordAdded(const QString &record)
{
    m_writeNote->showNear(m_characterTableButton, QStringLiteral("已把“%1”（代码 %2）加入汉字列表 mingzi.txt")
                                                      .arg(record.left(1), record.mid(1)));
    // The first box looks its character up in the table, and the placeholders read codes back
    // through it: codes, marks and placeholders may change now.
    takeNameBoxes(1, namecodes::positionCount);
}

void MainWindow::openChooser(ChooserTarget target)
{
    // An open chooser keeps its folder and its path and serves this box from now on.
    // A new one opens where the chooser was last for this box, else in the folder of the path
    // the box holds, or in the game found.
    const finding::Result &found = m_session.found();
    // The card import has no box: it opens in the library.
    const QString startFolder = target == ChooserTarget::Card
                                    ? paths::fsPath(m_session.cardLibrary(), {})
                                    : finding::chooserFolder(pathBox(target)->text(), m_chooserVisits[std::size_t(target)],
                                                             m_session.winePrefixes(), found, target == ChooserTarget::Save);
    FileChooser *chooser = FileChooser::showSingle(m_chooser, target, this, m_messages, startFolder,
                                                   drivelist::drives(found.games, m_session.winePrefixes().folders));
    connect(chooser, &FileChooser::fileChosen, this, &MainWindow::putChosenFile, Qt::UniqueConnection);
    // Where the player moves it is kept for the box it serves; where it opens is not, so a
    // game found later still leads an empty box's next chooser there.
    connect(chooser, &FileChooser::folderShown, this, &MainWindow::chooserFolderShown, Qt::UniqueConnection);
}

void MainWindow::chooserFolderShown(ChooserTarget target, const QString &folder)
{
    if (target == ChooserTarget::Card)
        return;   // the card import always opens in the library
    m_chooserVisits[std::size_t(target)] = {pathBox(target)->text(), folder};
}

void MainWindow::putChosenFile(ChooserTarget target, const QString &path)
{
    if (target == ChooserTarget::Card) {
        takeCard(path);
        return;
    }
    // Filling the save path box loads the chosen slot at once.
    pathBox(target)->setText(path);
}

QLineEdit *MainWindow::pathBox(ChooserTarget target) const
{
    switch (target) {
    case ChooserTarget::GameExecutable:
        return m_gamePathBox;
    case ChooserTarget::Save:
        return m_savePathBox;
    case ChooserTarget::Portrait:
        return m_portraitPathBox;
    case ChooserTarget::Background:
        return m_backgroundPathBox;
    case ChooserTarget::Card:
        break;
    }
    Q_UNREACHABLE();
    return nullptr;
}

void MainWindow::openAbout()
{
    AboutWindow::showSingle(m_aboutWindow, this);
}

void MainWindow::openSaveBackups()
{
    SaveBackupWindow *window = SaveBackupWindow::showSingle(m_saveBackupWindow, m_session, m_messages, this);
    connect(window, &SaveBackupWindow::slotReread, this, &MainWindow::showSlot, Qt::UniqueConnection);
}

void MainWindow::importPicture(pictures::Region region, const QWidget *button)
{
    // The region's kind says which box names the picture.
    const QLineEdit *source =
        pictures::regionOf(region).kind == pictures::Kind::Background ? m_backgroundPathBox : m_portraitPathBox;
    const pictures::ImportPlan plan = m_session.planPictureImport(region, source->text());
    // Every question must be answered yes; the first "no" ends the import.
    if (!plan.refusal) {
        for (const Message &question : plan.questions) {
            if (!m_messages.ask(question))
                return;
        }
    }
    showOutcome(m_session.importPicture(plan), button);
}

void MainWindow::restorePicture(pictures::Region region, const QWidget *button)
{
    const pictures::RestorePlan plan = m_session.planPictureRestore(region);
    // "No" to writing into an archive that is not as the last import left it ends the restore.
    if (!plan.refusal && plan.confirmation && !m_messages.ask(*plan.confirmation))
        return;
    // The question about the cut only takes the player's answer; the session acts on it.
    const bool cut = plan.refusal || !plan.question || m_messages.ask(*plan.question);
    showOutcome(m_session.restorePicture(plan, cut ? pictures::CutAnswer::Cut : pictures::CutAnswer::KeepLength), button);
}

void MainWindow::exportCard()
{
    // Straight into the library, or into a file the player names.
    auto *menu = new QMenu(m_cardExportButton);
    menu->setObjectName(QStringLiteral("cardExportMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("存入武将库"), this, [this] {
        showOutcome(m_session.exportCardToLibrary(), m_cardExportButton);
        if (m_cardLibrary)
            m_cardLibrary->refresh();
    })->setObjectName(QStringLiteral("exportToLibrary"));
    menu->addAction(QStringLiteral("另存为…"), this, [this] {
        const QString library = paths::fsPath(m_session.cardLibrary(), {});
        const QString folder = QFileInfo(library).isDir() ? library : paths::fsPath(m_session.appDir(), {});
        QFileDialog dialog(this, QStringLiteral("导出武将"), QDir(folder).filePath(m_session.suggestedCardName()),
                           QStringLiteral("武将卡 (*%1)").arg(officercard::fileEnding));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(officercard::fileEnding.mid(1));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            exportCardTo(QDir::toNativeSeparators(dialog.selectedFiles().first()));
    })->setObjectName(QStringLiteral("exportToFile"));
    menu->popup(m_cardExportButton->mapToGlobal(m_cardExportButton->rect().bottomLeft()));
}

void MainWindow::exportCardTo(const QString &path)
{
    showOutcome(m_session.exportCard(path), m_cardExportButton);
}

void MainWindow::openCardLibrary()
{
    CardLibraryWindow *library = CardLibraryWindow::showSingle(m_cardLibrary, m_session, this);
    connect(library, &CardLibraryWindow::cardChosen, this, &MainWindow::takeCard, Qt::UniqueConnection);
}

void MainWindow::takeCard(const QString &path)
{
    const CardImport taken = m_session.importCard(path);
    if (taken.refusal) {
        m_messages.show(*taken.refusal);
        return;
    }
    showSlot(taken.slot);
    m_writeNote->showNear(m_cardImportButton, taken.note);
    showProblem(taken.nameProblem);
    if (!taken.pictureQuestion || !m_messages.ask(*taken.pictureQuestion))
        return;
    // Each picture as a picture file of the player's goes in: its questions, its kept copy.
    for (const CardImport::Picture &picture : taken.pictures) {
        const pictures::ImportPlan plan = m_session.planCardPictureImport(picture);
        if (!plan.refusal) {
            for (const Message &question : plan.questions) {
                if (!m_messages.ask(question))
                    return;
            }
        }
        showOutcome(m_session.importPicture(plan), m_cardImportButton);
        if (plan.refusal)
            return;
    }
}

namespace {

// The card a drag carries: one local file with the card's ending.
std::optional<QString> draggedCard(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return std::nullopt;
    const QString path = data->urls().first().toLocalFile();
    if (!path.endsWith(officercard::fileEnding, Qt::CaseInsensitive) || QFileInfo(path).isDir())
        return std::nullopt;
    return QDir::toNativeSeparators(path);
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (draggedCard(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const std::optional<QString> card = draggedCard(event->mimeData());
    if (!card) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    takeCard(*card);
}

void MainWindow::useScriptLauncher(costume::ScriptLauncher *launcher)
{
    m_session.useScriptLauncher(launcher);
}

void MainWindow::costumeBackup()
{
    if (const std::optional<Message> question = m_session.costumeBackupQuestion(); question && !m_messages.ask(*question))
        return;
    showOutcome(m_session.backupCostumes(), m_costumeBackupButton);
}

void MainWindow::weaponFix()
{
    if (const std::optional<Message> question = m_session.weaponFixQuestion(); question && !m_messages.ask(*question))
        return;
    showOutcome(m_session.fixWeapon(), m_weaponFixButton);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The close box ends the program without saving the paths, once no copy is cut off.
    if (!m_runs->mayEnd([this] { close(); })) {
        event->ignore();
        return;
    }
    if (m_chooser)
        m_chooser->close();
    if (m_characterTable)
        m_characterTable->close();
    if (m_aboutWindow)
        m_aboutWindow->close();
    if (m_saveBackupWindow)
        m_saveBackupWindow->close();
    if (m_cardLibrary)
        m_cardLibrary->close();
    event->accept();
}
