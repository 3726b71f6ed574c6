#include "screenfit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace screenfit {

namespace {

const char *const scaleVariable = "QT_SCALE_FACTOR";

QSize availableDevicePixels(const QScreen &screen)
{
    return (QSizeF(screen.availableGeometry().size()) * screen.devicePixelRatio()).toSize();
}

// Qt multiplies the factor it derives from the screen by this one.
double environmentScale()
{
    bool ok = false;
    const double factor = qEnvironmentVariable(scaleVariable).toDouble(&ok);
    return ok && factor > 0 ? factor : 1.0;
}

} // namespace

double fittingScale(QSize clientSize, QSize available, double current)
{
    if (clientSize.isEmpty() || current <= 0)
        return current;
    const double frameWidth = frameAllowance.width() * current;
    const double frameHeight = frameAllowance.height() * current;
    const double fit = std::min((available.width() - frameWidth) / clientSize.width(),
                                (available.height() - frameHeight) / clientSize.height());
    // In whole hundredths, rounded down: a factor rounded up could leave the window a pixel too large.
    const double stepped = std::floor(fit * 100 + 1e-9) / 100;
    return std::clamp(stepped, std::min(smallestScale, current), current);
}

Application::Application(int &argc, char **argv, QSize clientSize)
{
    make(argc, argv);
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_askedScale = screen->devicePixelRatio();
    const double scale = fittingScale(clientSize, availableDevicePixels(*screen), m_askedScale);
    if (scale >= m_askedScale)
        return;
    const bool wasSet = qEnvironmentVariableIsSet(scaleVariable);
    const QByteArray before = qgetenv(scaleVariable);
    const double factor = environmentScale() * scale / m_askedScale;
    m_app.reset();
    qputenv(scaleVariable, QByteArray::number(factor, 'g', 8));
    make(argc, argv);
    // The factor is the program's own: the processes it starts get the player's environment.
    if (wasSet)
        qputenv(scaleVariable, before);
    else
        qunsetenv(scaleVariable);
}

Application::~Application() = default;

void Application::make(int argc, char **argv)
{
    m_argc = argc;
    m_argv.assign(argv, argv + argc);
    m_argv.push_back(nullptr);
    m_app = std::make_unique<QApplication>(m_argc, m_argv.data());
}

void place(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Before the window is on screen its frame may be unknown yet: the allowance stands for it.
    QSize frame = window->frameGeometry().size();
    if (frame == window->size())
        frame += frameAllowance;
    // move() places the frame's top left corner.
    window->move(available.left() + std::max(0, (available.width() - frame.width()) / 2),
                 available.top() + std::max(0, (available.height() - frame.height()) / 2));
}

} // namespace screenfit
