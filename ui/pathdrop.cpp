/*
 * Lets line edits take one dropped local file as their whole text. install hangs one shared event
 * filter on the given boxes; for each drag over a box, eventFilter asks droppedPath whether the
 * drop holds exactly one local file that is not a folder, then accepts or refuses it, and on the
 * drop puts that file's absolute native path into the box.
 */
#include "pathdrop.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

void PathDrop::install(const QList<QLineEdit *> &boxes)
{
    if (boxes.isEmpty())
        return;
    // The filter's parent is the first box's parent, so it is deleted with that widget, and this
    // one filter serves every box in the list.
    auto *filter = new PathDrop(boxes.first()->parent());
    for (QLineEdit *box : boxes) {
        box->setAcceptDrops(true);
        box->installEventFilter(filter);
    }
}

std::optional<QString> PathDrop::droppedPath(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    // Two files dropped at once, or a URL that is not a local file, give no path; a folder is
    // refused just below.
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return std::nullopt;
    const QFileInfo file(urls.first().toLocalFile());
    if (file.isDir())
        return std::nullopt;
    return QDir::toNativeSeparators(file.absoluteFilePath());
}

bool PathDrop::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The box's own handling would insert the link as text: refused drops stop here.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (droppedPath(drag->mimeData()) && box->isEnabled())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const std::optional<QString> path = droppedPath(drop->mimeData());
        if (!path || !box->isEnabled()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The path replaces whatever the box held rather than being inserted at the cursor.
        box->setText(*path);
        return true;
    }
    default:
        return false;
    }
}
