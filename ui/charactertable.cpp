#include "charactertable.h"

#include "chartable.h"
#include "message.h"
#include "singlewindow.h"
#include "twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

CharacterTable::CharacterTable(QString appDir, MessageSink &sink, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , m_appDir(std::move(appDir))
    , m_sink(sink)
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("英文和数字请直接输入！"));
    setFixedSize(twips::rect(0, 0, 5295, 3735).size());
    buildControls();

    connect(m_addButton, &QPushButton::clicked, this, &CharacterTable::addRecord);
    connect(m_exitButton, &QPushButton::clicked, this, &QWidget::close);

    m_list->setPlainText(chartable::listText(chartable::readTable(m_appDir)));
    m_list->setFocus();

    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void CharacterTable::buildControls()
{
    const auto place = [](QWidget *widget, const char *name, QRect rect) {
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(rect);
    };

    m_list = new QPlainTextEdit(this);
    place(m_list, "Text1", twips::rect(120, 120, 5055, 2655));
    m_list->setReadOnly(true);   // the list only shows the table; records are added below
    m_list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_list->setTabChangesFocus(true);

    m_characterLabel = new QLabel(QStringLiteral("字："), this);
    place(m_characterLabel, "Label1", twips::rect(120, 3000, 1095, 255));

    m_characterBox = new QLineEdit(this);
    place(m_characterBox, "Text3", twips::rect(1200, 3000, 255, 270));
    m_characterBox->setMaxLength(1);

    m_codeLabel = new QLabel(QStringLiteral("16进制值："), this);
    place(m_codeLabel, "Label2", twips::rect(120, 3360, 1095, 255));

    m_codeBox = new QLineEdit(this);
    place(m_codeBox, "Text2", twips::rect(1200, 3360, 975, 270));
    m_codeBox->setMaxLength(chartable::codeLength);

    m_addButton = new QPushButton(QStringLiteral("确认添加(&Q)"), this);
    place(m_addButton, "Command2", twips::rect(2640, 3240, 1215, 375));

    m_exitButton = new QPushButton(QStringLiteral("退出(&T)"), this);
    place(m_exitButton, "Command1", twips::rect(3960, 3240, 1215, 375));

    setTabOrder(m_list, m_exitButton);
    setTabOrder(m_exitButton, m_codeBox);
    setTabOrder(m_codeBox, m_characterBox);
    setTabOrder(m_characterBox, m_addButton);
}

void CharacterTable::addRecord()
{
    if (std::optional<Message> message = chartable::addRecord(m_appDir, m_characterBox->text(), m_codeBox->text()))
        m_sink.show(*message);
    else
        emit recordAdded(m_characterBox->text() + m_codeBox->text());
    close();
}

CharacterTable *CharacterTable::showSingle(QPointer<CharacterTable> &current, const QString &appDir, MessageSink &sink, QWidget *parent)
{
    return showSingleWindow(current, [&] { return new CharacterTable(appDir, sink, parent); });
}
