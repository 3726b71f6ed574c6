#include "editingsession.h"

#include "chartable.h"
#include "costumeops.h"
#include "fileaccess.h"
#include "gamepath.h"
#include "namewrite.h"
#include "paths.h"
#include "programfolder.h"
#include "recentsaves.h"
#include "runsummary.h"
#include "rosterfile.h"
#include "savefilecheck.h"
#include "scriptlauncher.h"
#include "sessiontexts.h"
#include "sidefiles.h"

#include <QDir>
#include <QFileInfo>

EditingSession::EditingSession(QString appDir)
    : m_appDir(std::move(appDir))
    , m_recentSaves(recentsaves::read(m_appDir))
    , m_runs(costume::makeScriptLauncher(nullptr))
    , m_backups(m_appDir)
{
    m_nameNotes.fill(namecodes::noteForBox(QString(), std::nullopt, QString()));
    // What runs stopped during a write left in the program's folders: never read again.
    sidefiles::removeProgramLeftovers(m_appDir);
}

void EditingSession::listWinePrefixes(const finding::Places &places)
{
    m_prefixes = {gamesearch::winePrefixes(places)};
}

void EditingSession::startSearch(const finding::Places &places, std::function<void()> ended)
{
    m_search = std::make_unique<GameSearch>(places, finding::limits());
    QObject::connect(m_search.get(), &GameSearch::finished, m_search.get(), [this, ended = std::move(ended)] {
        takeFound(m_search->result());
        if (ended)
            ended();
    });
}

void EditingSession::takeFound(const finding::Result &found)
{
    m_found = found;
    m_prefixes = {m_found.prefixes};
}

void EditingSession::remember(const QString &savePath)
{
    if (savePath.contains(u'\n') || savePath.contains(u'\r') || (!m_recentSaves.isEmpty() && m_recentSaves.first() == savePath))
        return;
    m_recentSaves = recentsaves::withUsed(m_recentSaves, savePath);
    // A list that could not be written is this run's list still; the next save used tries again.
    recentsaves::write(m_appDir, m_recentSaves);
}

std::optional<Message> EditingSession::programFolderProblem() const
{
    return programfolder::unwritableAtStart(m_appDir);
}

std::optional<Message> EditingSession::installPlayerRoster() const
{
    return rosterfile::install(m_appDir);
}

std::optional<settings::Split> EditingSession::storedPaths() const
{
    // Every separator of the line would fill both boxes; only the last one's split is
    // applied, so the save path is read once, whatever the line holds.
    const std::optional<QString> line = settings::readLine(m_appDir);
    return line ? settings::lastSplit(*line) : std::nullopt;
}

std::optional<Message> EditingSession::storePaths() const
{
    return settings::write(m_appDir, m_savePath, m_gamePath);
}

bool EditingSession::checkAndReadSave()
{
    // A picture, an archive or a program is no save: nothing of it is taken into a slot. A
    // file that does not open is no save either; its reason is told where it is used.
    const fileaccess::OpenFile save = fileaccess::openRegular(m_savePath, fileaccess::Access::Read, m_prefixes);
    if (!save.isOpen() || savefilecheck::checkOpenedSave(save))
        return false;
    std::optional<SaveBuffer> buffer = saveslot::read(save);
    if (!buffer)
        return false;
    m_saveBuffer = std::move(*buffer);
    m_bufferSource = {m_savePath, save.identity()};
    return true;
}

SaveRead EditingSession::changeSavePath(const QString &text)
{
    m_savePath = text;
    SaveRead read;
    read.readable = checkAndReadSave();
    if (read.readable)
        remember(text);
    if (read.readable && m_slot)
        read.slot = takeSlot(m_slot);
    return read;
}

std::optional<Message> EditingSession::missingSaveMessage() const
{
    // One open tells what stands at the path and, for a save, reads it.
    const fileaccess::OpenFile save = fileaccess::openRegular(m_savePath, fileaccess::Access::Read, m_prefixes);
    if (std::optional<Message> other = savefilecheck::checkSavePath(m_savePath, m_prefixes, save))
        return other;
    if (saveslot::read(save))
        return std::nullopt;
    return messages::error(sessiontexts::missingSave);
}

