#pragma once

#include <QSize>
#include <memory>
#include <vector>

class QApplication;
class QWidget;

// The main window keeps the fixed layout of its design, so on a screen scaled up by the system
// (125 %, 150 %, 200 %) it can be larger than the screen, and its bottom row out of reach.
// The program then takes the largest scale factor at which the window fits. Qt renders text and
// lines at the device's resolution at any factor, so a smaller factor stays crisp.
namespace screenfit {

// What a window's frame adds around its client area at scale 1, where it is largest: a title
// bar of about 31 pixels and the borders of 8 pixels that count into the frame on Windows.
// The system draws the frame at its own scale, whatever factor the program takes.
inline constexpr QSize frameAllowance{16, 39};
// Below this factor the captions would no longer be legible; the window is then left larger.
constexpr double smallestScale = 0.5;

// The largest factor, no larger than `current` and in steps of 1/100, at which a client area
// of `clientSize` pixels at scale 1, with its frame drawn at `current`, fits `available`
// (in device pixels).
double fittingScale(QSize clientSize, QSize available, double current);

// The application, made so that a window of `clientSize` pixels at scale 1 fits the primary
// screen's available area. Qt takes its scale factor only while the application is made: when
// the window would not fit, a second application is made with the factor that fits.
class Application {
public:
    Application(int &argc, char **argv, QSize clientSize);
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    QApplication &app() const { return *m_app; }
    // The factor the screen asked for; the one taken is the primary screen's device pixel ratio.
    double askedScale() const { return m_askedScale; }

private:
    void make(int argc, char **argv);

    // Qt keeps the arguments it was given for the application's life and takes its own
    // options out of them: each application gets a fresh copy.
    int m_argc = 0;
    std::vector<char *> m_argv;
    std::unique_ptr<QApplication> m_app;
    double m_askedScale = 1;
};

// Places a top-level window in its screen's available area: centred, and with its frame's top
// left corner never above or left of the area, so that the title bar stays in reach.
void place(QWidget *window);

} // namespace screenfit
