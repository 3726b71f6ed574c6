/*
 * A fixed-size window, laid out from the twip design, shows the name table's list and takes one
 * new record. The list is read once, when the window is built. Adding passes the character and
 * code to nametable::addRecord. A returned message goes to the sink; otherwise recordAdded is
 * emitted. The window closes either way.
 */
#include "charactertable.h"

#include "charactertabledesign.h"
#include "nametable.h"
#include "designcontrols.h"
#include "message.h"
#include "singlewindow.h"
#include "twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace make = designcontrols;

CharacterTable::CharacterTable(QString appDir, MessageSink &sink, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , m_appDir(std::move(appDir))
    , m_sink(sink)
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("英文和数字请直接输入！"));
    // The design's client size is in twips and is converted to a pixel size here; the window
    // cannot be resized.
    setFixedSize(twips::rect(0, 0, charactertabledesign::clientWidth, charactertabledesign::clientHeight).size());
    buildControls();

    connect(m_addButton, &QPushButton::clicked, this, &CharacterTable::addRecord);
    connect(m_exitButton, &QPushButton::clicked, this, &QWidget::close);

    m_list->setPlainText(nametable::listText(m_appDir));
    m_list->setFocus();

    // The window is centred on the parent's screen, or on the primary screen when there is no
    // parent; with no screen at all it keeps its default position.
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void CharacterTable::buildControls()
{
    m_list = make::placed(new QPlainTextEdit(this), charactertabledesign::list);
    m_list->setReadOnly(true);   // the list only shows the table; records are added below
    m_list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_list->setTabChangesFocus(true);

    m_characterLabel = make::placed(new QLabel(QString::fromUtf8(charactertabledesign::characterLabel.caption), this), charactertabledesign::characterLabel);
    m_characterBox = make::box(this, charactertabledesign::characterBox);
    m_codeLabel = make::placed(new QLabel(QString::fromUtf8(charactertabledesign::codeLabel.caption), this), charactertabledesign::codeLabel);
    m_codeBox = make::box(this, charactertabledesign::codeBox);
    m_addButton = make::button(this, charactertabledesign::addButton);
    m_exitButton = make::button(this, charactertabledesign::exitButton);

    // The tab order refers to controls by their design names, so it is set only after every
    // control exists.
    make::setTabOrder(this, charactertabledesign::tabOrder);
}

void CharacterTable::addRecord()
{
    // A returned message means the record was not added; the message is shown and no signal is
    // sent.
    if (std::optional<Message> message = nametable::addRecord(m_appDir, m_characterBox->text(), m_codeBox->text()))
        m_sink.show(*message);
    else
        emit recordAdded(m_characterBox->text() + m_codeBox->text());
    // The window closes after success and failure alike and is then deleted, so the next opening
    // reads the table afresh.
    close();
}

CharacterTable *CharacterTable::showSingle(QPointer<CharacterTable> &current, const QString &appDir, MessageSink &sink, QWidget *parent)
{
    return showSingleWindow(current, [&] { return new CharacterTable(appDir, sink, parent); });
}
