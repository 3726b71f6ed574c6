#include "selectors.h"

#include "roster.h"

#include <array>

namespace selectors {

namespace {

using savelayout::Entry;

struct SelectorInfo {
    int maximum;
    std::optional<Entry> entry;
};

constexpr std::array<SelectorInfo, count> infos = {{
    {43, Entry::Appearance},
    {46, Entry::Weapon},
    {46, Entry::Moveset},
    {43, Entry::Voice},
    {240, Entry::Life},
    {240, Entry::Peerless},
    {150, Entry::Attack},
    {210, Entry::Defence},
    {6, Entry::ItemSlots},
    {1, Entry::Gender},
    {6, std::nullopt},
}};

// Rows past the roster: the two custom bodies, and the five generic weapon types.
const QString customBodies[] = {QStringLiteral("新男"), QStringLiteral("新女")};
const QString weaponTypes[] = {QStringLiteral("巨剑"), QStringLiteral("细剑"), QStringLiteral("剑"),
                               QStringLiteral("枪"), QStringLiteral("戟")};

QString rosterOr(int v, const QString *extra)
{
    if (v < rosterSize)
        return OfficerRoster().at(v).displayName;
    return extra[v - rosterSize];
}

} // namespace

int maximum(int selector)
{
    return infos.at(selector - 1).maximum;
}

QString text(int selector, int v)
{
    Q_ASSERT(v >= 0 && v <= maximum(selector));
    switch (selector) {
    case 1:   // appearance
    case 4:   // voice
        return rosterOr(v, customBodies);
    case 2:   // weapon
    case 3:   // moveset
        return rosterOr(v, weaponTypes);
    case 10:
        return v == 0 ? QStringLiteral("男") : QStringLiteral("女");
    case 11:
        return v == 0 ? QStringLiteral("保持当前服装不变") : QString::number(v);
    default:
        return QString::number(v);
    }
}

std::optional<savelayout::Entry> entry(int selector)
{
    return infos.at(selector - 1).entry;
}

int selectorOf(savelayout::Entry e)
{
    for (int s = 1; s <= count; ++s) {
        if (infos[s - 1].entry == e)
            return s;
    }
    Q_UNREACHABLE();
    return 0;
}

std::optional<QString> modelStem(int appearance)
{
    if (appearance < 0 || appearance >= rosterSize)
        return std::nullopt;
    return OfficerRoster().at(appearance).modelStem;
}

} // namespace selectors
