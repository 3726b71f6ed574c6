#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The runner tells the editor what it does, one UTF-8 line on its standard output at a time:
//   total <n>               the number of files it is about to copy
//   copied <target>         one file copied
//   failed <what>\t<why>    a copy (or a whole script or folder) that did not happen
namespace costume {

struct RunnerReport {
    enum class Kind { Total, Copied, Failed, Unknown };
    Kind kind = Kind::Unknown;
    int total = 0;
    QString what;
    QString why;
};

RunnerReport parseReportLine(QStringView line);

QByteArray totalLine(int total);
QByteArray copiedLine(const QString &target);
QByteArray failedLine(const QString &what, const QString &why);

} // namespace costume
