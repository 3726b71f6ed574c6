/*
 * Decodes preview pictures at their label's size, and only when a label comes on screen.
 * PreviewArray shows one label at a time and keeps a short list of the ones shown last. A label
 * that drops off that list is cleared, and it decodes its picture again the next time it is shown.
 */
#include "previewlabel.h"

#include "designcontrols.h"
#include "mainwindowdesign.h"

#include <QImageReader>
#include <QPixmap>

QImage previewImage(const QString &path, QSize frame)
{
    if (path.isEmpty())
        return {};
    const auto fits = [&frame](QSize size) { return size.width() <= frame.width() && size.height() <= frame.height(); };
    // expandedTo keeps a very thin picture from being scaled to a zero width or height.
    const auto fitted = [&frame](QSize size) { return size.scaled(frame, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)); };
    QImageReader reader(path);
    const QSize size = reader.size();
    // An invalid size means the format tells nothing before decoding, so the read happens at full
    // size.
    if (size.isValid() && !fits(size))
        reader.setScaledSize(fitted(size));
    QImage image = reader.read();
    // A format that does not tell its size before decoding is scaled after it.
    if (!image.isNull() && !fits(image.size()))
        image = image.scaled(fitted(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void PreviewLabel::showEvent(QShowEvent *event)
{
    if (pixmap().isNull()) {
        // A player's picture that does not decode gives way to the built-in one.
        QImage picture;
        for (const QString &file : sessiontables::previewFiles(m_appDir, m_appearance)) {
            // The files are tried in order and the first that decodes wins. When none decodes, the
            // pixmap stays null and the next show tries again.
            if (!(picture = previewImage(file, size())).isNull())
                break;
        }
        setPixmap(QPixmap::fromImage(std::move(picture)));
    }
    QLabel::showEvent(event);
}

PreviewArray::PreviewArray(const QString &appDir, QWidget *window)
{
    namespace design = mainwindowdesign;
    for (int i = 0; i < count; ++i) {
        auto *preview = new PreviewLabel(i, appDir, window);
        designcontrols::place(preview, QStringLiteral("Image1(%1)").arg(i), design::previewPlace(i));
        preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        preview->hide();
        m_labels[std::size_t(i)] = preview;
    }
}

void PreviewArray::show(std::optional<int> appearance)
{
    for (PreviewLabel *preview : m_labels)
        preview->hide();
    // Every label is hidden first, so an appearance out of range leaves none visible and the
    // recent list unchanged.
    if (!appearance || *appearance < 0 || *appearance >= count)
        return;
    m_labels[std::size_t(*appearance)]->show();
    m_recent.removeOne(*appearance);
    m_recent.prepend(*appearance);
    // Removing before prepending keeps each appearance in the list once. With kept at 3, showing
    // 0, 1, 2 and then 3 clears label 0.
    while (m_recent.size() > kept)
        m_labels[std::size_t(m_recent.takeLast())]->clear();
}
