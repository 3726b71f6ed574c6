#pragma once

#include "choosertargets.h"
#include "editingsession.h"
#include "finding.h"
#include "sessiontables.h"

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <array>
#include <memory>

class AboutWindow;
class CardLibraryWindow;
class QAction;
class CharacterTable;
class CostumeRuns;
class FileChooser;
class NameBoxMarks;
class PreviewArray;
class SaveBackupWindow;
class SavePathWatch;
class WriteNote;
class MessageSink;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

// The main window: a view over the editing session. It turns the player's clicks and edits
// into session calls and shows what the session returns; the state of the run and its rules
// live in the session, and so do the search for the game and its saves, what it found, the
// Wine prefixes and the saves used last: the window only starts the search, shows the
// session's offer and puts the paths the player takes into the boxes.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(QString appDir, MessageSink &messages, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The client area's size at scale 1, as the design gives it.
    static QSize clientSize();

    // Restores the paths from lu.dat, lets every selector show its text, and chooses slot 1.
    // Runs once, before the window is first shown. With the player's folders, their Wine
    // prefixes are listed before lu.dat's paths are loaded, and the search for the game and
    // its saves starts once the window's first frame is out.
    void startUp(const std::optional<finding::Places> &places = std::nullopt);

    const EditingSession &session() const { return m_session; }
    // What the search found: the session takes it, and a box still empty gets its offer.
    void found(const finding::Result &result);
    // Replaces the session's script launcher (tests give it the runner they built).
    void useScriptLauncher(costume::ScriptLauncher *launcher);

signals:
    // The exit button wrote lu.dat; the program ends now.
    void endRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    // An officer card dropped on the window (from the library or a file manager) comes into
    // the shown slot; a path box takes what is dropped on it for itself.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct PictureButtons {
        QPushButton *importButton = nullptr;
        QPushButton *restoreButton = nullptr;
    };

    void buildSlotButtons();
    void buildLabels();
    void buildSelectors();
    void buildBoxes();
    void buildButtons();
    void buildPreviews();
    void setTabOrder();
    void connectControls();
    void connectButtons();

    void chooseSlot(int slot);
    bool savePathChanged();
    void showSlot(const SlotShow &shown);
    void showSelection(int selector);
    void showPreview(int appearance);   // -1: no preview
    // Every write's outcome, whichever button asked for it.
    void showOutcome(const WriteOutcome &outcome, const QWidget *button);

    void commitSlot();
    void editByte();
    void exitProgram();
    void nameBoxChanged(int position);
    // Boxes first..last (1..4) hand their texts to the session and show its marks; every
    // box shows the placeholder of its code.
    void takeNameBoxes(int first, int last);
    void writeName();
    void openCharacterTable();
    void recordAdded(const QString &record);
    void openChooser(ChooserTarget target);
    void offerFound();
    void showRecentSaves();
    void putChosenFile(ChooserTarget target, const QString &path);
    void chooserFolderShown(ChooserTarget target, const QString &folder);
    QLineEdit *pathBox(ChooserTarget target) const;
    void openAbout();
    void openSaveBackups();
    void importPicture(pictures::Region region, const QWidget *button);
    void restorePicture(pictures::Region region, const QWidget *button);
    void exportCard();
    void exportCardTo(const QString &path);
    void openCardLibrary();
    // The card's values, costume and name into the selectors and name boxes (nothing is
    // written), then its pictures after the question that shows them.
    void takeCard(const QString &path);
    void costumeBackup();
    void weaponFix();
    void showProblem(const std::optional<Message> &problem);

    MessageSink &m_messages;
    EditingSession m_session;

    std::array<QRadioButton *, savelayout::slotCount> m_slotButtons{};        // by slot - 1
    std::array<QScrollBar *, selectors::count + 1> m_selectors{};             // by selectors::Selector
    std::array<QLabel *, selectors::count + 1> m_valueLabels{};               // by selectors::Selector
    std::array<QLineEdit *, namecodes::positionCount> m_nameBoxes{};          // by position - 1
    std::array<QPushButton *, chooser::pathBoxTargets> m_browseButtons{};     // by ChooserTarget
    std::array<PictureButtons, pictures::regionCount> m_pictureButtons{};     // by pictures::Region

    QLineEdit *m_savePathBox = nullptr;
    QLineEdit *m_gamePathBox = nullptr;
    QLineEdit *m_portraitPathBox = nullptr;
    QLineEdit *m_backgroundPathBox = nullptr;
    QLineEdit *m_byteOffsetBox = nullptr;
    QLineEdit *m_byteValueBox = nullptr;

    QPushButton *m_commitButton = nullptr;
    QPushButton *m_byteEditButton = nullptr;
    QPushButton *m_exitButton = nullptr;
    QPushButton *m_characterTableButton = nullptr;
    QPushButton *m_nameWriteButton = nullptr;
    QPushButton *m_costumeBackupButton = nullptr;
    QPushButton *m_weaponFixButton = nullptr;
    QPushButton *m_aboutButton = nullptr;
    QPushButton *m_saveBackupsButton = nullptr;
    QPushButton *m_cardExportButton = nullptr;
    QPushButton *m_cardImportButton = nullptr;
    QPushButton *m_cardLibraryButton = nullptr;

    QPointer<CharacterTable> m_characterTable;
    QPointer<FileChooser> m_chooser;
    std::array<finding::ChooserVisit, chooser::targets.size()> m_chooserVisits{};   // by ChooserTarget
    QAction *m_recentSaves = nullptr;   // the save box's drop-down of the saves used last
    QPointer<AboutWindow> m_aboutWindow;
    QPointer<SaveBackupWindow> m_saveBackupWindow;
    QPointer<CardLibraryWindow> m_cardLibrary;
    SavePathWatch *m_savePathWatch = nullptr;
    std::unique_ptr<NameBoxMarks> m_nameMarks;
    std::unique_ptr<PreviewArray> m_previews;   // Image1(0)..Image1(43)
    WriteNote *m_writeNote = nullptr;
    CostumeRuns *m_runs = nullptr;
};
