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

QString outOfRangeText(int value)
{
    return QStringLiteral("%1（超出范围）").arg(value);
}

std::optional<Message> outOfRangeMessage(int slot, const QList<OutOfRange> &values)
{
    if (values.isEmpty())
        return std::nullopt;
    // The selectors' headings, as the window shows them.
    static const QString headings[count] = {
        QStringLiteral("武将外型"), QStringLiteral("使用武器"), QStringLiteral("使用技能"), QStringLiteral("声音"),
        QStringLiteral("体力"),     QStringLiteral("无双"),     QStringLiteral("攻击力"),   QStringLiteral("防御力"),
        QStringLiteral("道具数"),   QStringLiteral("性别"),     QStringLiteral("服装"),
    };
    QStringList parts;
    for (const OutOfRange &v : values)
        parts.append(QStringLiteral("%1 %2（最大 %3）").arg(headings[v.selector - 1]).arg(v.value).arg(maximum(v.selector)));
    return Message{QStringLiteral("自建武将%1的存档中有超出范围的值：%2。\n这些选择条没有移动；不移动它们，确认修改时原值照样写回。")
                       .arg(slot)
                       .arg(parts.join(QStringLiteral("、"))),
                   QStringLiteral("注意")};
}

} // namespace selectors
