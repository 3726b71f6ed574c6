// The character table text (the first line of mingzi.txt, any content a player may have
// typed or damaged) against the list the character table window shows, the lookup of one
// character and the code each name box takes. The first byte gives the length (0..3 UTF-16
// units) of the looked-up text, the next bytes that text, the rest the table.

#include "chartable.h"
#include "fuzzinput.h"
#include "namecodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString character = input.utf16(input.byte() % 4);
    const QString table = input.restUtf16();

    // The list: a blank and the first character of every record, a short last one too.
    const QString list = chartable::listText(table);
    const qsizetype records = (table.size() + chartable::recordLength - 1) / chartable::recordLength;
    FUZZ_CHECK(list.size() == 2 * records);
    for (qsizetype r = 0; r < records; ++r)
        FUZZ_CHECK(list[2 * r] == u' ' && list[2 * r + 1] == table[r * chartable::recordLength]);

    // The lookup: the characters after the last record of a one-character text.
    std::optional<QString> expected;
    if (character.size() == 1) {
        for (qsizetype i = 0; i < table.size(); i += chartable::recordLength) {
            if (table[i] == character[0])
                expected = table.mid(i + 1, chartable::codeLength);
        }
    }
    const std::optional<QString> code = chartable::lookup(table, character);
    FUZZ_CHECK(code == expected);

    // The name boxes: the first follows the table over a built-in code; the others never read it.
    for (int position = 1; position <= namecodes::positionCount; ++position) {
        const std::optional<QString> boxCode = namecodes::codeForBox(position, character, table);
        if (position == 1 && code)
            FUZZ_CHECK(boxCode == code);
        if (position > 1)
            FUZZ_CHECK(boxCode == namecodes::codeForBox(position, character, QString()));
        if (boxCode && !(position == 1 && code))
            FUZZ_CHECK(boxCode->size() == 4);
    }
    return 0;
}
