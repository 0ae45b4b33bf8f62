/*
 * Unit tests for the editor's utility layer: sorted, record and notifier lists, character sets,
 * string and search helpers, URL and mail detection, case-insensitive key comparison, raw-byte
 * Unicode detection, saving objects to an INI file, freeing objects attached to string lists,
 * input hooks, and the private temp folder. Each test builds its own objects. The shared state
 * touched is the global hook table, which is reset to {}, and XDG_RUNTIME_DIR, which is put back
 * at the end.
 */
#include "easyclasses.h"
#include "easystrings.h"
#include "easyutils.h"
#include "faststrings.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

TEST(EasySortedList, AddFindAndDuplicates)
{
    TEasySortedList<int> list;
    for (int v : {30, 10, 20})
        list.Add(v);
    EXPECT_EQ(list.Items(), (std::vector<int>{10, 20, 30}));
    // By default a duplicate is not inserted and Add returns the index of the existing entry.
    EXPECT_EQ(list.Add(20), 1);  // ignored: existing index
    EXPECT_EQ(list.Count(), 3);
    int index = -1;
    EXPECT_FALSE(list.Find(25, index));
    // A failed Find still reports where 25 would go: before 30, at index 2.
    EXPECT_EQ(index, 2);  // insertion position
    EXPECT_EQ(list.IndexOf(30), 2);
    EXPECT_EQ(list.IndexOfKey(10), 0);

    list.SetDuplicates(TDuplicates::dupError);
    try {
        list.Add(10);
        FAIL() << "no error";
    } catch (const EEasyListError &e) {
        EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add(20);
    EXPECT_EQ(list.Items(), (std::vector<int>{10, 20, 20, 30}));
    EXPECT_TRUE(list.Find(20, index));
    EXPECT_EQ(index, 1);  // the first of the equal entries

    // Unsorted: appends and searches by identity; switching on sorts.
    list.SetSorted(false);
    // An unsorted list appends at the end. Turning sorting back on re-sorts, which moves 5 to the
    // front.
    list.Add(5);
    EXPECT_EQ(list.IndexOf(5), 4);
    list.SetSorted(true);
    EXPECT_EQ(list.Get(0), 5);
}

TEST(EasySortedList, FindNearestAndRanges)
{
    TEasySortedList<int> empty;
    int index = -1;
    // An empty list reports false with index 0.
    EXPECT_FALSE(empty.FindNearest(3, index));
    EXPECT_EQ(index, 0);

    TEasySortedList<int> list;
    for (int v = 0; v < 100; v += 10)
        list.Add(v);
    EXPECT_TRUE(list.FindNearest(40, index));
    EXPECT_EQ(index, 4);
    // Not found: the value lies after entry lo and before entry lo + 2 (or
    // after the last entry).
    for (int probe : {1, 35, 55, 95}) {
        ASSERT_FALSE(list.FindNearest(probe, index)) << probe;
        EXPECT_LE(list[index], probe) << probe;
        if (index + 2 < list.Count())
            EXPECT_GT(list[index + 2], probe) << probe;
    }
    // Removes three entries from index 2: 20, 30 and 40. DeleteRange(0, 0) after it changes
    // nothing.
    list.DeleteRange(2, 3);
    EXPECT_EQ(list.Items(), (std::vector<int>{0, 10, 50, 60, 70, 80, 90}));
    list.DeleteRange(0, 0);
    try {
        // Five plus three passes the seven entries, and the error names the start index.
        list.DeleteRange(5, 3);
        FAIL() << "no error";
    } catch (const EEasyListError &e) {
        EXPECT_STREQ(e.what(), "List Index out of bounds Index: 5");
    }
}

TEST(EasyRecordList, GrowGetDelete)
{
    struct Rec {
        int a;
        int b;
    };
    // Each slot has the fixed size given here. Add copies the record and returns its index.
    TEasyRecordList list(sizeof(Rec));
    for (int i = 0; i < 100; ++i) {
        const Rec r{i, -i};
        EXPECT_EQ(list.Add(&r), i);
    }
    EXPECT_GE(list.Capacity(), 100);
    // Adding null appends a slot that reads back as zero.
    list.Add(nullptr);
    EXPECT_EQ(static_cast<Rec *>(list.Get(100))->a, 0);
    list.Delete(0);
    EXPECT_EQ(static_cast<Rec *>(list.Get(0))->a, 1);
    EXPECT_EQ(list.Count(), 100);
    // Get accepts an index equal to Count and returns the next free slot. One past that throws.
    EXPECT_NE(list.Get(list.Count()), nullptr);  // the next free slot
    EXPECT_THROW(list.Get(list.Count() + 1), EEasyListError);
    EXPECT_THROW(list.Delete(list.Count()), EEasyListError);
    list.SetCount(3);
    EXPECT_EQ(list.Count(), 3);
    list.Clear();
    // Clear releases the storage, so capacity drops to zero.
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(EasyNotifierList, RegisterOnceAndSurviveRemoval)
{
    TEasyNotifierList list;
    QStringList calls;
    int a = 0, b = 0;
    list.AddItem(&a, 1, [&](void *, int p) { calls << QString("a%1").arg(p); });
    list.AddItem(&b, 1, [&](void *, int p) {
        calls << QString("b%1").arg(p);
        list.DeleteItem(&b, 1);  // unregisters while being called
    });
    // A second AddItem with the same pointer and id replaces the first handler, so the count stays
    // 2. The replacement is called after b here.
    list.AddItem(&a, 1, [&](void *, int p) { calls << QString("A%1").arg(p); });  // replaces a
    EXPECT_EQ(list.Count(), 2);
    // b removes itself while being called, yet A is still reached, and only one item is left
    // afterwards.
    list.SendNotification(nullptr, 7);
    EXPECT_EQ(calls, QStringList({"b7", "A7"}));
    EXPECT_EQ(list.Count(), 1);

    QStringList removed;
    list.AddItem(&b, 2, {}, [&](void *) {
        removed << "b";
        list.DeleteItem(&b, 2);
    });
    list.AddItem(&a, 2, {}, [&](void *) { removed << "a"; });
    // BeforeDestroy calls the removal handlers, here in reverse of their registration: a, then b.
    list.BeforeDestroy(nullptr);
    EXPECT_EQ(removed, QStringList({"a", "b"}));
}

TEST(EasyUtils, CharacterSets)
{
    const auto members = [](const TEasyCharSet &set) {
        QString s;
        // Only printable ASCII 33 to 126 is listed, so the expected strings are exact.
        for (int c = 33; c < 127; ++c)
            if (set.test(size_t(c)))
                s += QChar(c);
        return s;
    };
    EXPECT_EQ(members(WordChars), "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(members(PunctuationChars), "!\"#$%&()*+,-./:;<=>?@[\\]^{|}");
    EXPECT_EQ(members(UrlChars), "%&-./:=?@~");
    EXPECT_EQ(SpaceChars.count(), 32u);
    EXPECT_FALSE(SpaceChars.test(0));
    // 0x161 has the low byte of 'a', yet the test fails it: sets cover units up to 255 only.
    EXPECT_FALSE(IsCharInSet(QChar(0x100 + 'a'), WordChars));  // never above 255
}

TEST(EasyUtils, StringHelpers)
{
    // Results are 1-based with 0 for no match. A start below 1 searches from the beginning, and an
    // empty pattern finds nothing.
    EXPECT_EQ(SearchFrom(u"ab", u"xabab", 3), 4);
    EXPECT_EQ(SearchFrom(u"ab", u"xabab", -5), 2);
    EXPECT_EQ(SearchFrom(u"zz", u"xabab", 1), 0);
    EXPECT_EQ(SearchFrom(u"", u"x", 1), 0);
    // Searching back from 5 finds the match at 4; from 3 it finds the one at 2; from 1 it finds
    // none.
    EXPECT_EQ(SearchBackFrom(u"ab", u"xabab", 5), 4);
    EXPECT_EQ(SearchBackFrom(u"ab", u"xabab", 3), 2);
    EXPECT_EQ(SearchBackFrom(u"ab", u"xabab", 1), 0);

    struct Case {
        QString in, out;
    };
    for (const Case &c : {Case{"text\r\n", "text"}, Case{"text\n\n", "text"}, Case{"text\r\r", "text"},
                          Case{"t\n\r\n", "t\n"}, Case{"\n", ""}, Case{"x", "x"}})
        EXPECT_EQ(RemoveTrailingLineBreak(c.in), c.out) << c.in.toStdString();
    for (const Case &c : {Case{"'hello',", "hello"}, Case{"!?.,", ""}, Case{" ~a_b~ ", "~a_b~"}})
        EXPECT_EQ(TrimPunctuation(c.in), c.out) << c.in.toStdString();
    // Spaces and tabs are trimmed, but the \x01 on the next check stops the trim.
    EXPECT_EQ(TrimRightBlanks(QString("ab \t ")), "ab");
    EXPECT_EQ(TrimRightBlanks(QString("ab\x01 ")), QString("ab\x01"));
    // The position is 1-based: the x after three blanks is 4.
    EXPECT_EQ(FirstNonBlankPos("   x"), 4);
    EXPECT_EQ(FirstNonBlankPos("\tx"), 1);
    QString padded = "ab";
    PadRightTo(padded, 4);
    EXPECT_EQ(padded, "ab  ");
    EXPECT_EQ(RemoveCharsInSet("a-b_c", WordChars), "");
    EXPECT_EQ(RemoveCharsInSet("a, b!", PunctuationChars), "a b");
    // Quotes are stripped only when both ends have one, even if they differ.
    EXPECT_EQ(UnquoteText("'x\""), "x");
    EXPECT_EQ(UnquoteText("'x"), "'x");
    // Appends a slash to a non-empty path and leaves an empty one empty.
    EXPECT_EQ(AddBackslash("a"), "a/");
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(StrToHex(QByteArray("\x01\xAB", 2)), "01AB");
    // A trailing odd digit is dropped, so "01ab0" gives two bytes.
    EXPECT_EQ(HexToStr("01ab0"), QByteArray("\x01\xAB", 2));
}

TEST(EasyUtils, UrlAndMailTests)
{
    struct Case {
        const char *text;
        bool mail, url;
    } cases[] = {
        {"mailto:x", true, true},        {"me@host.org", true, true},  {"me@host", false, false},
        {"a@b@c.d", false, false},       {"me@.org", false, false},    {"me@_x.org", true, true},
        {"www.site.org", false, true},   {"HTTPS://x", false, true},   {"gopher://x", false, true},
        {"file://x", false, true},       {"site.org", false, false},   {"me@", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsEMailText(c.text), c.mail) << c.text;
        EXPECT_EQ(IsUrlText(c.text), c.url) << c.text;
    }
}

// The key comparison of the case-insensitive lists compares whole UTF-16
// units and orders exactly as the sort does.
TEST(EasyUtils, FastCompareTextWholeUnits)
{
    const QString s = QString::fromUtf8("\u0161");  // š, low byte 0x61 = 'a'
    const QString a = "a";
    EXPECT_NE(FastCompareText(s, a.data(), 1), 0);
    // Accented letters fold across case, so é T é matches É t É.
    EXPECT_EQ(FastCompareText(QString::fromUtf8("\u00e9T\u00e9"), QString::fromUtf8("\u00c9t\u00c9").data(), 3), 0);
    EXPECT_LT(FastCompareText(u"abc", QString("ABD").data(), 3), 0);
    EXPECT_EQ(FastCompareText(u"abc", QString("ABCDEF").data(), 3), 0);
    // With the length 3, the shorter "ab" sorts before "ABC".
    EXPECT_LT(FastCompareText(u"ab", QString("ABC").data(), 3), 0);
    // FastCompareStr keeps case, so "a" and "A" differ.
    EXPECT_GT(FastCompareStr(u"b", QString("a").data(), 1), 0);
    EXPECT_NE(FastCompareStr(u"a", QString("A").data(), 1), 0);

    // Sorting with EasyCompareText, then searching each key by bisection with
    // FastCompareText, finds every key.
    QStringList keys = {"zeta", "Alpha", QString::fromUtf8("\u0161ip"), "apple", QString::fromUtf8("\u00c9cole"),
                        "_under", "beta", QString::fromUtf8("\u0430\u0431"), "-dash", "Zulu"};
    // Bisection only finds every key if FastCompareText orders exactly as EasyCompareText sorted.
    std::sort(keys.begin(), keys.end(), [](const QString &x, const QString &y) { return EasyCompareText(x, y) < 0; });
    for (const QString &key : keys) {
        int lo = 0, hi = int(keys.size()) - 1, found = -1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const int c = FastCompareText(keys[mid], key.data(), int(key.size()));
            if (c == 0) {
                found = mid;
                break;
            }
            (c < 0 ? lo = mid + 1 : hi = mid - 1);
        }
        EXPECT_GE(found, 0) << key.toStdString();
    }
}

TEST(EasyUtils, UnicodeTextNeedsNoDoubt)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool unicode;
    } cases[] = {
        {"ascii as le", QByteArray("a\0b\0c\0", 6), true},
        {"le, some cyrillic", QByteArray("a\0b\0\x30\x04", 6), true},
        {"le, mostly cyrillic", QByteArray("a\0\x30\x04\x31\x04", 6), false},
        {"all cyrillic le (no nul byte)", QByteArray("\x30\x04\x31\x04", 4), false},
        {"short ansi", "ok", false},
        {"utf-8", "\xC3\xA9t\xC3\xA9", false},
        {"control unit", QByteArray("\x01\0a\0", 4), false},
        {"single byte", "a", false},
    };
    // Only the first two byte strings count as unpaired UTF-16 little-endian text. Mostly
    // non-Latin units, text with no nul byte, control units, UTF-8 and odd lengths do not.
    for (const Case &c : cases)
        EXPECT_EQ(IsUnicodeText(c.bytes), c.unicode) << c.name;

    QBuffer marked;
    marked.setData(QByteArray("\xFE\xFF\0a", 4));
    marked.open(QIODevice::ReadOnly);
    int bom = 0;
    EXPECT_TRUE(IsUnicodeStream(marked, bom));
    // The mark FE FF, read as a little-endian 16-bit number, is 0xFFFE. The stream is left just
    // past those two bytes.
    EXPECT_EQ(bom, 0xFFFE);
    EXPECT_EQ(marked.pos(), 2);
}

