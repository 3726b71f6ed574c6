#pragma once

#include "copyruns.h"
#include "fileaccess.h"
#include "finding.h"
#include "message.h"
#include "namecodes.h"
#include "officercard.h"
#include "paths.h"
#include "pictureregions.h"
#include "pictures.h"
#include "savebackup.h"
#include "savebackuplist.h"
#include "saveslot.h"
#include "selectors.h"
#include "settings.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

// What a selector shows after a load: the position it moves to, or none when the loaded value
// is beyond its range (it stays where it is), and the text of its value label.
struct SelectorShow {
    int selector = 0;
    std::optional<int> moveTo;
    QString label;
};

// What the window shows of a loaded slot.
struct SlotShow {
    QList<SelectorShow> selectors;                           // in the order loading moves them
    std::optional<Message> outOfRange;                       // the values no selector can show
    // The file is too short for the slot: the selectors go to their start and are disabled
    // until a slot is read, their labels blank, and this says so; nothing of another slot is
    // shown or kept for this one.
    std::optional<Message> tooShort;
    bool selectorsEnabled() const { return !tooShort; }
    bool showsAppearance() const;                            // false: no preview fits the slot
};

// What reading the save named by a new save path brought.
struct SaveRead {
    bool readable = false;           // false: the path names no readable file
    std::optional<SlotShow> slot;    // the chosen slot, when one is chosen and the file holds it
};

// What came of a write the player asked for, whichever it was: a note that it landed (it
// names where the save was kept the first time the run wrote to it), a message to show after
// the note, and the chosen slot when the write changed it. The operations below the session
// answer nothing or a message; the session alone turns that into an outcome.
struct WriteOutcome {
    QString note;                     // empty: nothing was written
    // The picture writes tell their note in a box titled "OK", as the editor always has; every
    // other note shows beside the button that wrote.
    bool noteInBox = false;
    std::optional<Message> message;
    std::optional<SlotShow> slot;     // the chosen slot read again: the window shows it as a load
};

// What bringing an officer card into the shown slot did: its values, costume and name now
// fill the selectors and the name boxes, and nothing is written until the commit and the
// name write. The card's pictures are offered after a question that shows them.
struct CardImport {
    std::optional<Message> refusal;   // set: the card was refused, nothing changed
    SlotShow slot;                    // what the window shows, as after a load
    QString note;                     // what was taken, and that nothing is written yet
    std::optional<Message> nameProblem;   // a name character the character table lacks
    struct Picture {
        pictures::Region region;
        QByteArray bytes;
    };
    QList<Picture> pictures;
    std::optional<Message> pictureQuestion;   // set when the card has pictures
};

// One run of the editor without its widgets: the two paths, the save as the last load read it,
// the chosen slot, the slot values with the marks of those no selector can show, the selector
// positions, the model stem and the name codes. It applies the rules of the run (what a load
// keeps, what a commit writes and in which order) through the operations below it, and returns
// what the window must show. It never asks the player anything: where an operation needs a
// yes, it returns the question first.
// It is also the one way in for finding: it owns the search for the game and its saves, what
// the search found, the Wine prefixes drive letters go through, the offer a start with an
// empty box makes, and the saves used last. The windows take all of these from it as values.
class EditingSession {
public:
    // The session starts the costume scripts through the runner installed beside the program.
    explicit EditingSession(QString appDir);

    const QString &appDir() const { return m_appDir; }

    // The runs of the runner that the costume operations started, and what to ask when the
    // editor ends during one.
    CopyRuns &runs() { return m_runs; }
    const CopyRuns &runs() const { return m_runs; }
    // Another launcher in place of that one (tests give the runner they built); the session
    // takes it.
    void useScriptLauncher(costume::ScriptLauncher *launcher) { m_runs.useLauncher(launcher); }

    // Start-up: the player's roster.txt replaces the built-in roster (what is wrong with it,
    // once), and the two paths kept in lu.dat (the split at its last separator).
    std::optional<Message> installPlayerRoster() const;
    // Start-up: said once when the program's folder cannot be written (lu.dat, the kept copies,
    // the scripts and the backups all go there); every later failure it causes names it.
    std::optional<Message> programFolderProblem() const;
    std::optional<settings::Split> storedPaths() const;
    // Exit: both paths into lu.dat.
    std::optional<Message> storePaths() const;

    // Finding. The Wine prefixes first come from a quick listing before the first load
    // (within a tenth of a second, on the window's thread), then from the search, which runs
    // off the window's thread and calls `ended` on the thread that started it. The session
    // owns them: it passes them with every path of the player's (the save, the game path, the
    // picture box) to the operation that opens it, and through the costume runs to the runner.
    // Nothing else in the process holds them.
    void listWinePrefixes(const finding::Places &places);
    void startSearch(const finding::Places &places, std::function<void()> ended);
    const paths::WinePrefixes &winePrefixes() const { return m_prefixes; }
    const finding::Result &found() const { return m_found; }
    // What a search found: its prefixes replace those listed before. The search's end hands
    // its result over here.
    void takeFound(const finding::Result &found);
    // What to offer the player now: nothing once both boxes hold a path.
    std::optional<finding::Offer> foundOffer() const { return finding::offer(m_found, m_savePath, m_gamePath); }
    // The saves used last, newest first (AppDir\recent.txt); a save joins when a path names
    // a readable save.
    const QStringList &recentSaves() const { return m_recentSaves; }

