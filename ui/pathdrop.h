#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class QLineEdit;
class QMimeData;

// Dropping a file from a file manager onto a path box puts the file's full path into the
// box, which then reacts as if the path had been typed (the save path box loads the chosen
// slot). Anything else dropped there is refused: several files, a folder, a link that is no
// local file, plain text.
class PathDrop : public QObject {
    Q_OBJECT
public:
    // Watches the boxes; the filter belongs to the first box's parent window.
    static void install(const QList<QLineEdit *> &boxes);

    // The path a drop of `data` puts into a box, in the platform's own form; nothing when
    // the drop is refused.
    static std::optional<QString> droppedPath(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
