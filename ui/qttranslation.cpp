/*
 * Loads the catalogue from the first directory that holds it and installs it. The application owns
 * the translator, which is deleted when neither directory has the catalogue.
 */
#include "qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qttranslation {

bool install(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    const QLatin1String name(catalogue);
    for (const QString &dir :
         {QCoreApplication::applicationDirPath(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (translator->load(name, dir)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace qttranslation
