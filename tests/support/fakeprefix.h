#pragma once

#include <QChar>
#include <QDir>
#include <QFile>
#include <QString>

// A Wine prefix in a folder, as Wine makes one: drive_c, and dosdevices with one link per
// drive letter (c: -> ../drive_c, z: -> /). Header only.
class FakeWinePrefix {
public:
    explicit FakeWinePrefix(QString root) : m_root(std::move(root))
    {
        m_valid = QDir().mkpath(driveC()) && QDir().mkpath(m_root + QStringLiteral("/dosdevices"))
            && addDrive(u'c', QStringLiteral("../drive_c")) && addDrive(u'z', QStringLiteral("/"));
    }

    bool isValid() const { return m_valid; }
    QString root() const { return m_root; }
    QString driveC() const { return m_root + QStringLiteral("/drive_c"); }

    // Another drive: a link named "x:" to `target` (relative to dosdevices, as Wine writes them).
    bool addDrive(QChar letter, const QString &target) const
    {
        return QFile::link(target, m_root + QStringLiteral("/dosdevices/") + letter + u':');
    }

private:
    QString m_root;
    bool m_valid = false;
};
