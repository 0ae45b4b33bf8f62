// Usage statistics: which commands a run used, as the stored text.
#include "dataactions.h"
#include "services.h"
#include "stat_actions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include <zlib.h>

namespace {

// The usage record is static and shared by every test, so it is cleared before and after each
// test. The service hooks are reset after each test as well.
class Usage : public ::testing::Test
{
protected:
    void SetUp() override { TActionUse::Reset(); }
    void TearDown() override
    {
        TActionUse::Reset();
        ResetServiceHooks();
    }
};

// Bits count from the lowest bit of byte 0. Bit 9, for example, is mask 2 in byte 1.
bool BitSet(const QByteArray &Bits, int Bit) { return (quint8(Bits.at(Bit / 8)) >> (Bit % 8)) & 1; }

// Undoes the stored text: base64, then zlib, into a 4096-byte buffer cut to the real size. It
// returns an empty array when uncompress fails.
QByteArray Unpack(const QString &Text)
{
    const QByteArray packed = QByteArray::fromBase64(Text.toLatin1());
    QByteArray out(4096, '\0');
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(packed.constData()),
                   uLong(packed.size())) != Z_OK)
        return {};
    out.truncate(int(size));
    return out;
}

TEST_F(Usage, AnIdleRunGivesAnEmptyText)
{
    EXPECT_TRUE(TActionUse::IsUsageEmpty());
    EXPECT_EQ(TActionUse::GetUsageString(), QString());
    // The record is 41 bytes, that is 328 bits. The highest bit in the table, 326, fits inside
    // them.
    EXPECT_EQ(TActionUse::UsageBits(), QByteArray(41, '\0'));
    // Unknown names, names that differ in case and reserved slots set nothing.
    for (const char *name : {"ActNothing", "actfilenew", "ACTFILENEW", "ActFileNew ", "", "-", "ActUserTool2"})
        TActionUse::IncUsage(QString::fromLatin1(name));
    EXPECT_TRUE(TActionUse::IsUsageEmpty());
    EXPECT_EQ(TActionUse::GetUsageString(), QString());
}

TEST_F(Usage, RepeatedUseEncodesLikeOneUse)
{
    TActionUse::IncUsage(QStringLiteral("ActFileNew"));
    const QString once = TActionUse::GetUsageString();
    TActionUse::IncUsage(QStringLiteral("ActFileNew"));
    // The record keeps one bit per command and no count, so a second use changes nothing.
    EXPECT_EQ(TActionUse::GetUsageString(), once);
    // Hand-checked: byte 0 is 1, the other 40 are 0.
    EXPECT_EQ(once, QStringLiteral("eJxjZCASAAAAUgAC"));
    QByteArray expected(41, '\0');
    expected[0] = 1;
    EXPECT_EQ(Unpack(once), expected);
}

TEST_F(Usage, BitNumbersFollowTheTable)
{
    const struct { const char *Name; int Bit; } table[] = {
        {"ActFileNew", 0}, {"ActFileSaveAs", 9}, {"ActAbout", 67}, {"ActSaveFileList", 70},
        {"ActUserTool1", 86}, {"ActFindDeclaration", 313}, {"ActProjectOpenFTP", 326}};
    for (const auto &row : table) {
        // A reset before each row leaves exactly one bit set, and every one of the 328 bits is
        // checked against it.
        TActionUse::Reset();
        TActionUse::IncUsage(QString::fromLatin1(row.Name));
        const QByteArray bits = TActionUse::UsageBits();
        for (int i = 0; i < 41 * 8; ++i)
            ASSERT_EQ(BitSet(bits, i), i == row.Bit) << row.Name << " bit " << i;
        EXPECT_EQ(Unpack(TActionUse::GetUsageString()), bits);
    }
}

