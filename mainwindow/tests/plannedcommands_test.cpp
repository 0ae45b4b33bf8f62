// The table of commands whose feature comes in a later version, and what
// marking a command planned does to it.
#include "plannedcommands.h"

#include "dataactions.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(PlannedCommands, EveryEntryNamesACatalogueCommandOfALaterFeature)
{
    TDataActions module;
    const QList<TAction *> all = module.AllActions();
    QStringList catalogue;
    for (const TAction *a : all)
        catalogue << a->Name();
    const QRegularExpression roadmap(QStringLiteral("^[0-9]+\\.[0-9]{1,3}$"));
    QSet<QString> seen;
    qsizetype lastIndex = -1;
    for (const TPlannedCommand &c : PlannedCommands()) {
        const QString name = QString::fromUtf16(c.Action);
        const QString id = QString::fromLatin1(c.FeatureId);
        const QString feature = QString::fromUtf16(c.Feature);
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(module.FindAction(name), nullptr);
        EXPECT_TRUE(roadmap.match(id).hasMatch()) << id.toStdString();
        EXPECT_FALSE(IsBuiltFeature(id)) << id.toStdString();
        EXPECT_FALSE(feature.trimmed().isEmpty());
        EXPECT_FALSE(feature.endsWith(u'.'));
        EXPECT_FALSE(seen.contains(name));
        seen.insert(name);
        // The table keeps the catalogue's order.
        const qsizetype index = catalogue.indexOf(name);
        EXPECT_GT(index, lastIndex);
        lastIndex = index;
    }
    EXPECT_EQ(seen.size(), PlannedCommands().size());
    EXPECT_FALSE(seen.isEmpty());
}

TEST(PlannedCommands, BuiltFeatures)
{
    const struct
    {
        const char *Id;
        bool Built;
    } table[] = {
        {"1.101", true},  {"3.122", true},  {"4.130", true},  {"5.134", true},  {"6.101", true},
        {"6.102", true},  {"6.104", true},  {"6.103", true}, {"6.105", true},  {"6.107", true},
        {"6.223", true},  {"7.101", true},  {"7.104", true},  {"7.105", true}, {"7.107", true}, {"8.111", false},
        {"9.112", true}, {"9.116", true}, {"9.120", true}, {"9.121", true}, {"9.122", true}, {"9.123", true}, {"9.124", true}, {"9.154", true}, {"10.104", true}, {"10.106", true}, {"10.110", false}, {"", false},  {"7.108", true},  {"7.109", true},
        {"7.110", true},  {"7.111", true}, {"x.1", false}, {".101", false}, {"7.118", true},
        {"7.114", true},  {"7.115", true},  {"7.116", true},  {"7.117", true},  {"7.119", false},
        {"8.110", true},  {"8.114", true},  {"8.116", true},  {"6.201", true},  {"6.206", true},  {"6.207", true},  {"6.214", true},
        {"6.215", true},  {"6.216", true},  {"6.221", false},
        {"9.150", true},  {"9.151", true},  {"9.155", true},  {"9.153", false},
        {"6.208", false}, {"6.209", true},  {"6.210", true},  {"6.211", true},  {"6.212", true},  {"6.213", true},
        {"6.114", true},  {"6.115", true},
    };
    for (const auto &row : table)
        EXPECT_EQ(IsBuiltFeature(QString::fromLatin1(row.Id)), row.Built) << row.Id;
}

TEST(PlannedCommands, StayDisabledWhateverIsPushed)
{
    TDataActions module;
    int runs = 0;
    for (const TPlannedCommand &c : PlannedCommands())
        module.Bind(QString::fromUtf16(c.Action), [&runs](TAction &) { ++runs; });
    // A command of a built feature beside them.
    module.Bind(QStringLiteral("ActFileSave"), [&runs](TAction &) { runs += 100; });
    ApplyPlannedCommands(module);
    for (int round = 0; round < 2; ++round) {
        // Pushed states: the no-document states, then a document's.
        module.DisableActions();
        module.EnableActions();
        for (const TPlannedCommand &c : PlannedCommands()) {
            TAction *a = module.FindAction(QString::fromUtf16(c.Action));
            SCOPED_TRACE(a->Name().toStdString());
            a->SetEnabled(true);
            EXPECT_EQ(a->PlannedId(), QString::fromLatin1(c.FeatureId));
            EXPECT_EQ(a->PlannedFeature(), QString::fromUtf16(c.Feature));
            EXPECT_FALSE(a->CanExecute());
            EXPECT_FALSE(a->Execute());
            // Nor through its key.
            if (a->ShortCut())
                module.IsShortCut(a->ShortCut());
        }
    }
    EXPECT_EQ(runs, 0);
    TAction *save = module.FindAction(QStringLiteral("ActFileSave"));
    EXPECT_TRUE(save->CanExecute());
    EXPECT_TRUE(save->Execute());
    EXPECT_EQ(runs, 100);
}

TEST(PlannedCommands, TipNamesTheFeature)
{
    EXPECT_EQ(PlannedCommandTip(QStringLiteral("Find and Replace")),
              QStringLiteral("Find and Replace comes in a later version."));
}
