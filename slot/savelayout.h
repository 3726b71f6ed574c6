#pragma once

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

// Where the four custom officer slots lie in the game's save file. Each slot owns two
// blocks: the stat block (fighting values) and the profile block (look and identity).
// Loading, the commit, the name write and the tests all take their offsets from here.
namespace savelayout {

constexpr int slotCount = 4;

enum class Block { Stat, Profile };

struct Field {
    Block block;
    int offset;   // within the block
};

constexpr qint64 statBase = 0x4A9;
constexpr qint64 statStride = 24;
constexpr qint64 profileBase = 0x6A3;
constexpr qint64 profileStride = 64;

// The ten attribute values of a slot, in the order the session holds them.
enum Entry { Appearance, Weapon, Moveset, Voice, Life, Peerless, Attack, Defence, ItemSlots, Gender, EntryCount };

constexpr std::array<Field, EntryCount> valueFields = {{
    {Block::Profile, 0x01},   // appearance
    {Block::Profile, 0x12},   // weapon (the copy that loading reads)
    {Block::Profile, 0x03},   // moveset
    {Block::Profile, 0x00},   // voice
    {Block::Stat, 0x00},      // life
    {Block::Stat, 0x01},      // peerless gauge
    {Block::Stat, 0x02},      // attack
    {Block::Stat, 0x03},      // defence
    {Block::Stat, 0x05},      // item slots
    {Block::Profile, 0x10},   // gender
}};

// The weapon is stored twice; the commit writes both copies, loading takes the profile copy.
constexpr Field weaponStatCopy{Block::Stat, 0x04};
// A profile byte that every commit sets to 0.
constexpr Field clearedByCommit{Block::Profile, 0x02};

// What a commit writes: every value field, the weapon's second copy and the cleared byte,
// one byte each, in file order (stat block, then profile block). No other byte.
struct CommitWrite {
    Field field;
    std::optional<Entry> value;   // none: the byte becomes 0
};
constexpr std::size_t commitWriteCount = EntryCount + 2;
constexpr std::array<CommitWrite, commitWriteCount> commitWrites = [] {
    std::array<CommitWrite, commitWriteCount> writes{};
    for (std::size_t e = 0; e < EntryCount; ++e)
        writes[e] = {valueFields[e], Entry(e)};
    writes[EntryCount] = {weaponStatCopy, Weapon};
    writes[EntryCount + 1] = {clearedByCommit, std::nullopt};
    std::sort(writes.begin(), writes.end(), [](const CommitWrite &a, const CommitWrite &b) {
        return a.field.block != b.field.block ? a.field.block == Block::Stat : a.field.offset < b.field.offset;
    });
    return writes;
}();

// The name: four characters of two bytes each, high byte first.
constexpr Field nameField{Block::Profile, 0x19};
constexpr int nameLength = 8;

constexpr qint64 blockBase(int slot, Block block)
{
    return block == Block::Stat ? statBase + statStride * (slot - 1) : profileBase + profileStride * (slot - 1);
}

// Absolute file offset of a field in slot 1..4.
constexpr qint64 offsetOf(int slot, Field field)
{
    return blockBase(slot, field.block) + field.offset;
}

// Whether a byte of the file lies in one of the slot's two blocks.
constexpr bool ownsByte(int slot, qint64 offset)
{
    const qint64 stat = blockBase(slot, Block::Stat);
    const qint64 profile = blockBase(slot, Block::Profile);
    return (offset >= stat && offset < stat + statStride) || (offset >= profile && offset < profile + profileStride);
}

// Loading a slot reads up to its weapon byte, so the file must be at least this long.
constexpr qint64 minimumLength(int slot)
{
    return offsetOf(slot, valueFields[Weapon]) + 1;
}

// The end of the slot's name field: the name write reaches further than a load or a commit.
constexpr qint64 nameEnd(int slot)
{
    return offsetOf(slot, nameField) + nameLength;
}

// What an operation on a slot touches, and so how long the file must be for it: the values
// (loading and the commit) end at the weapon byte, the name at the end of its field. A
// write into a shorter file would lengthen the save.
enum class SlotPart { Values, Name };
constexpr qint64 lengthNeeded(int slot, SlotPart part)
{
    return part == SlotPart::Name ? nameEnd(slot) : minimumLength(slot);
}

// What a load keeps of the save file: through the last slot's name field, the furthest
// byte the window shows (the name as the boxes' placeholder).
constexpr qint64 headLength = nameEnd(slotCount);

static_assert(offsetOf(3, valueFields[Appearance]) == 0x724);
static_assert(headLength == 0x784 && headLength >= minimumLength(slotCount));
static_assert(offsetOf(3, valueFields[Life]) == 0x4D9);
static_assert(offsetOf(1, valueFields[Gender]) == 0x6B3);
static_assert(offsetOf(4, nameField) == 0x77C);
static_assert(ownsByte(1, 0x6A4) && ownsByte(2, 0x4C1) && !ownsByte(1, 0x4C1) && !ownsByte(4, 0x7A3));
static_assert(minimumLength(1) == 1718 && minimumLength(4) == 1910);
static_assert(nameEnd(1) == 1732 && nameEnd(4) == 1924);

// The commit of a slot sets twelve bytes: A .. A + 5 of the stat block, B .. B + 3, B + 16
// and B + 18 of the profile block (for slot 1, 0x4A9..0x4AE, 0x6A3..0x6A6, 0x6B3, 0x6B5).
constexpr std::array<qint64, commitWriteCount> commitOffsets(int slot)
{
    std::array<qint64, commitWriteCount> offsets{};
    for (std::size_t i = 0; i < commitWriteCount; ++i)
        offsets[i] = offsetOf(slot, commitWrites[i].field);
    return offsets;
}
static_assert(commitOffsets(1)
              == std::array<qint64, commitWriteCount>{0x4A9, 0x4AA, 0x4AB, 0x4AC, 0x4AD, 0x4AE, 0x6A3, 0x6A4, 0x6A5,
                                                      0x6A6, 0x6B3, 0x6B5});
static_assert(commitOffsets(4)
              == std::array<qint64, commitWriteCount>{0x4F1, 0x4F2, 0x4F3, 0x4F4, 0x4F5, 0x4F6, 0x763, 0x764, 0x765,
                                                      0x766, 0x773, 0x775});
static_assert(commitWrites[4].value == Weapon && commitWrites[8].value == std::nullopt);   // A + 4, B + 2
// No commit byte lies past the slot's weapon byte: a file long enough to load the slot holds
// every byte its commit writes.
static_assert([] {
    for (int slot = 1; slot <= slotCount; ++slot) {
        for (const qint64 offset : commitOffsets(slot)) {
            if (offset >= minimumLength(slot))
                return false;
        }
    }
    return true;
}());

} // namespace savelayout

// The attribute values of the selected slot, in savelayout::Entry order. A load stores
// the file's bytes (0..255); a selector stores its position.
using SlotValues = std::array<qint16, savelayout::EntryCount>;
