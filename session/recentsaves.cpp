/*
 * Keeps the recent-saves file: read parses it line by line, withUsed moves a path to the front,
 * and write replaces the file with CRLF-ended UTF-8 lines.
 */
#include "recentsaves.h"

#include "paths.h"
#include "textfile.h"

#include <QStringDecoder>

namespace recentsaves {

QStringList read(const QString &appDir)
{
    const std::optional<QByteArray> bytes = textfile::readAll(paths::appFile(appDir, fileName), readLimit);
    if (!bytes)
        return {};
    QStringList list;
    for (const QByteArray &line : bytes->split('\n')) {
        // Removing the CR lets lines that write ended with CRLF read back exactly. A fresh decoder
        // for each line keeps one garbled line from marking the rest.
        const QByteArray path = line.endsWith('\r') ? line.chopped(1) : line;
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(path);
        if (path.isEmpty() || utf8.hasError() || text.contains(u'\r') || list.contains(text))
            continue;
        list.append(text);
        if (list.size() == kept)
            break;
    }
    return list;
}

QStringList withUsed(QStringList list, const QString &path)
{
    // Removing first keeps the path once; ten entries without it become eleven, and the last is
    // dropped.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kept)
        list.removeLast();
    return list;
}

bool write(const QString &appDir, const QStringList &list)
{
    QByteArray bytes;
    for (const QString &path : list)
        bytes += path.toUtf8() + "\r\n";
    return textfile::replaceWithBytes(paths::appFile(appDir, fileName), bytes) == textfile::WriteResult::Ok;
}

} // namespace recentsaves
