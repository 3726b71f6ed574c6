#pragma once

#include "message.h"
#include "savelayout.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

// The eleven value selectors (scroll bars 1..11): their ranges, their headings, the text each
// position shows, and the slot value each one edits. The window and the session take every
// one of these facts from the table below.
namespace selectors {

// A selector's number is that of its scroll bar in the window's design (HScroll1 chooses
// the appearance).
enum Selector { Appearance = 1, Weapon, Moveset, Voice, Life, Peerless, Attack, Defence, ItemSlots, Gender, Costume };

struct SelectorInfo {
    Selector selector;
    int maximum;                              // every range starts at 0
    std::optional<savelayout::Entry> entry;   // the slot value it edits; the costume edits none
    std::u16string_view heading;              // as the window's heading shows it, less the colon
};

constexpr auto infos = std::to_array<SelectorInfo>({
    {Appearance, 43, savelayout::Appearance, u"武将外型"},
    {Weapon, 46, savelayout::Weapon, u"使用武器"},
    {Moveset, 46, savelayout::Moveset, u"使用技能"},
    {Voice, 43, savelayout::Voice, u"声音"},
    {Life, 240, savelayout::Life, u"体力"},
    {Peerless, 240, savelayout::Peerless, u"无双"},
    {Attack, 150, savelayout::Attack, u"攻击力"},
    {Defence, 210, savelayout::Defence, u"防御力"},
    {ItemSlots, 6, savelayout::ItemSlots, u"道具数"},
    {Gender, 1, savelayout::Gender, u"性别"},
    {Costume, 6, std::nullopt, u"服装"},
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
std::optional<QString> modelStem(int appearance);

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