std::optional<Message> EditingSession::saveWriteProblem(int slot, savelayout::SlotPart part) const
{
    if (std::optional<Message> other = savefilecheck::checkSavePath(m_savePath, m_prefixes))
        return other;
    // The length is taken now: the file may have changed since the last load. A file that
    // cannot be read is left to the write, which says so.
    if (const std::optional<SaveBuffer> file = saveslot::read(m_savePath, m_prefixes); file && slot)
        return savefilecheck::slotTooShort(file->length, slot, part);
    return std::nullopt;
}

std::optional<Message> EditingSession::saveWriteProblem(const fileaccess::OpenFile &save, int slot,
                                                        savelayout::SlotPart part) const
{
    // A save that does not open for writing is looked at by its path as before: it may still
    // be a picture or too short, which tells the player more than "cannot be written".
    if (!save.isOpen())
        return saveWriteProblem(slot, part);
    if (std::optional<Message> other = savefilecheck::checkOpenedSave(save))
        return other;
    return slot ? savefilecheck::slotTooShort(save.size(), slot, part) : std::nullopt;
}

std::optional<Message> EditingSession::gameFolderProblem() const
{
    return gamepath::problem(m_gamePath, m_prefixes);
}

QString EditingSession::expectedGameLayout()
{
    return gamepath::expectedLayout();
}

std::optional<SlotShow> EditingSession::chooseSlot(int slot)
{
    // A name typed for one slot is never written into another: another slot starts without one.
    if (slot != m_slot)
        takeName(0);
    m_slot = slot;
    if (!checkAndReadSave())
        return std::nullopt;
    return takeSlot(slot);
}

std::optional<SlotShow> EditingSession::takeSlot(int slot)
{
    const std::optional<SlotValues> values = saveslot::values(m_saveBuffer, slot);
    if (!values)
        return blankSlot(slot);
    m_values = *values;
    m_readSlot = slot;
    m_slotSource = m_bufferSource;
    m_blank = false;
    takeName(slot);

    // A value a selector cannot show (a scroll bar would clamp it silently) leaves that
    // selector where it is, marked; the slot keeps the value, so a commit writes it back
    // unchanged unless the player moves that selector.
    SlotShow shown;
    QList<selectors::OutOfRange> beyond;
    for (int e = 0; e < savelayout::EntryCount; ++e) {
        const int selector = selectors::selectorOf(savelayout::Entry(e));
        const int value = m_values[std::size_t(e)];
        if (value > selectors::maximum(selector)) {
            m_keptBeyondRange[std::size_t(e)] = true;
            beyond.append({selector, value});
            shown.selectors.append({selector, std::nullopt, label(selector)});
            continue;
        }
        shown.selectors.append({selector, value, select(selector, value)});
    }
    shown.outOfRange = selectors::outOfRangeMessage(slot, beyond);
    return shown;
}

SlotShow EditingSession::blankSlot(int slot)
{
    // The selectors start again from 0, as before any load: they keep nothing of the slot
    // shown before, which is not this one.
    SlotShow shown;
    for (int e = 0; e < savelayout::EntryCount; ++e) {
        const int selector = selectors::selectorOf(savelayout::Entry(e));
        select(selector, 0);
        shown.selectors.append({selector, 0, QString()});
    }
    shown.tooShort = savefilecheck::slotTooShort(m_saveBuffer.length, slot);
    takeName(slot);
    m_readSlot = 0;
    m_blank = true;
    return shown;
}

void EditingSession::takeName(int slot)
{
    // A file too short for the name field holds no name, and slot 0 is none: the boxes start empty.
    const std::optional<QByteArray> bytes = slot ? saveslot::nameBytes(m_saveBuffer, slot) : std::nullopt;
    const namecodes::ReadName name = namecodes::readName(bytes.value_or(QByteArray()), characterTable());
    m_nameCodes = name.codes;
    m_nameTexts = name.texts;
    m_nameNotes = name.notes;
}

QString EditingSession::characterTable() const
{
    return chartable::readTable(m_appDir);
}

