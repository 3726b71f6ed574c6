// The main window's controls, built from its design tables (mainwindowdesign.h).
#include "mainwindow.h"

#include "aboutwindow.h"
#include "charactertable.h"
#include "chooserparts.h"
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
#include "writenote.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

namespace design = mainwindowdesign;
namespace make = designcontrols;
using design::BoxRole;
using design::ButtonRole;

void MainWindow::buildSlotButtons()
{
    // Slot n goes into m_slotButtons[n - 1] with the object name Option n; slot 3, for example,
    // sits at top 240 + 360 × 2 = 960 twips, one 360-twip step under slot 2.
    for (int slot = 1; slot <= savelayout::slotCount; ++slot) {
        auto *button = new QRadioButton(QStringLiteral("自建武将%1").arg(slot), this);
        make::place(button, design::slotButtonName(slot), design::slotButtonPlace(slot));
        m_slotButtons[std::size_t(slot - 1)] = button;
    }
}

void MainWindow::buildLabels()
{
    for (const design::Control &label : design::labels)
        make::label(this, label);
    // The reminder gets a palette of its own with a red WindowText, so only this label turns red.
    QLabel *reminder = make::label(this, design::reminderLabel);
    QPalette red = reminder->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    reminder->setPalette(red);
}

void MainWindow::buildSelectors()
{
    // The design table is in build order, not selector order, so each bar and value label is
    // stored at its selector's own value: the arrays hold count + 1 entries and entry 0 stays
    // null.
    for (const design::Selector &d : design::selectorDesigns) {
        auto *bar = new FocusScrollBar(Qt::Horizontal, this);
        make::place(bar, design::selectorName(d.selector), d.place);
        // A bar's value is the selector's value, from 0 to the selector's maximum; a page step of
        // 1 makes a click on the track move one value, as the arrows do.
        bar->setRange(0, selectors::maximum(d.selector));
        bar->setPageStep(1);
        bar->setFocusPolicy(Qt::StrongFocus);
        m_selectors[d.selector] = bar;
        // A value label's first text is its own design name; the appearance label gets its real
        // text just below, and the others keep their names until start-up replaces them.
        m_valueLabels[d.selector] = make::label(this, d.valueLabel, QString::fromLatin1(d.valueLabel), d.valueLabelPlace);
        make::label(this, d.heading, selectors::heading(d.selector) + u'：', d.headingPlace);
    }
    // The appearance's name stands out; before start-up it names appearance 0.
    m_valueLabels[selectors::Appearance]->setFont(fonts::kai(15.75, true));
    m_valueLabels[selectors::Appearance]->setText(selectors::text(selectors::Appearance, 0));
}

void MainWindow::buildBoxes()
{
    m_byteOffsetBox = make::box(this, design::box(BoxRole::ByteOffset));
    m_byteValueBox = make::box(this, design::box(BoxRole::ByteValue));
    for (std::size_t n = 0; n < m_nameBoxes.size(); ++n) {
        m_nameBoxes[n] = make::box(this, design::nameBoxes[n]);
        m_nameBoxes[n]->setFont(fonts::song(12));
        m_nameBoxes[n]->setEnabled(n == 0);   // each box opens the next one
    }
    // NameBoxMarks keeps a copy of the four box pointers, so it is made only after the loop has
    // filled every box; made earlier it would hold nulls. Each position then shows the session's
    // note, and each box its placeholder.
    m_nameMarks = std::make_unique<NameBoxMarks>(m_nameBoxes);
    for (int position = 1; position <= namecodes::positionCount; ++position)
        m_nameMarks->mark(position, m_session.nameNote(position));
    m_nameMarks->showPlaceholders(m_session.namePlaceholders());
    m_backgroundPathBox = make::box(this, design::box(BoxRole::BackgroundPath));
    m_portraitPathBox = make::box(this, design::box(BoxRole::PortraitPath));
    m_gamePathBox = make::box(this, design::box(BoxRole::GamePath));
    m_savePathBox = make::box(this, design::box(BoxRole::SavePath));
    // One shared filter makes only these four boxes take a dropped file's path as their text.
    PathDrop::install({m_savePathBox, m_gamePathBox, m_portraitPathBox, m_backgroundPathBox});
}

void MainWindow::buildButtons()
{
    m_byteEditButton = make::button(this, design::button(ButtonRole::ByteEdit));
    m_saveBackupsButton = make::button(this, design::button(ButtonRole::SaveBackups));
    m_cardExportButton = make::button(this, design::button(ButtonRole::CardExport));
    m_cardImportButton = make::button(this, design::button(ButtonRole::CardImport));
    m_cardLibraryButton = make::button(this, design::button(ButtonRole::CardLibrary));
    m_characterTableButton = make::button(this, design::button(ButtonRole::CharacterTable));
    m_nameWriteButton = make::button(this, design::button(ButtonRole::NameWrite));
    for (const design::PictureRow &row : design::pictureRows) {
        // Picture and browse buttons are stored by their region or target; the design's static
        // checks keep row i of each table as entry i.
        m_pictureButtons[std::size_t(row.region)] = {make::button(this, row.importButton),
                                                    make::button(this, row.restoreButton)};
    }
    for (const design::Browse &browse : design::browseButtons)
        m_browseButtons[std::size_t(browse.target)] = make::button(this, browse.button);
    m_weaponFixButton = make::button(this, design::button(ButtonRole::WeaponFix));
    m_aboutButton = make::button(this, design::button(ButtonRole::About));
    m_costumeBackupButton = make::button(this, design::button(ButtonRole::CostumeBackup));
    m_commitButton = make::button(this, design::button(ButtonRole::Commit));
    m_exitButton = make::button(this, design::button(ButtonRole::Exit));
}

void MainWindow::buildPreviews()
{
    m_previews = std::make_unique<PreviewArray>(m_session.appDir(), this);
}

void MainWindow::setTabOrder()
{
    // The order names controls by their design names, so it is set after the build steps that
    // create them.
    make::setTabOrder(this, design::tabOrder);
}
