// Slot values from a save buffer of any length and content, for any slot number: the
// values are the file's bytes at the slot's offsets, or nothing when the file is too short
// or the slot does not exist. The first four bytes give the slot and the recorded file
// length (which may differ from the bytes held, as for a file that shrank).

#include "fuzzinput.h"
#include "saveslot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const int slot = int(int8_t(input.byte()));
    const uint8_t lengthMode = input.byte();
    const uint16_t lengthDelta = uint16_t(input.byte() | (input.byte() << 8));
    SaveBuffer buffer;
    // Short inputs are padded up to a real save's head so that the slots lie inside it.
    buffer.head = input.rest();
    if (lengthMode & 1)
        buffer.head.append(QByteArray(2048 - std::min<qsizetype>(buffer.head.size(), 2048), char(lengthMode)));
    buffer.length = (lengthMode & 2) ? buffer.head.size() + (lengthMode & 4 ? -qint64(lengthDelta) : qint64(lengthDelta))
                                     : buffer.head.size();

    const std::optional<SlotValues> values = saveslot::values(buffer, slot);
    const bool inRange = slot >= 1 && slot <= savelayout::slotCount;
    const bool longEnough = inRange && buffer.length >= savelayout::minimumLength(slot)
                            && buffer.head.size() >= savelayout::minimumLength(slot);
    FUZZ_CHECK(values.has_value() == longEnough);
    if (values) {
        for (std::size_t e = 0; e < values->size(); ++e) {
            const qint64 offset = savelayout::offsetOf(slot, savelayout::valueFields[e]);
            FUZZ_CHECK((*values)[e] == quint8(buffer.head[offset]));
        }
    }
    return 0;
}
