#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

// Byte arrays for test checks: where two differ, and reproducible random content.

// The offsets at which two byte arrays differ; past the shorter one's end every offset differs.
inline QList<qint64> differences(const QByteArray &a, const QByteArray &b)
{
    // Equal stretches are passed over a block at a time: archives are megabytes, and the
    // tests are built unoptimised under the sanitizers.
    QList<qint64> offsets;
    const qint64 common = std::min(a.size(), b.size());
    constexpr qint64 block = 4096;
    for (qint64 start = 0; start < common; start += block) {
        const qint64 n = std::min(block, common - start);
        if (std::memcmp(a.constData() + start, b.constData() + start, size_t(n)) == 0)
            continue;
        for (qint64 i = start; i < start + n; ++i) {
            if (a.constData()[i] != b.constData()[i])
                offsets.append(i);
        }
    }
    for (qint64 i = common; i < std::max(a.size(), b.size()); ++i)
        offsets.append(i);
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
