/*
 * Builds officer cards for tests from the fake game's slot values and pictures. stockCard gives
 * slot 2's values with appearance 7, costume 3 and no pictures; customCard sets the appearance and
 * adds the new body's portrait and background. withPayload and withTop re-encode a good card with
 * one field changed, and badCards pairs each broken card with the sentence its refusal must
 * contain.
 */
#pragma once

#include "fakegame.h"
#include "officercard.h"
#include "roster.h"

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QCryptographicHash>
#include <QList>
#include <QString>
#include <functional>

// Officer cards for tests: good ones of a stock officer and of the two custom bodies, and bad
// ones, each with the words its refusal must say.
namespace cardsamples {

using officercard::Card;
using Region = pictures::Region;

inline Card stockCard()
{
    Card card;
    card.values = FakeGame::slotValues(2);
    card.values[std::size_t(savelayout::Appearance)] = 7;
    card.costume = 3;
    card.nameText = QStringLiteral("Ab");
    card.nameBytes = QByteArray::fromHex("8260828100000000");
    return card;
}

inline Card customCard(int appearance)
{
    Card card = stockCard();
    card.values[std::size_t(savelayout::Appearance)] = qint16(appearance);
    // Only rosterSize counts as male; any other appearance, rosterSize + 1 in the samples, takes
    // the new female pictures.
    const bool male = appearance == rosterSize;
    card.portrait = FakeGame::pictureBytes(male ? Region::NewMalePortrait : Region::NewFemalePortrait);
    card.background = FakeGame::pictureBytes(male ? Region::NewMaleBackground : Region::NewFemaleBackground);
    return card;
}

// A card whose payload was changed as `change` says, with its checksum made right again:
// what another tool could write.
inline QByteArray withPayload(const Card &card, const std::function<void(QCborMap &)> &change)
{
    QCborMap top = QCborValue::fromCbor(officercard::encode(card)).toMap();
    QCborMap payload = QCborValue::fromCbor(top[QStringLiteral("payload")].toByteArray()).toMap();
    change(payload);
    const QByteArray bytes = payload.toCborValue().toCbor();
    top[QStringLiteral("payload")] = bytes;
    // The hash is taken over the re-encoded payload bytes, so the checksum matches the changed
    // payload.
    top[QStringLiteral("sha256")] = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return top.toCborValue().toCbor();
}

// Sets one top-level key and keeps the payload and sha256 that encode wrote.
inline QByteArray withTop(const Card &card, const QString &key, const QCborValue &value)
{
    QCborMap top = QCborValue::fromCbor(officercard::encode(card)).toMap();
    top[key] = value;
    return top.toCborValue().toCbor();
}

// row names the test row, bytes is the card to read and sentence the words its refusal must say.
struct BadCard {
    const char *row;
    QByteArray bytes;
    QString sentence;
};

inline QList<BadCard> badCards()
{
    QList<BadCard> rows;
    const QByteArray good = officercard::encode(customCard(rosterSize));
    rows.append({"truncated", good.left(good.size() - 100), QStringLiteral("武将卡不完整")});
    QByteArray flipped = good;
    // Flips the lowest bit of the middle byte; the length stays the same.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x01);
    rows.append({"a byte changed", flipped, QStringLiteral("校验和不对")});
    rows.append({"newer version", withTop(stockCard(), QStringLiteral("version"), 2), QStringLiteral("格式版本是 2")});
    rows.append({"not a card", QByteArray("\xFF\xD8\xFF\xE0 a picture"), QStringLiteral("不是武将卡")});
    // Three bytes after a whole card; the sentence gives that count.
    rows.append({"trailing bytes", good + "xyz", QStringLiteral("多出 3 字节")});
    rows.append({"life beyond range", withPayload(stockCard(), [](QCborMap &p) {
        QCborMap values = p[QStringLiteral("values")].toMap();
        // 241 is one past the top of 0..240.
        values[QStringLiteral("life")] = 241;
        p[QStringLiteral("values")] = values;
    }), QStringLiteral("体力是 241，超出了范围 0..240")});
    rows.append({"negative appearance", withPayload(stockCard(), [](QCborMap &p) {
        QCborMap values = p[QStringLiteral("values")].toMap();
        values[QStringLiteral("appearance")] = -1;
        p[QStringLiteral("values")] = values;
    }), QStringLiteral("武将外型是 -1")});
    // Costume 7 is one past 0..6.
    rows.append({"costume beyond range", withPayload(stockCard(), [](QCborMap &p) { p[QStringLiteral("costume")] = 7; })
                                         , QStringLiteral("服装不是 0..6")});
    rows.append({"name of 6 bytes", withPayload(stockCard(), [](QCborMap &p) {
        // Six bytes where the name must have 8.
        p[QStringLiteral("name")] = QCborMap{{QStringLiteral("text"), QStringLiteral("Ab")}, {QStringLiteral("bytes"), QByteArray(6, 'A')}};
    }), QStringLiteral("名字不是 8 个字节")});
    rows.append({"portrait is a JPEG", withPayload(customCard(rosterSize), [](QCborMap &p) {
        // The male background, a 640 X 480 JPEG, put where a 104 X 138 BMP portrait belongs.
        p[QStringLiteral("portrait")] = FakeGame::pictureBytes(Region::NewMaleBackground);
    }), QStringLiteral("头像不是游戏要的104 X 138 的 BMP 图片（它是JPG 图片，640 X 480）")});
    rows.append({"background of another size", withPayload(customCard(rosterSize + 1), [](QCborMap &p) {
        // Appearance rosterSize + 1 is the female body; its portrait, a 104 X 138 BMP, is put in
        // the background.
        p[QStringLiteral("background")] = FakeGame::pictureBytes(Region::NewFemalePortrait);
    }), QStringLiteral("背景图不是游戏要的640 X 480 的 JPG 图片")});
    rows.append({"picture with bytes after it", withPayload(customCard(rosterSize), [](QCborMap &p) {
        // A whole JPEG with four extra bytes after it.
        p[QStringLiteral("background")] = FakeGame::pictureBytes(Region::NewMaleBackground) + "tail";
    }), QStringLiteral("背景图不是一张完整的图片")});
    rows.append({"picture for a stock officer", withPayload(stockCard(), [](QCborMap &p) {
        // A stock card given a portrait of a new body.
        p[QStringLiteral("portrait")] = FakeGame::pictureBytes(Region::NewMalePortrait);
    }), QStringLiteral("外型不是新男或新女")});
    // Five MiB of one repeated byte, with no card structure.
    rows.append({"several megabytes", QByteArray(5 * 1024 * 1024, 'x'), QStringLiteral("这不是武将卡")});
    return rows;
}

} // namespace cardsamples