    const QString &savePath() const { return m_savePath; }
    const QString &gamePath() const { return m_gamePath; }
    void setGamePath(const QString &text) { m_gamePath = text; }

    // A new save path: reads the save afresh, and takes the chosen slot's values from it.
    SaveRead changeSavePath(const QString &text);
    // What to tell the player when the save path names no readable save (a folder, a file of
    // another format, no file); nothing when it does.
    std::optional<Message> missingSaveMessage() const;
    // What forbids a write into the save box's file: a folder or a file of another format,
    // and for a slot write (slot 1..4) a file too short for the part of the slot it writes.
    // Nothing when it may go.
    std::optional<Message> saveWriteProblem(int slot, savelayout::SlotPart part = savelayout::SlotPart::Values) const;
    // The same for the save opened for the write: checked through that file, not the path.
    std::optional<Message> saveWriteProblem(const fileaccess::OpenFile &save, int slot,
                                            savelayout::SlotPart part = savelayout::SlotPart::Values) const;
    // What forbids an operation on the game's files: the game path names no game executable
    // beside the game's folders. Nothing when it may go.
    std::optional<Message> gameFolderProblem() const;
    // The layout the game path must name, for a hint beside the box.
    static QString expectedGameLayout();

    // The player chose slot 1..4 (or the slot shown again): reads the save afresh and takes
    // the slot's values. Nothing changes but the chosen slot when the file cannot be read; a
    // file too short for the slot sets its values and selectors to 0.
    std::optional<SlotShow> chooseSlot(int slot);
    int chosenSlot() const { return m_slot; }

    // A selector moved to `position` (by the player, or by a load): the slot value it edits
    // follows it, and the appearance sets the model stem. Returns the selector's label text.
    QString select(int selector, int position);
    int position(int selector) const { return m_positions.at(std::size_t(selector)); }
    QString label(int selector) const;
    // The full text of a label that shows a short mark (a loaded value beyond range); empty otherwise.
    QString labelToolTip(int selector) const;
    // True while the selector shows a loaded value beyond its range, which the slot keeps.
    bool keepsLoadedValue(int selector) const;
    const SlotValues &slotValues() const { return m_values; }
    const QString &modelStem() const { return m_modelStem; }

    // The slot's values into the save, then, for a costume 1..6, the costume swap: the swap
    // follows only a slot write that succeeded, for an appearance the window shows. A slot
    // that was not read (the file was missing or too short for it) is not written, nor one
    // read from another file than the save box names now (another path, or a file put in
    // the save's place since the read).
    WriteOutcome commit();
    // One byte at any offset of the save, both as hex text. An edit of a byte the shown slot
    // loads (a value or a name character) moves only what shows that byte (the outcome's
    // slot lists that selector); every other change on screen stays as the player left it.
    // A slot not read yet is read when the edit made the file long enough for it.
    WriteOutcome editByte(const QString &offsetText, const QString &valueText);
    // The question to ask before a byte edit that would lengthen the save; nothing when the
    // edit stays inside the file or would be refused anyway.
    std::optional<Message> byteEditQuestion(const QString &offsetText, const QString &valueText) const;

    // Name box `position` (1..4) now holds `text`: its code, and what the box tells the player.
    const namecodes::BoxNote &changeNameBox(int position, const QString &text);
    const namecodes::BoxNote &nameNote(int position) const { return m_nameNotes.at(std::size_t(position - 1)); }
    const namecodes::NameCodes &nameCodes() const { return m_nameCodes; }
    // What the name boxes hold: the chosen slot's name as its last read gave it (a slot that
    // could not be read leaves them empty), then what the player typed. A read replaces the
    // typed name, so one slot's name is never written into another by mistake.
    const std::array<QString, namecodes::positionCount> &nameTexts() const { return m_nameTexts; }
    // The character table's text (AppDir\mingzi.txt), read afresh.
    QString characterTable() const;
    // The character each position's code writes, read back as a loaded name would be: what a
    // name box's placeholder shows.
    std::array<QString, namecodes::positionCount> namePlaceholders() const;
    // The question to ask before the name write, when a box holds a character without a code
    // and the write would happen.
    std::optional<Message> nameWriteQuestion() const;
    // Refused, like the commit, for a slot that was not read or was read from another file.
    WriteOutcome writeName();