std::optional<Message> EditingSession::unreadSlotProblem(const fileaccess::OpenFile &save, const QString &notWritten) const
{
    if (m_slot == 0)
        return std::nullopt;
    if (m_savePath.isEmpty())
        return messages::emptySavePath;
    // The values held are those of no slot of this file (zeros, or another slot's): written,
    // they would replace the slot's own values, which the file may hold by now.
    if (m_readSlot != m_slot)
        return messages::error(sessiontexts::unreadSlot.arg(m_slot).arg(notWritten));
    // A save that did not open is not written either: the write says why.
    if (!save.isOpen())
        return std::nullopt;
    // The values shown came from another save (the box named another file that could not be
    // read, and the window kept showing the slot), or from a file the game has put in the
    // save's place since: written, they would bring that file's officer into this one.
    if (m_savePath != m_slotSource.path)
        return messages::error(sessiontexts::slotOfOtherSave.arg(m_slot).arg(notWritten));
    const fileaccess::FileIdentity now = save.identity();
    if (now.known() && m_slotSource.file.known() && now != m_slotSource.file)
        return messages::error(sessiontexts::saveReplacedSinceRead.arg(m_slot).arg(notWritten));
    return std::nullopt;
}

std::optional<Message> EditingSession::shownOfficerProblem(bool weaponToo, const QString &notDone) const
{
    // The model files follow the appearance the window shows. Blank selectors show none, and
    // a kept value beyond range has no model files of its own: the stem and the positions
    // there are those of another officer.
    if (m_blank)
        return messages::error(sessiontexts::noOfficerShown.arg(m_slot).arg(notDone));
    QStringList beyond;
    for (const int selector : {int(selectors::Appearance), int(selectors::Weapon)}) {
        if (keepsLoadedValue(selector) && (weaponToo || selector == selectors::Appearance)) {
            beyond.append(QStringLiteral("%1 %2").arg(selectors::heading(selector))
                              .arg(m_values[std::size_t(*selectors::entry(selector))]));
        }
    }
    if (beyond.isEmpty())
        return std::nullopt;
    return messages::error(sessiontexts::noModelFiles.arg(beyond.join(u'、'), notDone));
}

bool SlotShow::showsAppearance() const
{
    if (tooShort)
        return false;
    for (const SelectorShow &s : selectors) {
        if (s.selector == selectors::Appearance)
            return s.moveTo.has_value();
    }
    return true;
}

QString EditingSession::select(int selector, int position)
{
    if (position < 0 || position > selectors::maximum(selector))
        return label(selector);
    m_positions[std::size_t(selector)] = position;
    if (const std::optional<savelayout::Entry> e = selectors::entry(selector)) {
        m_values[std::size_t(*e)] = qint16(position);
        m_keptBeyondRange[std::size_t(*e)] = false;
    }
    // The custom bodies have no model files: the stem stays that of the last stock officer.
    if (selector == selectors::Appearance) {
        if (const std::optional<QString> stem = selectors::modelStem(position))
            m_modelStem = *stem;
    }
    return label(selector);
}

bool EditingSession::keepsLoadedValue(int selector) const
{
    const std::optional<savelayout::Entry> e = selectors::entry(selector);
    return e && m_keptBeyondRange[std::size_t(*e)];
}

QString EditingSession::label(int selector) const
{
    if (keepsLoadedValue(selector))
        return selectors::outOfRangeMark(m_values[std::size_t(*selectors::entry(selector))]);
    return selectors::text(selector, position(selector));
}

QString EditingSession::labelToolTip(int selector) const
{
    if (keepsLoadedValue(selector))
        return selectors::outOfRangeText(m_values[std::size_t(*selectors::entry(selector))]);
    return QString();
}

QString EditingSession::noteOfWrite(const QString &what)
{
    QString text = what;
    const QString copy = m_backups.takeNewCopy();
    if (!copy.isEmpty())
        text += sessiontexts::saveKept.arg(QDir::toNativeSeparators(copy));
    // The write has landed: only now may the save's oldest copies go.
    m_backups.prune(m_savePath, {copy}, m_prefixes);
    return text;
}

