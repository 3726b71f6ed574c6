#pragma once

#include "gamelayout.h"

#include <QtGlobal>
#include <array>
#include <cstddef>
#include <string_view>

// The four pictures of the game's two custom bodies that the editor replaces, each at a
// fixed byte offset in one of the game's picture archives. The archives are never parsed:
// the base offsets are all the editor knows of them.
namespace pictures {

enum class Region { NewFemaleBackground, NewMaleBackground, NewFemalePortrait, NewMalePortrait };
constexpr int regionCount = 4;

enum class Kind { Background, Portrait };
// The custom body whose picture a region holds: the messages name a region by its body and
// its kind ("新男背景"), so no two regions share both.
enum class Body { NewMale, NewFemale };

struct PictureRegion {
    Region region;
    Body body;
    Kind kind;
    std::u16string_view archive; // relative to GameDir, as the game's platform writes it
    qint64 base;                 // offset of the picture's first byte
    qint64 room;                 // bytes up to the next picture; 0 where nothing is known
    std::string_view keptCopy;   // in the archive's folder (keptFolder): the game's own picture
    std::string_view undoRecord; // in the archive's folder: the bytes imports overwrote (undorecord.h)
};

// Appended to AppDir: the folder that holds, in a folder of its own for each archive, the
// kept copies and undo records of that archive. Versions before that kept the files of
// whatever game was imported into directly here, under the same names.
constexpr std::string_view keptFolder = "\\3";

constexpr std::u16string_view backgroundArchive = gamelayout::backgroundArchive;
constexpr std::u16string_view portraitArchive = gamelayout::portraitArchive;

// In each archive the new-male picture lies just below the new-female one, so its room
// ends where the new-female picture begins. Nothing bounds the new-female pictures.
constexpr std::array<PictureRegion, regionCount> regions = {{
    {Region::NewFemaleBackground, Body::NewFemale, Kind::Background, backgroundArchive, 0x61F3F0, 0, "b.jpg", "b.undo"},
    {Region::NewMaleBackground, Body::NewMale, Kind::Background, backgroundArchive, 0x610580, 0x61F3F0 - 0x610580, "c.jpg",
     "c.undo"},
    {Region::NewFemalePortrait, Body::NewFemale, Kind::Portrait, portraitArchive, 0x25B680, 0, "a.bmp", "a.undo"},
    {Region::NewMalePortrait, Body::NewMale, Kind::Portrait, portraitArchive, 0x24D600, 0x25B680 - 0x24D600, "d.bmp",
     "d.undo"},
}};

constexpr const PictureRegion &regionOf(Region region)
{
    return regions[std::size_t(region)];
}

// The region whose picture begins where a region's room ends: the one an oversized picture
// would overwrite. Nothing for a region without a known room.
constexpr const PictureRegion *regionAfter(const PictureRegion &region)
{
    if (region.room == 0)
        return nullptr;
    for (const PictureRegion &other : regions) {
        if (other.archive == region.archive && other.base == region.base + region.room)
            return &other;
    }
    return nullptr;
}

static_assert(regionOf(Region::NewFemaleBackground).base == 6419440 && regionOf(Region::NewFemaleBackground).base == 0x61F3F0);
static_assert(regionOf(Region::NewMaleBackground).base == 6358400 && regionOf(Region::NewMaleBackground).base == 0x610580);
static_assert(regionOf(Region::NewFemalePortrait).base == 2471552 && regionOf(Region::NewFemalePortrait).base == 0x25B680);
static_assert(regionOf(Region::NewMalePortrait).base == 2414080 && regionOf(Region::NewMalePortrait).base == 0x24D600);
static_assert(regionOf(Region::NewMaleBackground).room == 61040 && regionOf(Region::NewMaleBackground).room == 0xEE70);
static_assert(regionOf(Region::NewMalePortrait).room == 57472 && regionOf(Region::NewMalePortrait).room == 0xE080);
static_assert(regionOf(Region::NewFemaleBackground).keptCopy == "b.jpg" && regionOf(Region::NewMaleBackground).keptCopy == "c.jpg");
static_assert(regionOf(Region::NewFemalePortrait).keptCopy == "a.bmp" && regionOf(Region::NewMalePortrait).keptCopy == "d.bmp");
static_assert([] {
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (std::size_t(regions[i].region) != i)
            return false;
        // A room ends where the next picture of the archive begins.
        if (regions[i].room != 0 && regionAfter(regions[i]) == nullptr)
            return false;
        // Each region's undo record is named for its kept copy, and no two share one.
        if (regions[i].undoRecord.substr(0, 2) != regions[i].keptCopy.substr(0, 2))
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (regions[j].undoRecord == regions[i].undoRecord)
                return false;
        }
    }
    return true;
}(), "each row is its region, its room ends at another region, and its undo record is its own");
static_assert([] {
    for (std::size_t i = 0; i < regions.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (regions[j].body == regions[i].body && regions[j].kind == regions[i].kind)
                return false;
        }
    }
    return true;
}(), "no two regions hold the same body's picture of the same kind: the messages could not tell them apart");

// The window's advice for the new-female background ("最好不要超过68.3K").
constexpr qint64 advisedFemaleBackgroundBytes = 68300 * 1024 / 1000;
static_assert(advisedFemaleBackgroundBytes == 69939);

} // namespace pictures
