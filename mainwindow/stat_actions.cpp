/*
 * Keeps one usage state for the whole process, built on first use: a sorted list of the table
 * names not yet recorded and a bit set sized to the table. IncUsage finds a name in that list by
 * binary search, sets the name's table bit through BitOfName's linear scan, then drops the name
 * from the list. Each name therefore costs the scan at most once per run. GetUsageString packs the
 * bits with zlib and Base64. Reset rebuilds both parts together.
 */
#include "stat_actions.h"

#include "actioncatalogue_gen.h"
#include "services.h"

#include <algorithm>
#include <vector>

#include <zlib.h>

namespace {

struct TUsageState
{
    std::vector<QString> Pending; // names not yet recorded, sorted ordinally
    QByteArray Bits;

    TUsageState() { Reset(); }

    void Reset()
    {
        Pending.clear();
        // Null entries are reserved slots: they get no pending name, so their bits can never be
        // set.
        for (const char16_t *name : UsageTableNames)
            if (name)
                Pending.push_back(QString::fromUtf16(name));
        // The order must match the comparison IncUsage gives lower_bound, or the search would miss
        // names.
        std::sort(Pending.begin(), Pending.end(),
                  [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
        // (327 + 7) / 8 = 41 bytes, all zero.
        Bits = QByteArray((UsageTableSize + 7) / 8, '\0');
    }
};

TUsageState &State()
{
    // A function-local static, created on the first call and shared by every TActionUse method.
    static TUsageState state;
    return state;
}

} // namespace

int TActionUse::ByteCount() { return (UsageTableSize + 7) / 8; }

int TActionUse::BitOfName(const QString &ActionName)
{
    for (int i = 0; i < UsageTableSize; ++i)
        if (UsageTableNames[i] && ActionName == QStringView(UsageTableNames[i]))
            return i;
    return -1;
}

void TActionUse::IncUsage(const QString &ActionName)
{
    TUsageState &s = State();
    const auto less = [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; };
    const auto it = std::lower_bound(s.Pending.begin(), s.Pending.end(), ActionName, less);
    if (it == s.Pending.end() || *it != ActionName)
        return;
    const int bit = BitOfName(ActionName);
    if (bit >= 0)
        s.Bits[bit / 8] = char(quint8(s.Bits[bit / 8]) | (1u << (bit % 8)));
    // With the name removed, a second use of it returns at the lookup above.
    s.Pending.erase(it);
}

bool TActionUse::IsUsageEmpty()
{
    const QByteArray &bits = State().Bits;
    return std::all_of(bits.begin(), bits.end(), [](char c) { return c == 0; });
}

QByteArray TActionUse::UsageBits() { return State().Bits; }

QString TActionUse::GetUsageString()
{
    if (IsUsageEmpty())
        return {};
    const QByteArray &bits = State().Bits;
    // compressBound gives the worst-case output size; compress2 then overwrites size with the real
    // length, hence the truncate.
    uLongf size = compressBound(uLong(bits.size()));
    QByteArray packed(int(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(bits.constData()),
                  uLong(bits.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    packed.truncate(int(size));
    return QString::fromLatin1(packed.toBase64());
}

void TActionUse::Reset() { State().Reset(); }

void InstallUsageStringHook() { UsageStringHook = [] { return TActionUse::GetUsageString(); }; }