WriteOutcome EditingSession::commit()
{
    WriteOutcome outcome;
    // The costume value is no part of the slot: 0 keeps the current model files.
    const int costume = position(selectors::Costume);
    // The save is opened once: its check, its kept copy and the write all go through this
    // file, so a file put in its place meanwhile is neither copied nor written.
    fileaccess::OpenFile save = fileaccess::openRegular(m_savePath, fileaccess::Access::ReadWrite, m_prefixes);
    if ((outcome.message = saveWriteProblem(save, m_slot)))
        return outcome;
    if ((outcome.message = unreadSlotProblem(save, sessiontexts::commitNotWritten)))
        return outcome;
    // A swap cannot follow now: nothing is written, so the commit can simply be repeated.
    if (costume && (outcome.message = costume::busyMessage(m_runs.launcher(), sessiontexts::commitNorSwap)))
        return outcome;
    // A swap with nothing to copy from would follow a slot write it cannot complete: the
    // player backs the costumes up first, then commits again.
    if (costume && !shownOfficerProblem(false, QString()) && !gameFolderProblem()
        && (outcome.message = CostumeSwapSourceProblem(m_appDir, position(selectors::Appearance), m_modelStem, costume,
                                                       sessiontexts::commitNorSwap)))
        return outcome;
    fileaccess::FileIdentity committed;
    outcome.message = CommitSlot(m_savePath, m_prefixes, std::move(save), m_slot, m_values, m_backups, &committed);
    // Without a chosen slot nothing was written, and no costume follows.
    if (outcome.message || m_slot == 0)
        return outcome;
    // The commit put a new file in the save's place: the slot's next write goes into it.
    m_slotSource.file = committed;
    QString written = sessiontexts::slotWritten.arg(m_slot);
    if (costume) {
        // The values go in as the window shows them (a kept value unchanged); the swap needs
        // the model files of the appearance shown, which a value beyond range has not.
        if ((outcome.message = shownOfficerProblem(false, costume::texts::noSwapAfterCommit))
            || (outcome.message = gameFolderProblem())) {
            outcome.note = noteOfWrite(written);
            return outcome;
        }
        outcome.message = CostumeSwap(m_appDir, m_gamePath, m_prefixes, position(selectors::Appearance), m_modelStem, costume,
                                      m_runs.launcher());
        if (!outcome.message)
            written += sessiontexts::swapStarted.arg(m_modelStem).arg(costume);
    }
    outcome.note = noteOfWrite(written);
    return outcome;
}

WriteOutcome EditingSession::editByte(const QString &offsetText, const QString &valueText)
{
    WriteOutcome outcome;
    // One open, as for the commit. The byte edit may lengthen a short save on purpose, so only
    // the file's kind is checked.
    fileaccess::OpenFile save = fileaccess::openRegular(m_savePath, fileaccess::Access::ReadWrite, m_prefixes);
    if ((outcome.message = saveWriteProblem(save, 0)))
        return outcome;
    // Whether the byte goes into the file the shown slot was read from.
    const bool intoShownSlot = m_slot && m_readSlot == m_slot && !unreadSlotProblem(save, QString());
    ByteEdit written;
    outcome.message = EditSaveByte(m_savePath, std::move(save), offsetText, valueText, m_backups, &written);
    if (outcome.message)
        return outcome;
    // The note names what was written (and how the file grew), not what the boxes hold.
    outcome.note = noteOfWrite(byteEditNote(written));
    // A byte of the slot shown moves what shows it, so the next commit or name write keeps
    // the edit instead of writing the old value over it; the player's other changes are not
    // yet written and stay. A slot not read yet is tried again when the edit lengthened the
    // file (there is nothing of it on screen to keep).
    const bool grew = written.lengthAfter > written.lengthBefore;
    if (intoShownSlot)
        outcome.slot = showEditedByte(written.offset, written.value);
    else if (m_slot && m_readSlot != m_slot && (grew || savelayout::ownsByte(m_slot, written.offset)))
        outcome.slot = chooseSlot(m_slot);
    return outcome;
}

