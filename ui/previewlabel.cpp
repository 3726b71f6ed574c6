#include "previewlabel.h"

#include "datafiles.h"
#include "rosterfile.h"

#include <QPixmap>

void PreviewLabel::showEvent(QShowEvent *event)
{
    if (pixmap().isNull()) {
        const QPixmap own(rosterfile::playerPreview(m_appDir, m_appearance));
        setPixmap(own.isNull() ? QPixmap(datafiles::preview(m_appearance)) : own);
    }
    QLabel::showEvent(event);
}
