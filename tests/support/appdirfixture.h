#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary AppDir as the build delivers it: mingzi.txt and the folders 1, 2, 3.
// lu.dat is absent until a test writes it.
class FakeAppDir {
public:
    // mingzi.txt as delivered: one record "亚889F" in code page 936 with CR LF.
    static inline const QByteArray mingziBytes = QByteArrayLiteral("\xD1\xC7" "889F\r\n");

    FakeAppDir();

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Writes lu.dat as the program does: the line in code page 936 and CR LF.
    // False when the line has a character code page 936 cannot hold.
    bool writeLuDat(const QString &line);
    // Writes lu.dat with exactly these bytes (broken encodings, other line ends).
    bool writeLuDatBytes(const QByteArray &bytes);

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