std::optional<SlotShow> EditingSession::showEditedByte(qint64 offset, quint8 value)
{
    for (int e = 0; e < savelayout::EntryCount; ++e) {
        if (savelayout::offsetOf(m_slot, savelayout::valueFields[std::size_t(e)]) != offset)
            continue;
        m_values[std::size_t(e)] = qint16(value);
        const int selector = selectors::selectorOf(savelayout::Entry(e));
        SlotShow shown;
        // A value beyond the selector's range is kept and marked, as a load keeps it.
        if (value > selectors::maximum(selector)) {
            m_keptBeyondRange[std::size_t(e)] = true;
            shown.selectors.append({selector, std::nullopt, label(selector)});
            shown.outOfRange = selectors::outOfRangeMessage(m_slot, {{selector, int(value)}});
        } else {
            shown.selectors.append({selector, int(value), select(selector, value)});
        }
        return shown;
    }
    const qint64 name = savelayout::offsetOf(m_slot, savelayout::nameField);
    if (offset < name || offset >= name + savelayout::nameLength)
        return std::nullopt;
    // One name character: its position takes the code with the byte written, read back as
    // a load reads it; the other boxes keep what they hold.
    QByteArray bytes = namewrite::nameBytes(m_nameCodes);
    bytes[offset - name] = char(value);
    const namecodes::ReadName read = namecodes::readName(bytes, characterTable());
    const std::size_t position = std::size_t((offset - name) / 2);
    m_nameCodes[position] = read.codes[position];
    m_nameTexts[position] = read.texts[position];
    m_nameNotes[position] = read.notes[position];
    return SlotShow{};
}

std::optional<Message> EditingSession::byteEditQuestion(const QString &offsetText, const QString &valueText) const
{
    // Only an edit that would happen is worth a question; a refusal says its own words.
    if (saveWriteProblem(0))
        return std::nullopt;
    return ::byteEditQuestion(m_savePath, m_prefixes, offsetText, valueText);
}

const namecodes::BoxNote &EditingSession::changeNameBox(int position, const QString &text)
{
    const std::size_t i = std::size_t(position - 1);
    const std::optional<QString> own = namecodes::boxChanged(m_nameCodes, position, text, m_appDir);
    // A box the player empties writes an empty position (00 00): what the boxes show is what
    // is written. A box that was empty already keeps its code (one no character stands for,
    // shown by its placeholder, goes back as it was read).
    if (text.isEmpty() && !m_nameTexts[i].isEmpty())
        m_nameCodes[i].clear();
    m_nameTexts[i] = text;
    m_nameNotes[i] = namecodes::noteForBox(position, text, own, m_nameCodes[i], characterTable());
    return m_nameNotes[i];
}

std::array<QString, namecodes::positionCount> EditingSession::namePlaceholders() const
{
    return namecodes::decodeName(namewrite::nameBytes(m_nameCodes), characterTable());
}

std::optional<Message> EditingSession::nameWriteQuestion() const
{
    // Only a write that would happen is worth a question.
    if (m_slot == 0 || m_savePath.isEmpty())
        return std::nullopt;
    QStringList lines;
    for (std::size_t n = 0; n < m_nameNotes.size(); ++n) {
        if (m_nameNotes[n].characterWithoutCode)
            lines.append(sessiontexts::characterWithoutCode.arg(n + 1).arg(m_nameTexts[n], m_nameNotes[n].toolTip));
    }
    if (lines.isEmpty())
        return std::nullopt;
    lines.append(sessiontexts::writeNameAnyway);
    return Message{lines.join(u'\n'), sessiontexts::nameQuestionTitle};
}

WriteOutcome EditingSession::writeName()
{
    const std::optional<int> slot = m_slot ? std::optional<int>(m_slot) : std::nullopt;
    WriteOutcome outcome;
    // One open, as for the commit. The name lies past the values: a file that holds the slot's
    // values may still end inside the name field, and the write would lengthen it.
    fileaccess::OpenFile save = fileaccess::openRegular(m_savePath, fileaccess::Access::ReadWrite, m_prefixes);
    if ((outcome.message = saveWriteProblem(save, m_slot, savelayout::SlotPart::Name)))
        return outcome;
    if ((outcome.message = unreadSlotProblem(save, sessiontexts::nameNotWritten)))
        return outcome;
    outcome.message = namewrite::writeName(m_savePath, std::move(save), slot, m_nameCodes, m_backups);
    if (!outcome.message && slot)
        outcome.note = noteOfWrite(sessiontexts::nameWritten.arg(m_slot));
    return outcome;
}

