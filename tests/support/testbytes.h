#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <algorithm>

// Byte arrays for test checks: where two differ, and reproducible random content.

// The offsets at which two byte arrays differ; past the shorter one's end every offset differs.
inline QList<qint64> differences(const QByteArray &a, const QByteArray &b)
{
    QList<qint64> offsets;
    for (qint64 i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            offsets.append(i);
    }
    return offsets;
}

// Random bytes, the same for the same seed.
inline QByteArray noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}