    // The question to ask before a costume backup that would replace the backup in AppDir\1
    // and \2; nothing when they hold none.
    std::optional<Message> costumeBackupQuestion() const;
    // The costume operations run one at a time: while a run of the runner still copies, a
    // backup, a commit with a costume and the weapon fix are refused before anything is
    // written (a later copy would overwrite the fix, or two runs copy over each other).
    WriteOutcome backupCostumes();
    // The weapon fix works from the appearance and weapon the window shows: refused for blank
    // selectors and for a kept value beyond range.
    WriteOutcome fixWeapon() const;
    // The question to ask before the weapon fix when the model file has other names; nothing
    // when it has none or the fix would be refused anyway.
    std::optional<Message> weaponFixQuestion() const;
    // The kept copies of the current save, newest first, and putting one back: the save as
    // it is is kept first, then replaced whole; the chosen slot is read again from it (the
    // outcome's slot).
    QList<savebackuplist::KeptCopy> keptCopies() const;
    WriteOutcome restoreKeptCopy(const QString &copyPath);

    // A picture import: the plan carries the questions to ask; the import goes ahead only when
    // every one was answered yes. The plan holds the archive open: the import writes the file
    // the plan read.
    pictures::ImportPlan planPictureImport(pictures::Region region, const QString &sourceText) const;
    WriteOutcome importPicture(const pictures::ImportPlan &plan) const;
    // A restore: the plan's confirmation must be answered yes for it to go ahead; its question
    // (whether to cut the archive back to its old length) is answered by `answer`, and on "no"
    // the bytes are still written back.
    pictures::RestorePlan planPictureRestore(pictures::Region region) const;
    WriteOutcome restorePicture(const pictures::RestorePlan &plan, pictures::CutAnswer answer) const;

    // Officer cards. The library is the folder AppDir\武将库; the export writes the shown
    // slot's officer as the save holds it (the costume as the selector shows it), and for the
    // two custom bodies the portrait and background the game shows, read from the archives.
    QString cardLibrary() const { return m_appDir + officercard::libraryFolder; }
    QList<officercard::LibraryEntry> libraryCards() const { return officercard::listLibrary(cardLibrary()); }
    // The file name the export suggests: the officer's name as the save holds it.
    QString suggestedCardName() const;
    WriteOutcome exportCard(const QString &cardPath) const;
    // Into the library under the suggested name, never over a card that is there.
    WriteOutcome exportCardToLibrary() const;
    CardImport importCard(const QString &cardPath);
    // A card's picture goes in as a picture file of the player's would: same plan, same
    // questions, same kept copies and undo; importPicture does the write.
    pictures::ImportPlan planCardPictureImport(const CardImport::Picture &picture) const;

private:
    // The shown slot's officer as the save holds it now; nothing with the reason when it
    // cannot be exported. `left` lists what the card lacks (a picture that could not be read).
    std::optional<officercard::Card> officerOfSave(Message *problem, QStringList *left) const;
    // Checks the save and reads it through one open of its path (a keystroke in the save box).
    bool checkAndReadSave();
    std::optional<SlotShow> takeSlot(int slot);
    // The name boxes take the slot's name from the save as read (empty when it holds none, or
    // for slot 0).
    void takeName(int slot);
    SlotShow blankSlot(int slot);
    // Why the chosen slot may not be written into the save opened for it: its values were
    // never read from the save, or were read from another file.
    std::optional<Message> unreadSlotProblem(const fileaccess::OpenFile &save, const QString &notWritten) const;
    // What a byte edit at `offset` of the file the shown slot came from changes on screen.
    std::optional<SlotShow> showEditedByte(qint64 offset, quint8 value);
    // Why an operation on the model files cannot follow what the window shows.
    std::optional<Message> shownOfficerProblem(bool weaponToo, const QString &notDone) const;
    // What a write that succeeded tells the player; prunes the save's older copies.
    QString noteOfWrite(const QString &what);

    void remember(const QString &savePath);

    QString m_appDir;
    paths::WinePrefixes m_prefixes;
    std::unique_ptr<GameSearch> m_search;
    finding::Result m_found;
    QStringList m_recentSaves;
    CopyRuns m_runs;
    QString m_savePath;
    QString m_gamePath;
    SaveBackups m_backups;

    // Where a read came from: the save box's text and the file it opened.
    struct ReadSource {
        QString path;
        fileaccess::FileIdentity file;
    };
    SaveBuffer m_saveBuffer;
    ReadSource m_bufferSource;   // the file m_saveBuffer was read from
    int m_slot = 0;   // 0 until a slot is chosen
    int m_readSlot = 0;   // the slot whose values were last read from a save (0: none)
    ReadSource m_slotSource;   // the file m_readSlot's values were read from: the one its writes go into
    bool m_blank = false;   // the selectors are blank: the file was too short for the slot
    SlotValues m_values{};
    std::array<bool, savelayout::EntryCount> m_keptBeyondRange{};
    std::array<int, selectors::count + 1> m_positions{};   // by selector number
    QString m_modelStem;

    namecodes::NameCodes m_nameCodes;
    std::array<QString, namecodes::positionCount> m_nameTexts;
    std::array<namecodes::BoxNote, namecodes::positionCount> m_nameNotes;
};
