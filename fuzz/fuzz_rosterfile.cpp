// A player's roster.txt, any bytes: either a roster of the required form or the line that
// breaks it, never anything in between.

#include "fuzzinput.h"
#include "rosterfile.h"

#include <QRegularExpression>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto result = rosterfile::parse(bytes);
    if (const auto *problem = std::get_if<rosterfile::Problem>(&result)) {
        FUZZ_CHECK(problem->line >= 0 && !problem->what.isEmpty());
        return 0;
    }
    static const QRegularExpression stemForm(QStringLiteral("^[a-z]{3,7}[a-z0-9]$"));
    const QList<Officer> &roster = std::get<QList<Officer>>(result);
    FUZZ_CHECK(roster.size() == rosterSize);
    QSet<QString> names, stems;
    for (const Officer &officer : roster) {
        FUZZ_CHECK(officer.displayName.size() >= 2 && officer.displayName.size() <= 3);
        FUZZ_CHECK(stemForm.match(officer.modelStem).hasMatch());
        names.insert(officer.displayName);
        stems.insert(officer.modelStem);
    }
    FUZZ_CHECK(names.size() == rosterSize && stems.size() == rosterSize);
    return 0;
}
