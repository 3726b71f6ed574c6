// Started by tst_app from a copy in a test folder: finds AppDir as the editor does and writes
// lu.dat there, printing AppDir; or prints why the program may not start and ends with 2.

#include "programfolder.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main()
{
    const programfolder::Found found = programfolder::programFolder();
    if (found.problem) {
        std::fputs(found.problem->text.toUtf8().constData(), stdout);
        return 2;
    }
    std::fputs(found.appDir.toUtf8().constData(), stdout);
    // The probe itself never writes outside a test's folder, whatever it was given.
    if (!QDir::isAbsolutePath(found.appDir) || !QFileInfo(found.appDir).isDir() || found.appDir == u"/")
        return 4;
    return settings::write(found.appDir, QStringLiteral("probe"), QStringLiteral("run")) ? 3 : 0;
}
