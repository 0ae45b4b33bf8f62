#pragma once
// Which commands were used during this run: one bit per name of the frozen
// usage table (usagetable.txt), set the first time an action of that name
// executes. At exit the bit set goes, compressed and Base64-encoded, into the
// setting ActionStat (foundation's UsageStringHook, installed by
// InstallUsageStringHook).
#include <QByteArray>
#include <QString>

class TActionUse
{
public:
    // Number of bytes of the bit set: the table's slots rounded up to whole
    // bytes (41 for 327 slots).
    static int ByteCount();

    // Records one use of ActionName: sets the bit of its first slot in the
    // table. Names are compared with their letter case; an unknown name, a
    // reserved slot and a name already recorded in this run change nothing.
    static void IncUsage(const QString &ActionName);

    // The bit set compressed with zlib at the default level (a stream with
    // header and check value) and encoded as Base64 with "=" padding, on one
    // line; empty while no bit is set.
    static QString GetUsageString();

    // True while every byte of the bit set is zero.
    static bool IsUsageEmpty();

    // The raw bit set: bit i is bit (i mod 8) of byte (i div 8), counted from
    // the least significant bit.
    static QByteArray UsageBits();

    // The bit number of a name, -1 when the table has no such name.
    static int BitOfName(const QString &ActionName);

    // Clears the bit set and makes every name pending again (a new run; tests).
    static void Reset();
};

// Installs GetUsageString as foundation's UsageStringHook, so the settings
// save stores this run's usage as ActionStat.
void InstallUsageStringHook();