std::optional<Message> EditingSession::costumeBackupQuestion() const
{
    // Asked only of a backup that could start; otherwise backupCostumes says why it cannot.
    if (m_runs.isCopying() || gameFolderProblem())
        return std::nullopt;
    return CostumeBackupQuestion(m_appDir);
}

QList<savebackuplist::KeptCopy> EditingSession::keptCopies() const
{
    return savebackuplist::list(m_backups, m_savePath, m_prefixes);
}

WriteOutcome EditingSession::restoreKeptCopy(const QString &copyPath)
{
    WriteOutcome outcome;
    // One open, as for the commit: the save compared, kept and replaced is the one checked. A
    // folder or a file of another format in the save box is not overwritten by a copy either.
    fileaccess::OpenFile save = fileaccess::openRegular(m_savePath, fileaccess::Access::ReadWrite, m_prefixes);
    if ((outcome.message = saveWriteProblem(save, 0)))
        return outcome;
    QString keptNow;
    if ((outcome.message = savebackuplist::restore(copyPath, m_savePath, m_prefixes, std::move(save), m_backups, &keptNow)))
        return outcome;
    outcome.note = sessiontexts::copyRestored.arg(QFileInfo(copyPath).fileName())
                   + sessiontexts::saveKeptBeforeRestore.arg(QDir::toNativeSeparators(keptNow));
    // The save was replaced whole: the chosen slot is shown as the copy holds it.
    if (m_slot)
        outcome.slot = chooseSlot(m_slot);
    return outcome;
}

WriteOutcome EditingSession::backupCostumes()
{
    WriteOutcome outcome;
    if ((outcome.message = costume::busyMessage(m_runs.launcher(), sessiontexts::backupNotStarted)))
        return outcome;
    if ((outcome.message = gameFolderProblem()))
        return outcome;
    outcome.message = CostumeBackup(m_appDir, m_gamePath, m_prefixes, m_runs.launcher());
    if (!outcome.message)
        outcome.note = sessiontexts::costumeBackupStarted;
    return outcome;
}

WriteOutcome EditingSession::fixWeapon() const
{
    WriteOutcome outcome;
    if ((outcome.message = costume::busyMessage(m_runs.launcher(), sessiontexts::weaponNotFixed)))
        return outcome;
    if ((outcome.message = shownOfficerProblem(true, costume::texts::weaponCannotFix)))
        return outcome;
    if ((outcome.message = gameFolderProblem()))
        return outcome;
    WeaponWrite written;
    outcome.message = WeaponFix(m_gamePath, m_prefixes, position(selectors::Appearance), m_modelStem, position(selectors::Weapon),
                                &written);
    if (!outcome.message) {
        outcome.note = sessiontexts::weaponWritten.arg(QString::number(written.code, 16).toUpper().rightJustified(2, u'0'), written.model);
    }
    return outcome;
}

std::optional<Message> EditingSession::weaponFixQuestion() const
{
    if (costume::busyMessage(m_runs.launcher(), sessiontexts::weaponNotFixed)
        || shownOfficerProblem(true, costume::texts::weaponCannotFix) || gameFolderProblem())
        return std::nullopt;
    return WeaponFixQuestion(m_gamePath, m_prefixes, position(selectors::Appearance), m_modelStem);
}

pictures::ImportPlan EditingSession::planPictureImport(pictures::Region region, const QString &sourceText) const
{
    // The picture box comes first, as the import itself checks it: an empty one is named
    // before the game path.
    if (std::optional<Message> problem = sourceText.isEmpty() ? std::nullopt : gameFolderProblem()) {
        pictures::ImportPlan refused;
        refused.refusal = std::move(problem);
        return refused;
    }
    return pictures::planImport(region, sourceText, m_gamePath, m_appDir, m_prefixes);
}

namespace {

// The picture writes touch the game's archives, not the save: nothing of the slot changes.
WriteOutcome pictureOutcome(std::optional<Message> problem, const QString &written)
{
    WriteOutcome outcome;
    if ((outcome.message = std::move(problem)))
        return outcome;
    outcome.note = written;
    outcome.noteInBox = true;
    return outcome;
}

} // namespace

WriteOutcome EditingSession::importPicture(const pictures::ImportPlan &plan) const
{
    return pictureOutcome(pictures::importPicture(plan), pictures::texts::imported);
}

