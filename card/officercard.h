#pragma once

#include "paths.h"
#include "pictureregions.h"
#include "savelayout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

// An officer card: one custom officer in a file of its own, to keep, to trade and to bring
// into any slot of any save. It is CBOR (RFC 8949), which Qt reads and writes itself and any
// language has a reader for:
//
//   { "kind": "varnow-officer-card", "version": 1,
//     "payload": <byte string: the CBOR encoding of the map below>,
//     "sha256": <byte string: SHA-256 of exactly the payload's bytes> }
//   payload: { "program": "4.2",
//              "values": { "appearance", "weapon", "moveset", "voice", "life", "peerless",
//                          "attack", "defence", "items", "gender": unsigned integers },
//              "costume": unsigned integer,
//              "name": { "text": text string, "bytes": byte string of 8 (as the save holds them) },
//              "portrait": byte string (BMP), "background": byte string (JPEG) }
//
// The payload travels as bytes so that its checksum covers exactly what was written, with no
// question of how a reader orders a map. The pictures are there only for the two custom
// bodies (新男, 新女), whose pictures live in the game's archives rather than in the save.
namespace officercard {

inline const QString fileEnding = QStringLiteral(".vwo");
inline const QString cardKind = QStringLiteral("varnow-officer-card");
constexpr int formatVersion = 1;

// The keys of the ten values, in savelayout::Entry order.
constexpr std::array<std::string_view, savelayout::EntryCount> valueKeys = {
    "appearance", "weapon", "moveset", "voice", "life", "peerless", "attack", "defence", "items", "gender"};

// A card holds at most two pictures of at most the window the editor reads a picture from;
// anything much larger is no card, and is refused before it is read.
constexpr qint64 maxCardBytes = 2 * 1024 * 1024 + 64 * 1024;

struct Card {
    SlotValues values{};
    int costume = 0;
    QString nameText;        // as the editor read the name; the bytes are what is written
    QByteArray nameBytes;    // savelayout::nameLength bytes
    std::optional<QByteArray> portrait;
    std::optional<QByteArray> background;
    QString program;         // the version of the editor that wrote it

    friend bool operator==(const Card &, const Card &) = default;
};

// The custom body a card's appearance names; nothing for a stock officer.
std::optional<pictures::Body> customBody(const Card &card);
// The region of the body's picture of that kind.
pictures::Region regionFor(pictures::Body body, pictures::Kind kind);

// Why a picture cannot go into the region as it is (no whole JPEG or BMP of the region's
// size, or larger than the region); nothing when it can.
std::optional<QString> pictureProblem(pictures::Region region, const QByteArray &picture);

QByteArray encode(const Card &card);

// The card the bytes hold; nothing when they hold none, and `problem` then says in one
// sentence what is wrong (truncated, a wrong checksum, a newer version, a value out of range,
// a picture that is no JPEG or BMP of its region's size).
std::optional<Card> decode(QByteArrayView bytes, QString *problem);

// Reading and writing a card file. The read refuses a file beyond maxCardBytes unread.
std::optional<Card> readFile(const QString &pathText, const paths::WinePrefixes &prefixes, QString *problem);
// Nothing when the file was written whole; otherwise why not (the old file, if any, stays).
std::optional<QString> writeFile(const QString &pathText, const Card &card, const paths::WinePrefixes &prefixes);

// The name filter that lists cards ("*.[vV][wW][oO]"): a card from a system that wrote its
// ending in capitals is one too, and a folder listing on Linux matches case exactly.
QString namePattern();

// A file name for a card of this officer: the name less what a file name cannot hold, or
// "武将" for a name with nothing left, with the card's ending.
QString fileNameFor(const QString &officerName);
// A path in the folder for that name that names no file yet ("赵云 (2).vwo").
QString freePathIn(const QString &folderPathText, const QString &fileName);

// The library: the folder of cards beside the program, each card with what the window lists.
inline const QString libraryFolder = QStringLiteral("\\武将库");
struct LibraryEntry {
    QString path;               // as the program names it
    std::optional<Card> card;   // nothing: `problem` says why it cannot be used
    QString problem;
};
// The cards of the folder, by file name; a missing folder holds none.
QList<LibraryEntry> listLibrary(const QString &folderPathText);

} // namespace officercard
