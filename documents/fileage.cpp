#include "fileage.h"
#include "filenames.h"
#include "callinthread.h"
#include "constants.h"
#include "paths.h"

#include <QFile>

#include <memory>

#include <sys/stat.h>

namespace {

TFileAge AgeFromStat(const struct stat &st)
{
    TFileAge age;
    age.Device = uint64_t(st.st_dev);
    age.Inode = uint64_t(st.st_ino);
    age.Size = int64_t(st.st_size);
    age.MTimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    // A file at the epoch with inode 0 would read as "not checked"; no real
    // file system hands out inode 0, so this never happens in practice.
    return age;
}

} // namespace

TFileAge GetFileAge(const QString &FileName)
{
    if (FileName.isEmpty())
        return {};
    struct stat st;
    if (::stat(FileNameBytes(FileName).constData(), &st) != 0)
        return {};
    return AgeFromStat(st);
}

std::function<TFileAge(const QString &)> FileAgeQueryHook;

bool QueryFileAge(const QString &FileName, TFileAge &Age, int LimitMs)
{
    // The worker may outlive this call (a hung network mount): it owns its
    // name and writes its answer into shared memory only.
    auto answer = std::make_shared<TFileAge>();
    const QString name = FileName;
    auto query = FileAgeQueryHook ? FileAgeQueryHook : std::function<TFileAge(const QString &)>(GetFileAge);
    const int r = CallInThreadAndWait([answer, name, query] { *answer = query(name); }, LimitMs);
    if (r != CallInThreadDone)
        return false;
    Age = *answer;
    return true;
}

bool FileChangedOutside(const QString &FileName, const TFileAge &RecordedAge, bool Force)
{
    if (FileName.isEmpty() || IsRemotePath(FileName) || FileName.startsWith(u'*'))
        return false;
    if (RecordedAge.IsEmpty())
        return false;
    if (!Force && OnChanged >= 2)
        return false;
    TFileAge now;
    // A file system that does not answer within the limit: no change.
    if (!QueryFileAge(FileName, now))
        return false;
    // A missing file is not a change.
    if (now.IsEmpty())
        return false;
    return !(now == RecordedAge);
}

bool IsRegularFilePath(const QString &Path)
{
    if (Path.isEmpty())
        return false;
    struct stat st;
    if (::stat(FileNameBytes(Path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode);
}
