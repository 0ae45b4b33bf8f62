// The table of commands whose feature comes in a later version, and what
// marking a command planned does to it.
#include "plannedcommands.h"

#include "dataactions.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

// Checks each table entry: it names an existing catalogue command, has a feature id of the roadmap
// form that is not built, has a non-empty feature name without a final period, appears once, and
// keeps the catalogue's order.
TEST(PlannedCommands, EveryEntryNamesACatalogueCommandOfALaterFeature)
{
    TDataActions module;
    const QList<TAction *> all = module.AllActions();
    QStringList catalogue;
    for (const TAction *a : all)
        catalogue << a->Name();
    // Digits, a dot, then one to three digits: "7.119" fits, while "x.1" and ".101" do not.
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
        // The strict rise rejects entries out of catalogue order. A name missing from the
        // catalogue gives -1 and fails here too unless it comes first.
        EXPECT_GT(index, lastIndex);
        lastIndex = index;
    }
    // Every entry was distinct.
    EXPECT_EQ(seen.size(), PlannedCommands().size());
}

TEST(PlannedCommands, BuiltFeatures)
{
    // Known ids with the answer IsBuiltFeature must give. An empty id and malformed ids such as
    // "x.1" and ".101" are never built.
    const struct
    {
        const char *Id;
        bool Built;
    } table[] = {
        {"1.101", true},  {"3.122", true},  {"4.130", true},  {"5.134", true},  {"6.101", true},
        {"6.102", true},  {"6.104", true},  {"6.103", true}, {"6.105", true},  {"6.107", true},
        {"6.223", true},  {"7.101", true},  {"7.104", true},  {"7.105", true}, {"7.107", true}, {"8.101", true}, {"8.108", true}, {"8.109", true}, {"8.111", true}, {"8.112", true}, {"8.113", true}, {"8.115", true}, {"8.117", false},
        {"9.112", true}, {"9.116", true}, {"9.120", true}, {"9.121", true}, {"9.122", true}, {"9.123", true}, {"9.124", true}, {"10.104", true}, {"10.106", true}, {"10.110", true}, {"10.112", true}, {"", false},  {"7.108", true},  {"7.109", true},
        {"9.154", true}, {"9.147", true}, {"9.144", true}, {"9.135", true},
        {"7.110", true},  {"7.111", true}, {"x.1", false}, {".101", false}, {"7.118", true},
        {"7.114", true},  {"7.115", true},  {"7.116", true},  {"7.117", true},  {"7.119", false},
        {"8.110", true},  {"8.114", true},  {"8.116", true},  {"6.201", true},  {"6.206", true},  {"6.207", true},  {"6.214", true},
        {"6.215", true},  {"6.216", true},  {"6.221", false},
        {"9.150", true},  {"9.151", true},  {"9.155", true},  {"9.153", true},  {"9.143", true},  {"9.146", true},
        {"6.208", false}, {"6.209", true},  {"6.210", true},  {"6.211", true},  {"6.212", true},  {"6.213", true},
        {"6.114", true},  {"6.115", true},
        {"9.130", true},  {"9.131", true},  {"9.132", true},  {"9.133", true},  {"9.134", true},  {"9.136", false},
    };
    for (const auto &row : table)
        EXPECT_EQ(IsBuiltFeature(QString::fromLatin1(row.Id)), row.Built) << row.Id;
}

// A feature number no version has: what marking a command planned does is
// tested on commands marked here, whatever the table holds today.
constexpr char LaterFeature[] = "99.901";

// Marked commands must not run, whether through Execute, after explicit enabling, or through their
// key.
TEST(PlannedCommands, StayDisabledWhateverIsPushed)
{
    ASSERT_FALSE(IsBuiltFeature(QString::fromLatin1(LaterFeature)));
    TDataActions module;
    int runs = 0;
    // A command with a default key, one without, and the table's own.
    QStringList names = {QStringLiteral("ActFind"), QStringLiteral("ActDiffCompare")};
    for (const TPlannedCommand &c : PlannedCommands())
        names << QString::fromUtf16(c.Action);
    for (const QString &name : std::as_const(names)) {
        TAction *a = module.FindAction(name);
        ASSERT_NE(a, nullptr) << name.toStdString();
        // Every handler adds to runs, so any run of a marked command shows in the count.
        module.Bind(name, [&runs](TAction &) { ++runs; });
    }
    ASSERT_NE(module.FindAction(names.first())->ShortCut(), 0);
    // A command of a built feature beside them.
    module.Bind(QStringLiteral("ActFileSave"), [&runs](TAction &) { runs += 100; });
    // Marks the table's commands first. The two extra commands are then marked by hand with the
    // feature no version has.
    ApplyPlannedCommands(module);
    for (int i = 0; i < 2; ++i)
        module.FindAction(names.at(i))->SetPlanned(QString::fromLatin1(LaterFeature), QStringLiteral("Teleporting"));
    // Two rounds show that marking survives repeated disable and enable cycles.
    for (int round = 0; round < 2; ++round) {
        // Pushed states: the no-document states, then a document's.
        module.DisableActions();
        module.EnableActions();
        for (const QString &name : std::as_const(names)) {
            TAction *a = module.FindAction(name);
            SCOPED_TRACE(a->Name().toStdString());
            // Explicit enabling still does not let a marked command run.
            a->SetEnabled(true);
            EXPECT_FALSE(a->PlannedId().isEmpty());
            EXPECT_FALSE(IsBuiltFeature(a->PlannedId()));
            EXPECT_FALSE(a->CanExecute());
            EXPECT_FALSE(a->Execute());
            // Nor through its key, which it keeps.
            if (a->ShortCut())
                module.IsShortCut(a->ShortCut());
        }
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(module.FindAction(names.first())->PlannedFeature(), QStringLiteral("Teleporting"));
    // Marking keeps the feature name and the command's shortcut.
    EXPECT_NE(module.FindAction(names.first())->ShortCut(), 0);
    TAction *save = module.FindAction(QStringLiteral("ActFileSave"));
    // The built command still runs, exactly once.
    EXPECT_TRUE(save->CanExecute());
    EXPECT_TRUE(save->Execute());
    EXPECT_EQ(runs, 100);
}

// Only the table marks commands planned, and only for features not built:
// every other command of the catalogue stays a plain command.
TEST(PlannedCommands, OnlyTheTableMarksCommandsPlanned)
{
    // After ApplyPlannedCommands, table commands carry an unbuilt planned id and every other
    // command carries none.
    TDataActions module;
    ApplyPlannedCommands(module);
    QSet<QString> table;
    for (const TPlannedCommand &c : PlannedCommands())
        table.insert(QString::fromUtf16(c.Action));
    int plain = 0;
    for (const TAction *a : module.AllActions()) {
        SCOPED_TRACE(a->Name().toStdString());
        if (table.contains(a->Name())) {
            EXPECT_FALSE(a->PlannedId().isEmpty());
            EXPECT_FALSE(IsBuiltFeature(a->PlannedId()));
        } else {
            EXPECT_TRUE(a->PlannedId().isEmpty());
            ++plain;
        }
    }
    // More than 300 plain commands shows that the catalogue was really walked.
    EXPECT_GT(plain, 300);
}

TEST(PlannedCommands, TipNamesTheFeature)
{
    // The tip is the feature name followed by a fixed sentence.
    EXPECT_EQ(PlannedCommandTip(QStringLiteral("Find and Replace")),
              QStringLiteral("Find and Replace comes in a later version."));
}