TEST_F(Usage, TextsEqualThoseOfPythonsZlibAndBase64)
{
    // Each data line holds comma-separated names, a tab, then the expected text. A single "*"
    // stands for every name in UsageTableNames.
    QFile file(QStringLiteral(TEST_DATA_DIR "/usage_strings.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    int cases = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u'\t');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        TActionUse::Reset();
        QStringList names = parts[0].split(u',');
        if (names == QStringList{QStringLiteral("*")}) {
            names.clear();
            // Null entries in the table are skipped, because they name no command.
            for (const char16_t *n : UsageTableNames)
                if (n)
                    names << QString::fromUtf16(n);
        }
        for (const QString &name : names)
            TActionUse::IncUsage(name);
        EXPECT_EQ(TActionUse::GetUsageString(), parts[1]) << parts[0].left(80).toStdString();
        // Even the case with every name set must encode to 72 characters or fewer.
        EXPECT_LE(TActionUse::GetUsageString().size(), 72);
        ++cases;
    }
    // Five cases are expected, so a data file that lost lines fails this test.
    EXPECT_EQ(cases, 5);
}

TEST_F(Usage, ExecutionRecordsFirstAndStatisticsNeverStopACommand)
{
    TDataActions module;
    int runs = 0;
    // The handler checks that the use was recorded before it runs.
    module.Bind(ActionId::ActFileNew, [&](TAction &) {
        ++runs;
        // The name is already recorded when the handler runs.
        EXPECT_FALSE(TActionUse::IsUsageEmpty());
    });
    EXPECT_TRUE(module.Action(ActionId::ActFileNew)->Execute());
    EXPECT_TRUE(module.Action(ActionId::ActFileNew)->Execute());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(TActionUse::GetUsageString(), QStringLiteral("eJxjZCASAAAAUgAC"));

    // A tool named "1" sets the bit of its slot; other runtime names none.
    module.Hooks.RunUserTool = [](const QString &) {};
    module.LoadToolsMenu({QStringLiteral("1=Terminal,x-terminal-emulator,"), QStringLiteral("2=Files,nautilus,")});
    module.FindAction(QStringLiteral("ActUserTool2"))->Execute();
    // ActUserTool2 runs but sets no bit, while ActUserTool1 sets bit 86, as the table gives.
    EXPECT_FALSE(BitSet(TActionUse::UsageBits(), 86));
    module.FindAction(QStringLiteral("ActUserTool1"))->Execute();
    EXPECT_TRUE(BitSet(TActionUse::UsageBits(), 86));
}

TEST_F(Usage, TheSettingsSaveReadsThisRunsUsage)
{
    // The free GetUsageString gives empty text before the hook is installed. It also gives empty
    // text afterwards while nothing was used.
    EXPECT_EQ(GetUsageString(), QString());
    InstallUsageStringHook();
    EXPECT_EQ(GetUsageString(), QString());
    TActionUse::IncUsage(QStringLiteral("ActFileNew"));
    EXPECT_EQ(GetUsageString(), QStringLiteral("eJxjZCASAAAAUgAC"));
}

TEST_F(Usage, ActionsWithoutHandlerDoNotRun)
{
    TDataActions module;
    // An action with no handler is enabled and yet cannot run.
    TAction *a = module.Action(ActionId::ActFind);
    EXPECT_TRUE(a->Enabled());
    EXPECT_FALSE(a->CanExecute());
    EXPECT_FALSE(a->Execute());
    int runs = 0;
    module.Bind(QStringLiteral("ActFind"), [&](TAction &) { ++runs; });
    // Bind by name returns false for ActFindAll.
    EXPECT_FALSE(module.Bind(QStringLiteral("ActFindAll"), [&](TAction &) { ++runs; }));
    // A disabled action does not run even with a handler.
    a->SetEnabled(false);
    EXPECT_FALSE(a->Execute());
    a->SetEnabled(true);
    EXPECT_TRUE(a->Execute());
    EXPECT_EQ(runs, 1);
}

} // namespace