namespace {
struct Sample : TEasyPersistent {
    QString name = "n";
    int size = 1;
    bool flag = false;
    // Sends each property to the writer under a fixed key. ReadProperty below ignores keys it does
    // not know.
    void WriteProperties(const TPropertyWriter &write) const override
    {
        write("Name", name);
        write("Size", size);
        write("Flag", flag);
    }
    void ReadProperty(const QString &key, const QVariant &value) override
    {
        if (key == "Name")
            name = value.toString();
        else if (key == "Size")
            size = value.toInt();
        else if (key == "Flag")
            flag = value.toBool();
    }
};
} // namespace

TEST(EasyUtils, ObjectsThroughIniFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("objects.txt");
    Sample a;
    // A name with an equals sign, a blank and a non-ASCII letter must survive the round trip.
    a.name = QString::fromUtf8("caf\u00e9 = x");
    a.size = 42;
    a.flag = true;
    SaveObjectToIniFile(a, file, "Sample");
    // Saving the same section twice must still load back one correct object.
    SaveObjectToIniFile(a, file, "Sample");
    Sample b;
    LoadObjectFromIniFile(b, file, "Sample");
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.size, 42);
    EXPECT_TRUE(b.flag);

    // A missing section or a damaged value leaves the object as it is.
    Sample c;
    LoadObjectFromIniFile(c, file, "Other");
    EXPECT_EQ(c.size, 1);
    {
        TEasyIniFile ini(file);
        ini.WriteString("Sample", "00FF");
    }
    LoadObjectFromIniFile(c, file, "Sample");
    EXPECT_EQ(c.size, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("never.txt")));
    LoadObjectFromIniFile(c, dir.filePath("never.txt"), "Sample");
    // Loading from a file that does not exist must not create it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("never.txt")));
}

