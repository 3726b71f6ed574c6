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

// The eleven value selectors (scroll bars 1..11): their ranges, their headings, the text each
// position shows, and the slot value each one edits. The window and the session take every
// one of these facts from the table below.
namespace selectors {

// A selector's number is that of its scroll bar in the window's design (HScroll1 chooses
// the appearance).
enum Selector { Appearance = 1, Weapon, Moveset, Voice, Life, Peerless, Attack, Defence, ItemSlots, Gender, Costume };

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
    Selector selector;
    int maximum;                              // every range starts at 0
    std::optional<savelayout::Entry> entry;   // the slot value it edits; the costume edits none
    std::u16string_view heading;              // as the window's heading shows it, less the colon
};

constexpr auto infos = std::to_array<SelectorInfo>({
    // A range that indexes a table ends with the table.
    {Appearance, rosterSize + int(customBodies.size()) - 1, savelayout::Appearance, u"武将外型"},
    {Weapon, rosterSize + int(weaponTypes.size()) - 1, savelayout::Weapon, u"使用武器"},
    {Moveset, rosterSize + int(weaponTypes.size()) - 1, savelayout::Moveset, u"使用技能"},
    {Voice, rosterSize + int(customBodies.size()) - 1, savelayout::Voice, u"声音"},
    {Life, 240, savelayout::Life, u"体力"},
    {Peerless, 240, savelayout::Peerless, u"无双"},
    {Attack, 150, savelayout::Attack, u"攻击力"},
    {Defence, 210, savelayout::Defence, u"防御力"},
    {ItemSlots, 6, savelayout::ItemSlots, u"道具数"},
    {Gender, int(genders.size()) - 1, savelayout::Gender, u"性别"},
    {Costume, costumeValues, std::nullopt, u"服装"},
});

constexpr int count = int(infos.size());

constexpr const SelectorInfo &info(int selector)
{
    return infos.at(std::size_t(selector - 1));
}

static_assert([] {
    for (std::size_t i = 0; i < infos.size(); ++i) {
        if (int(infos[i].selector) != int(i) + 1)
            return false;
    }
    return true;
}(), "row i of the table is selector i + 1");

// Upper end of the selector's range; every range starts at 0.
constexpr int maximum(int selector)
{
    return info(selector).maximum;
}

static_assert(maximum(Appearance) == 43 && maximum(Voice) == 43);
static_assert(maximum(Weapon) == 46 && maximum(Moveset) == 46);
static_assert(maximum(Life) == 240 && maximum(Peerless) == 240 && maximum(Attack) == 150 && maximum(Defence) == 210
              && maximum(ItemSlots) == 6);
static_assert(maximum(Gender) == 1 && maximum(Costume) == 6);

// The slot value a selector edits; the costume selector edits none.
constexpr std::optional<savelayout::Entry> entry(int selector)
{
    return info(selector).entry;
}

// The selector that shows a slot value (the order in which loading moves them is 1..10).
constexpr int selectorOf(savelayout::Entry e)
{
    for (const SelectorInfo &i : infos) {
        if (i.entry == e)
            return i.selector;
    }
    return 0;
}

static_assert([] {
    for (int e = 0; e < savelayout::EntryCount; ++e) {
        if (selectorOf(savelayout::Entry(e)) == 0)
            return false;
    }
    return true;
}(), "every slot value has its selector");

// The heading above the selector, without its colon ("体力").
QString heading(int selector);

// The text the selector's value label shows for position v.
QString text(int selector, int v);

// The model-file stem of an appearance; the two custom bodies (42, 43) have none.
std::optional<QString> modelStem(int appearanceValue);

// A loaded value beyond its selector's range: the selector stays, its label shows this.
QString outOfRangeText(int value);   // "250（超出范围）"
QString outOfRangeMark(int value);   // "250！", short enough for any value label

struct OutOfRange {
    int selector;
    int value;
};

// One message naming every value of the slot that its selector cannot show; nothing when
// there is none.
std::optional<Message> outOfRangeMessage(int slot, const QList<OutOfRange> &values);

} // namespace selectors
