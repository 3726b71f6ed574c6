#pragma once

#include "message.h"
#include "roster.h"
#include "savelayout.h"

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The eleven value selectors (scroll bars 1..11): their ranges, the text each position
// shows, and the slot value each one edits.
namespace selectors {

constexpr int count = 11;
constexpr int appearance = 1;
constexpr int weapon = 2;
constexpr int costume = 11;

// The rows past the roster: the two custom bodies (appearance and voice), and the five
// generic weapon types (weapon and moveset).
constexpr std::array<std::u16string_view, 2> customBodies = {u"新男", u"新女"};
constexpr std::array<std::u16string_view, 5> weaponTypes = {u"巨剑", u"细剑", u"剑", u"枪", u"戟"};
constexpr std::array<std::u16string_view, 2> genders = {u"男", u"女"};
// The costume selector at 0 keeps the current model files.
constexpr std::u16string_view keepCostume = u"保持当前服装不变";
// Costume values 1..6: the costume rule has a row for each (costume/costumerule.h checks it).
constexpr int costumeValues = 6;

struct SelectorInfo {
    std::u16string_view heading;   // as the window's label shows it, without its colon
    int maximum;                   // every range starts at 0
    std::optional<savelayout::Entry> entry;
};

// By selector number - 1. A range that indexes a table ends with the table.
constexpr std::array<SelectorInfo, count> infos = {{
    {u"武将外型", rosterSize + int(customBodies.size()) - 1, savelayout::Appearance},
    {u"使用武器", rosterSize + int(weaponTypes.size()) - 1, savelayout::Weapon},
    {u"使用技能", rosterSize + int(weaponTypes.size()) - 1, savelayout::Moveset},
    {u"声音", rosterSize + int(customBodies.size()) - 1, savelayout::Voice},
    {u"体力", 240, savelayout::Life},
    {u"无双", 240, savelayout::Peerless},
    {u"攻击力", 150, savelayout::Attack},
    {u"防御力", 210, savelayout::Defence},
    {u"道具数", 6, savelayout::ItemSlots},
    {u"性别", int(genders.size()) - 1, savelayout::Gender},
    {u"服装", costumeValues, std::nullopt},
}};

// Upper end of the selector's range; every range starts at 0.
constexpr int maximum(int selector)
{
    return infos.at(std::size_t(selector - 1)).maximum;
}

static_assert(maximum(appearance) == 43 && maximum(4) == 43);
static_assert(maximum(weapon) == 46 && maximum(3) == 46);
static_assert(maximum(5) == 240 && maximum(6) == 240 && maximum(7) == 150 && maximum(8) == 210 && maximum(9) == 6);
static_assert(maximum(10) == 1 && maximum(costume) == 6);

// The selector's heading ("体力").
QString heading(int selector);

// The text the selector's value label shows for position v.
QString text(int selector, int v);

// The slot value a selector edits; the costume selector edits none.
std::optional<savelayout::Entry> entry(int selector);

// The selector that shows a slot value (the order in which loading moves them is 1..10).
int selectorOf(savelayout::Entry entry);

// The model-file stem of an appearance; the two custom bodies (42, 43) have none.
std::optional<QString> modelStem(int appearanceValue);

// A loaded value beyond its selector's range: the selector stays, its label shows this.
QString outOfRangeText(int value);   // "250（超出范围）"

struct OutOfRange {
    int selector;
    int value;
};

// One message naming every value of the slot that its selector cannot show; nothing when
// there is none.
std::optional<Message> outOfRangeMessage(int slot, const QList<OutOfRange> &values);

} // namespace selectors
