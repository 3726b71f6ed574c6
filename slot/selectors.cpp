#include "selectors.h"

#include "roster.h"

namespace selectors {

namespace {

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

QString heading(int selector)
{
    const std::u16string_view h = info(selector).heading;
    return QString::fromUtf16(h.data(), qsizetype(h.size()));
}

QString text(int selector, int v)
{
    Q_ASSERT(v >= 0 && v <= maximum(selector));
    switch (selector) {
    case Appearance:
    case Voice:
        return rosterOr(v, customBodies);
    case Weapon:
    case Moveset:
        return rosterOr(v, weaponTypes);
    case Gender:
        return v == 0 ? QStringLiteral("男") : QStringLiteral("女");
    case Costume:
        return v == 0 ? QStringLiteral("保持当前服装不变") : QString::number(v);
    default:
        return QString::number(v);
    }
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

QString outOfRangeMark(int value)
{
    return QStringLiteral("%1！").arg(value);
}

std::optional<Message> outOfRangeMessage(int slot, const QList<OutOfRange> &values)
{
    if (values.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const OutOfRange &v : values)
        parts.append(QStringLiteral("%1 %2（最大 %3）").arg(heading(v.selector)).arg(v.value).arg(maximum(v.selector)));
    return Message{QStringLiteral("自建武将%1的存档中有超出范围的值：%2。\n这些选择条没有移动；不移动它们，确认修改时原值照样写回。")
                       .arg(slot)
                       .arg(parts.join(QStringLiteral("、"))),
                   QStringLiteral("注意")};
}

} // namespace selectors
