#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

// Time since the clock started. A double holds every count of nanoseconds below 2^53
// (104 days) exactly.
inline double elapsedUs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e3;
}
inline double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The median of a set of measurements.
inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The count of rounds the command line asks for: its one argument, or the default without one.
// Nullopt for more arguments or a count below 1; the caller prints its usage then.
inline std::optional<int> roundsArgument(const QStringList &args, int defaultRounds)
{
    if (args.size() > 2)
        return std::nullopt;
    if (args.size() < 2)
        return defaultRounds;
    const int rounds = args[1].toInt();
    return rounds >= 1 ? std::optional<int>(rounds) : std::nullopt;
}

// How a measured ratio stands against its target: "(target <= 1.50x: PASS)".
inline QString verdict(double ratio, double target)
{
    return QStringLiteral("(target <= %1x: %2)").arg(target, 0, 'f', 2).arg(ratio <= target ? "PASS" : "MISS");
}
