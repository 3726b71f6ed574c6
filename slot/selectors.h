#pragma once

#include "message.h"
#include "savelayout.h"

#include <QList>

#include <QString>
#include <optional>

// The eleven value selectors (scroll bars 1..11): their ranges, the text each position
// shows, and the slot value each one edits.
namespace selectors {

constexpr int count = 11;
constexpr int appearance = 1;
constexpr int weapon = 2;
constexpr int costume = 11;

// Upper end of the selector's range; every range starts at 0.
int maximum(int selector);

// The text the selector's value label shows for position v.
QString text(int selector, int v);

// The slot value a selector edits; the costume selector edits none.
std::optional<savelayout::Entry> entry(int selector);

// The selector that shows a slot value (the order in which loading moves them is 1..10).
int selectorOf(savelayout::Entry entry);

// The model-file stem of an appearance; the two custom bodies (42, 43) have none.
std::optional<QString> modelStem(int appearance);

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
