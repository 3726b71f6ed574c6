#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QLineEdit;

// Watches the save-path box. Every change runs the reaction at once (a load when the text
// names a readable file). Whether the text names no readable file is reported at once for a
// change that does not come from typing (start-up, the file chooser, a drop, a paste), but for
// typed characters only once the player has finished: typing pauses for a second, the box
// loses the focus, or Enter. A modal box per keystroke would eat the next keystrokes.
class SavePathWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int pauseMs = 1000;

    // `react` runs on every change and says whether the text named a readable file;
    // `report` tells the player that it does not.
    SavePathWatch(QLineEdit *box, std::function<bool()> react, std::function<void()> report);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edited(const QString &text);
    void changed(const QString &text);
    void checkNow();

    QLineEdit *m_box;
    std::function<bool()> m_react;
    std::function<void()> m_report;
    QTimer m_pause;
    QString m_previous;       // the text before the last change
    QString m_typed;          // the text of the last keyboard edit
    bool m_typedPending = false;
    bool m_pending = false;   // a typed change that named no readable file waits for its check
};
