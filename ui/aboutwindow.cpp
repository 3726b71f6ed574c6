/*
 * Builds the frameless about window: a fixed-size window measured in twips, a picture label placed
 * partly outside it, and a blue credit label over the picture. Both labels pass mouse releases to
 * the window's event filter, which closes the window, and the closed window deletes itself.
 * showSingle keeps at most one open through a guarded pointer.
 */
#include "aboutwindow.h"

#include "escapeclose.h"

#include "designcontrols.h"
#include "fonts.h"
#include "sessiontables.h"
#include "singlewindow.h"
#include "twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace {

constexpr int clientWidth = 6660;
constexpr int clientHeight = 8565;

// The picture is larger than the window and placed up and to the left of it, so the window
// shows its middle part.
constexpr int imageLeft = -2160;
constexpr int imageTop = -3000;
constexpr int imageWidth = 690;    // pixels, the picture's own size
constexpr int imageHeight = 1031;

// Checked at compile time, so changing these sizes or twips::toPixels in a way that uncovers part
// of the window stops the build.
static_assert(twips::toPixels(clientWidth) == 444 && twips::toPixels(clientHeight) == 571,
              "the window shows a 444 x 571 pixel part of the picture");
static_assert(twips::toPixels(imageLeft) + imageWidth > twips::toPixels(clientWidth)
                  && twips::toPixels(imageTop) + imageHeight > twips::toPixels(clientHeight),
              "the picture covers the whole window");

constexpr designtable::Area credit{"Label6", {360, 7200, 6015, 1035}};
const QColor labelBlue(128, 128, 255);

} // namespace

QString AboutWindow::caption()
{
    return QStringLiteral("Varnow自建武将修改器 4.2DOZ版\n"
                          "自建武将的外型、武器、技能、声音、能力与名字，一处修改。\n"
                          "修改存档之前自动备份，放心使用。\n"
                          "点击此窗口关闭");
}

AboutWindow::AboutWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form4"));
    // Deleted on close; the QPointer given to showSingle then turns null, so the next call creates
    // a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于"));
    setFont(fonts::song(9));
    // A fixed size keeps the picture's negative offsets showing the same middle part.
    setFixedSize(twips::rect(0, 0, clientWidth, clientHeight).size());

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setPixmap(QPixmap(sessiontables::aboutPicture()));
    m_picture->setGeometry(twips::toPixels(imageLeft), twips::toPixels(imageTop), imageWidth, imageHeight);
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_credit = designcontrols::placed(new QLabel(caption(), this), credit);
    m_credit->setWordWrap(true);
    m_credit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_credit->setAutoFillBackground(true);
    QPalette blue = m_credit->palette();
    blue.setColor(QPalette::Window, labelBlue);
    blue.setColor(QPalette::WindowText, Qt::black);
    m_credit->setPalette(blue);

    // The picture covers the whole window, so every click lands on one of these two labels.
    m_picture->installEventFilter(this);
    m_credit->installEventFilter(this);

    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // screen may be null with no display attached; the window then stays where Qt places it.
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_picture || watched == m_credit) && event->type() == QEvent::MouseButtonRelease) {
        close();
        // Consumed, so the release goes no further once the window is closing.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

AboutWindow *AboutWindow::showSingle(QPointer<AboutWindow> &current, QWidget *parent)
{
    return showSingleWindow(current, [parent] { return new AboutWindow(parent); });
}
