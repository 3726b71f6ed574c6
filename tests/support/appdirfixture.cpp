/*
 * Fills the temporary AppDir: the constructor writes mingzi.txt and makes folders 1, 2 and 3, and
 * lu.dat is written only when a test asks.
 */
#include "appdirfixture.h"

#include "codepage.h"

#include <QDir>
#include <QFile>

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure, just as a failed open does.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

FakeAppDir::FakeAppDir()
{
    if (!m_dir.isValid())
        return;
    const QDir dir(m_dir.path());
    m_valid = writeBytes(dir.filePath(QStringLiteral("mingzi.txt")), mingziBytes)
              && dir.mkdir(QStringLiteral("1")) && dir.mkdir(QStringLiteral("2")) && dir.mkdir(QStringLiteral("3"));
}

bool FakeAppDir::writeLuDat(const QString &line)
{
    const std::optional<QByteArray> encoded = codepage::encode(line);
    // CR LF is added after encoding; a line that encode refuses writes nothing.
    return encoded && writeLuDatBytes(*encoded + "\r\n");
}

bool FakeAppDir::writeLuDatBytes(const QByteArray &bytes)
{
    return writeBytes(m_dir.filePath(QStringLiteral("lu.dat")), bytes);
}