pictures::RestorePlan EditingSession::planPictureRestore(pictures::Region region) const
{
    if (std::optional<Message> problem = gameFolderProblem()) {
        pictures::RestorePlan refused;
        refused.refusal = std::move(problem);
        return refused;
    }
    return pictures::planRestore(region, m_gamePath, m_appDir, m_prefixes);
}

WriteOutcome EditingSession::restorePicture(const pictures::RestorePlan &plan, pictures::CutAnswer answer) const
{
    return pictureOutcome(pictures::restorePicture(plan, answer), pictures::texts::restoredNote(plan, answer));
}

std::optional<officercard::Card> EditingSession::officerOfSave(Message *problem, QStringList *left) const
{
    const auto refuse = [problem](const Message &why) {
        *problem = why;
        return std::nullopt;
    };
    if (m_slot == 0)
        return refuse(messages::error(sessiontexts::noSlotChosen));
    if (m_savePath.isEmpty())
        return refuse(messages::emptySavePath);
    if (std::optional<Message> other = missingSaveMessage())
        return refuse(*other);
    // The officer as the save holds it now, not as the selectors were moved since.
    const std::optional<SaveBuffer> save = saveslot::read(m_savePath, m_prefixes);
    const std::optional<SlotValues> values = save ? saveslot::values(*save, m_slot) : std::nullopt;
    const std::optional<QByteArray> name = save ? saveslot::nameBytes(*save, m_slot) : std::nullopt;
    if (!values || !name) {
        return refuse(savefilecheck::slotTooShort(save ? save->length : 0, m_slot, savelayout::SlotPart::Name)
                          .value_or(messages::error(sessiontexts::missingSave)));
    }
    officercard::Card card;
    card.values = *values;
    for (int e = 0; e < savelayout::EntryCount; ++e) {
        const int selector = selectors::selectorOf(savelayout::Entry(e));
        if (card.values[std::size_t(e)] > selectors::maximum(selector)) {
            return refuse(messages::error(
                sessiontexts::valueNotExported.arg(m_slot).arg(selectors::heading(selector)).arg(card.values[std::size_t(e)])));
        }
    }
    card.costume = position(selectors::Costume);
    card.nameBytes = *name;
    // One character for each position that holds a code, so a reader can pair them; a code
    // no character stands for is a "?".
    const std::array<QString, namecodes::positionCount> texts = namecodes::decodeName(*name, characterTable());
    const namecodes::NameCodes codes = namecodes::codesOf(*name);
    for (std::size_t n = 0; n < texts.size(); ++n) {
        if (!codes[n].isEmpty())
            card.nameText += texts[n] == namecodes::unknownCodeText(codes[n]) ? QStringLiteral("?") : texts[n];
    }
    const std::optional<pictures::Body> body = officercard::customBody(card);
    if (!body)
        return card;
    // A custom body's pictures live in the game's archives; a card without them still
    // carries the officer, and the note says what it lacks.
    for (const pictures::Kind kind : {pictures::Kind::Portrait, pictures::Kind::Background}) {
        const pictures::Region region = officercard::regionFor(*body, kind);
        QString why;
        std::optional<QByteArray> picture = pictures::readRegionPicture(region, m_gamePath, m_prefixes, &why);
        if (picture) {
            if (std::optional<QString> bad = officercard::pictureProblem(region, *picture)) {
                why = *bad;
                picture.reset();
            }
        }
        if (!picture) {
            left->append(pictures::regionName(region) + QStringLiteral("（") + why + QStringLiteral("）"));
            continue;
        }
        (kind == pictures::Kind::Portrait ? card.portrait : card.background) = *picture;
    }
    return card;
}

QString EditingSession::suggestedCardName() const
{
    Message problem;
    QStringList left;
    const std::optional<officercard::Card> card = officerOfSave(&problem, &left);
    return officercard::fileNameFor(card ? card->nameText : QString());
}

