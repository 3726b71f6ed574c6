#pragma once

#include "gamesearch.h"
#include "namecodes.h"
#include "pictureregions.h"
#include "savebackup.h"
#include "saveslot.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class Form2;
class Form3;
class Form4;
namespace costume {
class ScriptLauncher;
}
class NameBoxMarks;
class SavePathWatch;
class WriteNote;
class MessageSink;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

// The main window. It owns all state of a run: the two paths (in their boxes), the save
// buffer of the last load, the slot values, the model stem and the name codes.
class Form1 : public QWidget {
    Q_OBJECT
public:
    Form1(QString appDir, MessageSink &messages, QWidget *parent = nullptr);
    ~Form1() override;

    // Restores the paths from lu.dat, lets every selector show its text, and chooses slot 1.
    // Runs once, before the window is first shown.
    void startUp();

    const SlotValues &slotValues() const { return m_slotValues; }
    const QString &modelStem() const { return m_modelStem; }
    const namecodes::NameCodes &nameCodes() const { return m_nameCodes; }
    // The search for games has ended: with the game path still empty, offers the one game found.
    void offerFoundGame(const QList<gamesearch::Game> &games);
    // Replaces the platform's script launcher (tests give it the runner they built).
    void useScriptLauncher(costume::ScriptLauncher *launcher);

signals:
    // The exit button wrote lu.dat; the program ends now.
    void endRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setTabOrder();
    void connectControls();

    int chosenSlot() const;
    void loadSlot(int slot);
    bool onSavePathChanged();
    void reportMissingSave();
    void applySlot(int slot);
    void showSelection(int selector);
    void showPreview(int appearance);

    void commitSlot();
    void editByte();
    void exitProgram();
    void nameBoxChanged(int position);
    void writeName();
    void openCharacterTable();
    void openChooser(int target);
    void openAbout();
    void importPicture(pictures::Region region, int sourceBox);
    void restorePicture(pictures::Region region);
    void costumeBackup();
    void weaponFix();
    void noteWrite(const QWidget *button, const QString &what);

    QString m_appDir;
    MessageSink &m_messages;
    SaveBackups m_backups;

    SaveBuffer m_saveBuffer;
    SlotValues m_slotValues{};
    QString m_modelStem;
    namecodes::NameCodes m_nameCodes;

    std::array<QRadioButton *, 5> m_option{};    // 1..4
    std::array<QScrollBar *, 12> m_hscroll{};    // 1..11
    std::array<QLabel *, 12> m_valueLabel{};     // value label of each selector
    std::array<QLineEdit *, 13> m_text{};        // 1..12
    std::array<QPushButton *, 21> m_command{};   // 1..20
    std::array<QLabel *, 44> m_image{};
    QPointer<Form3> m_form3;
    QPointer<Form2> m_form2;
    QPointer<Form4> m_form4;
    costume::ScriptLauncher *m_launcher = nullptr;
    SavePathWatch *m_savePathWatch = nullptr;
    std::unique_ptr<NameBoxMarks> m_nameMarks;
    WriteNote *m_writeNote = nullptr;
};