// The objects of a string list's lines are deleted once each, the list is
// emptied, and the "And" form deletes the list too.
TEST(EasyUtils, FreeStringsObjectsDeletesEachLinesObject)
{
    struct Counted {
        int *alive;
        // Counts live objects, so the test can see that each one was destroyed once.
        explicit Counted(int *a) : alive(a) { ++*alive; }
        ~Counted() { --*alive; }
    };
    int alive = 0;
    TFastStringList list;
    list.AddObject(QStringLiteral("a"), new Counted(&alive));
    list.Add(QStringLiteral("none"));
    list.AddObject(QStringLiteral("b"), new Counted(&alive));
    ASSERT_EQ(alive, 2);
    // The line without an object is skipped, and the list is emptied.
    FreeStringsObjects<Counted>(list);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(list.Count(), 0);

    auto *lines = new TEasyStrings;
    lines->SetText(QStringLiteral("x\ny\nz"));
    lines->PutObject(0, new Counted(&alive));
    lines->PutObject(2, new Counted(&alive));
    ASSERT_EQ(alive, 2);
    FreeStringsAndObjects<Counted>(lines);
    EXPECT_EQ(alive, 0);
    // A null list pointer is accepted.
    FreeStringsAndObjects<Counted>(static_cast<TFastStringList *>(nullptr));
}

TEST(EasyUtils, HooksAndPrivateTempDir)
{
    EXPECT_FALSE(IsAltDown());
    EasyUtilsHooks().IsAltDown = [] { return true; };
    EXPECT_TRUE(IsAltDown());
    EasyUtilsHooks() = {};
    // The mask keeps the low seven bits, so 0xFFFF becomes 0x7F.
    EXPECT_EQ(MaskShiftState(0xFFFF), 0x7F);

    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString temp = GetTempDir();
    EXPECT_EQ(temp, runtime.path() + "/vellumo");
    // The folder is made under XDG_RUNTIME_DIR with no read access for group or others and no
    // write access for others.
    EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther), 0);
    // A folder of that name open to others is refused.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                    | QFile::WriteOther | QFile::ExeOther);
    EXPECT_TRUE(GetTempDir().isEmpty());
    qputenv("XDG_RUNTIME_DIR", saved);
}
