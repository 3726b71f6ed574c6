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
#include "scriptlauncher.h"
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

void MainWindow::buildSlotButtons()
{
    for (int slot = 1; slot <= savelayout::slotCount; ++slot) {
        auto *button = new QRadioButton(QStringLiteral("自建武将%1").arg(slot), this);
        button->setObjectName(QStringLiteral("Option%1").arg(slot));
        button->setGeometry(design::rectOf(design::slotButtonPlace(slot)));
        m_slotButtons[std::size_t(slot - 1)] = button;
    }
}

void MainWindow::buildLabels()
{
    for (const design::Control &label : design::labels)
        make::label(this, label);
    QLabel *reminder = make::label(this, design::reminderLabel);
    QPalette red = reminder->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    reminder->setPalette(red);
}

void MainWindow::buildSelectors()
{
    for (const design::Selector &d : design::selectorDesigns) {
        auto *bar = new FocusScrollBar(Qt::Horizontal, this);
        bar->setObjectName(QStringLiteral("HScroll%1").arg(int(d.selector)));
        bar->setGeometry(design::rectOf(d.place));
        bar->setRange(0, selectors::maximum(d.selector));
        bar->setPageStep(1);
        bar->setFocusPolicy(Qt::StrongFocus);
        m_selectors[d.selector] = bar;
        m_valueLabels[d.selector] = make::label(this, d.valueLabel, QString::fromLatin1(d.valueLabel), d.valueLabelPlace);
        make::label(this, d.heading, selectors::heading(d.selector) + u'：', d.headingPlace);
    }
    // The appearance's name stands out; before start-up it names appearance 0.
    m_valueLabels[selectors::Appearance]->setFont(fonts::kai(15.75, true));
    m_valueLabels[selectors::Appearance]->setText(selectors::text(selectors::Appearance, 0));
}

void MainWindow::buildBoxes()
{
    m_byteOffsetBox = make::box(this, design::byteOffsetBox);
    m_byteValueBox = make::box(this, design::byteValueBox);
    for (std::size_t n = 0; n < m_nameBoxes.size(); ++n) {
        m_nameBoxes[n] = make::box(this, design::nameBoxes[n]);
        m_nameBoxes[n]->setFont(fonts::song(12));
        m_nameBoxes[n]->setEnabled(n == 0);   // each box opens the next one
    }
    m_nameMarks = std::make_unique<NameBoxMarks>(m_nameBoxes);
    for (int position = 1; position <= namecodes::positionCount; ++position)
        m_nameMarks->mark(position, m_session.nameNote(position));
    m_nameMarks->showPlaceholders(m_session.namePlaceholders());
    m_backgroundPathBox = make::box(this, design::backgroundPathBox);
    m_portraitPathBox = make::box(this, design::portraitPathBox);
    m_gamePathBox = make::box(this, design::gamePathBox);
    m_savePathBox = make::box(this, design::savePathBox);
    PathDrop::install({m_savePathBox, m_gamePathBox, m_portraitPathBox, m_backgroundPathBox});
}

void MainWindow::buildButtons()
{
    m_byteEditButton = make::button(this, design::byteEditButton);
    m_saveBackupsButton = make::button(this, design::saveBackupsButton);
    m_characterTableButton = make::button(this, design::characterTableButton);
    m_nameWriteButton = make::button(this, design::nameWriteButton);
    for (const design::PictureRow &row : design::pictureRows) {
        m_pictureButtons[std::size_t(row.region)] = {make::button(this, row.importButton),
                                                    make::button(this, row.restoreButton)};
    }
    for (const design::Browse &browse : design::browseButtons)
        m_browseButtons[std::size_t(browse.target)] = make::button(this, browse.button);
    m_weaponFixButton = make::button(this, design::weaponFixButton);
    m_aboutButton = make::button(this, design::aboutButton);
    m_costumeBackupButton = make::button(this, design::costumeBackupButton);
    m_commitButton = make::button(this, design::commitButton);
    m_exitButton = make::button(this, design::exitButton);
}

void MainWindow::buildPreviews()
{
    m_previews = std::make_unique<PreviewArray>(m_session.appDir(), this);
}

void MainWindow::setTabOrder()
{
    QWidget *previous = nullptr;
    for (const char *name : design::tabOrder) {
        auto *widget = findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        Q_ASSERT(widget);
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
