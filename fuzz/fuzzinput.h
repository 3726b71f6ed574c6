#pragma once

// Shared by the fuzz targets: a reader that takes values off the front of the fuzzer's
// input, and a check that ends the run as a finding when a property does not hold.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property that must hold for every input; a failure is reported like a crash.
#define FUZZ_CHECK(condition)                                                                    \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    size_t remaining() const { return m_size - m_pos; }

    // One byte, or 0 when the input is used up.
    uint8_t byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }

    // Up to `count` bytes.
    QByteArray bytes(size_t count)
    {
        count = std::min(count, remaining());
        QByteArray result(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(count));
        m_pos += count;
        return result;
    }

    QByteArray rest() { return bytes(remaining()); }

    // UTF-16 code units, two bytes each (any value, lone surrogates included): what a
    // QString can hold, whatever its source.
    QString utf16(size_t units)
    {
        QString text;
        while (units-- > 0 && remaining() >= 2) {
            const char16_t unit = char16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
            m_pos += 2;
            text += QChar(unit);
        }
        return text;
    }

    QString restUtf16() { return utf16(remaining() / 2); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};
