#include "hextext.h"

namespace {
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return 0;
}
} // namespace

int HexToInt(QStringView text)
{
    // Unsigned arithmetic keeps texts of eight or more digits defined; callers pass at most five.
    quint32 result = 0;
    for (QChar c : text)
        result = result * 16u + quint32(digitValue(c));
    return int(result);
}
