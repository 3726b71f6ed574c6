#pragma once

#include "twips.h"

#include <QRect>
#include <array>
#include <cstddef>

// The rows of a window's design table: each control's design name, which stays its object name
// so that tests and accessibility find it, and its place in twips.
namespace designtable {

struct Place {
    int left, top, width, height;
};

constexpr QRect rectOf(const Place &p)
{
    return twips::rect(p.left, p.top, p.width, p.height);
}

// A control that shows no caption of the design's (a list, a drop-down list, a picture).
struct Area {
    const char *name;
    Place place;
};

struct Control {
    const char *name;
    const char *caption;
    Place place;
};

struct Box {
    const char *name;
    Place place;
    int maxLength;   // 0: no limit
};

// A table of rows with a key of an enum: true when row i has key i, so the key indexes it.
template <typename Row, std::size_t n, typename Key> constexpr bool indexedBy(const std::array<Row, n> &rows, Key Row::*key)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (std::size_t(rows[i].*key) != i)
            return false;
    }
    return true;
}

} // namespace designtable
