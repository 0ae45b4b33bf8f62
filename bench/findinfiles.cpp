// Find in files over a tree: fif-search FOLDER MASKS PATTERN [regex|literal]
// [case] prints "matches=N files=M"; fif-replace FOLDER FIND REPLACEMENT
// rewrites every file as Replace All does and prints "replacements=N".
#include "benchcase.h"

#include "findinfiles.h"

#include <cstdio>

namespace {

int FifSearch(const QStringList &Args)
{
    if (Args.size() < 3)
        return 2;
    TFifOptions o;
    o.Folder = Args[0];
    o.Masks = Args[1];
    o.Search = Args[2];
    o.RegExpr = Args.value(3) != QStringLiteral("literal");
    o.MatchCase = Args.value(4) == QStringLiteral("case");
    o.Detailed = false;
    qint64 matches = 0, files = 0;
    RunFindInFiles(o, [&](const TFifFileResult &R) {
        matches += R.MatchCount;
        files += R.MatchCount > 0 ? 1 : 0;
    });
    std::printf("matches=%lld files=%lld\n", matches, files);
    return 0;
}

int FifReplace(const QStringList &Args)
{
    if (Args.size() < 3)
        return 2;
    TFifOptions o;
    o.Folder = Args[0];
    o.Search = Args[1];
    o.Replace = Args[2];
    o.MatchCase = true;
    o.Type = TSearchType::stReplaceAll;
    qint64 replaced = 0, skipped = 0;
    RunFindInFiles(o, [&](const TFifFileResult &R) {
        replaced += R.Replacements;
        skipped += R.State == TFifFileState::NotWritten ? 1 : 0;
    });
    std::printf("replacements=%lld skipped=%lld\n", replaced, skipped);
    return 0;
}

} // namespace

VELLUMO_BENCH("fif-search", FifSearch);
VELLUMO_BENCH("fif-replace", FifReplace);
