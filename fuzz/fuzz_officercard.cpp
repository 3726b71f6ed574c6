// The officer card reader over any bytes, and over any payload that carries its right
// checksum (without one nearly every input is refused at once, so the target adds it). A card
// it accepts is written again exactly as it reads, and its values are in their ranges.

#include "fuzzinput.h"
#include "officercard.h"
#include "selectors.h"

#include <QCborMap>
#include <QCryptographicHash>

namespace {

void checkAccepted(const officercard::Card &card)
{
    for (int e = 0; e < savelayout::EntryCount; ++e) {
        const int value = card.values[std::size_t(e)];
        FUZZ_CHECK(value >= 0 && value <= selectors::maximum(selectors::selectorOf(savelayout::Entry(e))));
    }
    FUZZ_CHECK(card.nameBytes.size() == savelayout::nameLength);
    FUZZ_CHECK(!(card.portrait || card.background) || officercard::customBody(card));
    QString problem;
    const std::optional<officercard::Card> again = officercard::decode(officercard::encode(card), &problem);
    FUZZ_CHECK(again.has_value());
    officercard::Card expected = card;
    expected.program = again->program;
    FUZZ_CHECK(*again == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QString problem;
    if (const std::optional<officercard::Card> card = officercard::decode(input, &problem))
        checkAccepted(*card);
    else
        FUZZ_CHECK(!problem.isEmpty());

    // The same bytes as the payload of a card of today's version with its right checksum.
    QCborMap top;
    top.insert(QStringLiteral("kind"), officercard::cardKind);
    top.insert(QStringLiteral("version"), officercard::formatVersion);
    top.insert(QStringLiteral("payload"), input);
    top.insert(QStringLiteral("sha256"), QCryptographicHash::hash(input, QCryptographicHash::Sha256));
    if (const std::optional<officercard::Card> card = officercard::decode(top.toCborValue().toCbor(), &problem))
        checkAccepted(*card);
    return 0;
}