WriteOutcome EditingSession::exportCard(const QString &cardPath) const
{
    WriteOutcome outcome;
    Message problem;
    QStringList left;
    const std::optional<officercard::Card> card = officerOfSave(&problem, &left);
    if (!card) {
        outcome.message = problem;
        return outcome;
    }
    if (const std::optional<QString> failed = officercard::writeFile(cardPath, *card, m_prefixes)) {
        outcome.message = messages::error(*failed);
        return outcome;
    }
    outcome.note = sessiontexts::cardExported.arg(m_slot).arg(QDir::toNativeSeparators(cardPath));
    for (const QString &what : left)
        outcome.note += sessiontexts::cardLacks.arg(what);
    return outcome;
}

WriteOutcome EditingSession::exportCardToLibrary() const
{
    // The library is the program's own folder: made on the first export into it.
    if (!QDir().mkpath(paths::fsPath(cardLibrary(), {}))) {
        WriteOutcome outcome;
        outcome.message = messages::error(QStringLiteral("无法建立武将库文件夹：%1").arg(QDir::toNativeSeparators(cardLibrary())));
        return outcome;
    }
    return exportCard(officercard::freePathIn(cardLibrary(), suggestedCardName()));
}

CardImport EditingSession::importCard(const QString &cardPath)
{
    CardImport result;
    if (m_slot == 0) {
        result.refusal = messages::error(sessiontexts::noSlotChosen);
        return result;
    }
    QString problem;
    const std::optional<officercard::Card> card = officercard::readFile(cardPath, m_prefixes, &problem);
    if (!card) {
        result.refusal = messages::error(sessiontexts::cardRefused.arg(problem, QDir::toNativeSeparators(cardPath)));
        return result;
    }
    // The selectors move as a load moves them; the costume follows the card too.
    for (int e = 0; e < savelayout::EntryCount; ++e) {
        const int selector = selectors::selectorOf(savelayout::Entry(e));
        const int value = card->values[std::size_t(e)];
        result.slot.selectors.append({selector, value, select(selector, value)});
    }
    result.slot.selectors.append({selectors::Costume, card->costume, select(selectors::Costume, card->costume)});
    // The name: the card's eight bytes are what the name write writes, read back as a load
    // reads a name; a character the table lacks shows in no box, and is named.
    const namecodes::ReadName name = namecodes::readName(card->nameBytes, characterTable());
    m_nameCodes = name.codes;
    m_nameTexts = name.texts;
    m_nameNotes = name.notes;
    // The card's text holds one character for each position that holds a code, in order.
    QStringList characters;
    for (const uint c : card->nameText.toUcs4())
        characters.append(QStringView(QChar::fromUcs4(char32_t(c))).toString());
    QStringList missing;
    for (int n = 0; n < namecodes::positionCount; ++n) {
        if (name.codes[std::size_t(n)].isEmpty())
            continue;
        const QString character = characters.isEmpty() ? QString() : characters.takeFirst();
        if (name.texts[std::size_t(n)].isEmpty())
            missing.append(sessiontexts::nameCharacterMissing.arg(n + 1).arg(character, name.codes[std::size_t(n)]));
    }
    result.note = sessiontexts::cardTaken.arg(QFileInfo(cardPath).completeBaseName()).arg(m_slot);
    if (!missing.isEmpty())
        result.nameProblem = Message{missing.join(u'\n'), sessiontexts::cardImportTitle};
    if (const std::optional<pictures::Body> body = officercard::customBody(*card)) {
        if (card->portrait)
            result.pictures.append({officercard::regionFor(*body, pictures::Kind::Portrait), *card->portrait});
        if (card->background)
            result.pictures.append({officercard::regionFor(*body, pictures::Kind::Background), *card->background});
        if (!result.pictures.isEmpty()) {
            Message question{sessiontexts::cardPicturesQuestion.arg(selectors::text(selectors::Appearance,
                                                                                         card->values[std::size_t(savelayout::Appearance)])),
                             sessiontexts::cardQuestionTitle};
            for (const CardImport::Picture &picture : result.pictures)
                question.pictures.append(picture.bytes);
            result.pictureQuestion = question;
        }
    }
    return result;
}

pictures::ImportPlan EditingSession::planCardPictureImport(const CardImport::Picture &picture) const
{
    if (std::optional<Message> problem = gameFolderProblem()) {
        pictures::ImportPlan refused;
        refused.refusal = std::move(problem);
        return refused;
    }
    return pictures::planImportOf(picture.region, picture.bytes, m_gamePath, m_appDir, m_prefixes);
}
