#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;

// Watches the save-path box. Every change runs the reaction at once (a load when the text
// names a readable file, and the box's mark). Whether the text names no readable file is
// reported at once for a change that does not come from typing (start-up, the file chooser, a
// drop, a paste), but for typed characters only once the player has finished: the box loses
// the focus, or Enter. Until then the box's mark says it; a modal box while the player types
// would eat the next keystrokes, and a pause is no sign of being done. Enter also reads the
// file again when the text is unchanged.
class SavePathWatch : public QObject {
    Q_OBJECT
public:
    // `react` runs on every change and says whether the text named a readable file;
    // `report` tells the player that it does not.
    SavePathWatch(QLineEdit *box, std::function<bool()> react, std::function<void()> report);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edited(const QString &text);
    void changed(const QString &text);
    void checkNow();
    void reload();

    QLineEdit *m_box;
    std::function<bool()> m_react;
    std::function<void()> m_report;
    QString m_previous;       // the text before the last change
    QString m_typed;          // the text of the last keyboard edit
    bool m_typedPending = false;
    bool m_pending = false;   // a typed change that named no readable file waits for its check
    bool m_readable = false;  // the last reaction read the file
};
