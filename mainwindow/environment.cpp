/*
 * Builds the program's environment lists as TEnvironmentList records whose Load and Save closures
 * are set up in the TEnvironment constructor, several of them by wrapping a base loader from
 * RecentPathList or NameValueList with a decoding step and replacing its saver with one that
 * encodes a copy. TEnvironment::Load and TEnvironment::Save walk Lists() in one fixed order. Load
 * resets each list's Stored flag, runs its loader inside try/catch and records Loaded. Save uses
 * Loaded and Stored to skip lists that failed to load, and lists that hold only missing defaults.
 * The data-file lists have no saver and their loader always returns true.
 */
#include "environment.h"

#include "appfolders.h"
#include "appsettings.h"
#include "constants.h"
#include "datafile.h"
#include "newdocs.h"
#include "programfolder.h"
#include "settingsstore.h"
#include "storedlists.h"
#include "sysprocs.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <exception>

namespace {

// Tells a missing key, where the defaults apply, from a key that exists but holds nothing.
bool KeyExists(const QString &Key)
{
    TRegistryAPI reg(false);
    return reg.KeyExists(Key);
}

// The full settings key: ProductKey with the list's name appended, so "MRU\Files" lives below the
// product's key.
QString Key(const QString &Name) { return ProductKey + Name; }

// Prints one line to stderr; What is a past participle ("read" or "saved"), and Detail follows ":
// " only when it is not empty, giving for example "the list MRU\Files could not be read".
void LogFailure(const char *What, const QString &Name, const QString &Detail)
{
    std::fprintf(stderr, "vellumo: the list %s could not be %s%s%s\n", qPrintable(Name), What,
                 Detail.isEmpty() ? "" : ": ", qPrintable(Detail));
}

// The recent lists keep paths in portable form.
TEnvironmentList RecentPathList(const QString &Name)
{
    TEnvironmentList l;
    l.Name = Name;
    l.Load = [](TEnvironmentList &Self) {
        // A false result leaves Loaded false, so this list is not written back at exit; decoding
        // runs only after a successful read.
        if (!LoadRecentListChecked(Self.Items, Key(Self.Name), false))
            return false;
        DecodePortablePathsInList(Self.Items, false);
        return true;
    };
    l.Save = [](const TEnvironmentList &Self) {
        // The copy is encoded rather than Items itself, so Items stay decoded for the rest of the
        // run even when Save runs before exit.
        QStringList items = Self.Items;
        EncodePortablePathsInList(items, false);
        return SaveRecentList(items, Key(Self.Name), false);
    };
    return l;
}

// A name=value list with a default used when its key is missing (with
// EmptyIsMissing, also when the key holds no line: a list that is of no use
// empty, such as the dialogs' file types).
TEnvironmentList NameValueList(const QString &Name, std::function<QStringList()> Default, bool Escape = false,
                               bool EmptyIsMissing = false)
{
    TEnvironmentList l;
    l.Name = Name;
    l.Load = [Default, Escape, EmptyIsMissing](TEnvironmentList &Self) {
        if (!LoadNameValueListChecked(Self.Items, Key(Self.Name), Escape, false))
            return false;
        // Defaults apply to an empty result when EmptyIsMissing is set, or when the key is absent;
        // an existing key that is empty otherwise stays empty. Clearing Stored lets Save skip the
        // list while it is still empty.
        if (Self.Items.isEmpty() && (EmptyIsMissing || !KeyExists(Key(Self.Name)))) {
            Self.Stored = false;
            // Default may be null (Browsers passes nullptr); Items then stays empty.
            if (Default)
                Self.Items = Default();
        }
        return true;
    };
    l.Save = [Escape](const TEnvironmentList &Self) {
        return SaveNameValueListToSettings(Self.Items, Key(Self.Name), Escape, false);
    };
    return l;
}

QStringList DataSection(const QString &File, const QString &Section)
{
    QStringList lines;
    ReadDataFileSectionText(ProgramDataFolder() + u'/' + File, Section, &lines);
    return lines;
}

// A list of a data file of the program: loaded, never saved.
TEnvironmentList DataFileList(const QString &File, const QString &Section)
{
    TEnvironmentList l;
    l.Name = File + u'/' + Section;
    l.Load = [File, Section](TEnvironmentList &Self) {
        // Clearing first keeps a second Load from appending to the first. Blank lines are dropped,
        // and the lines that are kept are not trimmed.
        Self.Items.clear();
        for (const QString &line : DataSection(File, Section))
            if (!line.trimmed().isEmpty())
                Self.Items << line;
        // This loader never reports a failure, so these lists always count as loaded; having no
        // Save, they are never written.
        return true;
    };
    return l;
}

} // namespace

QString NewDocTypeDescription(const QString &Type)
{
    // The value is trimmed, so a value made only of spaces also falls back to "Document".
    const QString d = DataFileValue(NewDocIniFile(), Type, QStringLiteral("Description")).trimmed();
    return d.isEmpty() ? QStringLiteral("Document") : d;
}

QString NewDocTypeExtension(const QString &Type)
{
    const QString e = DataFileValue(NewDocIniFile(), Type, QStringLiteral("Extension")).trimmed();
    return e.isEmpty() ? Type : e;
}

QString NewDocTypeTemplateText(const QString &Type)
{
    const QString path = NewDocTemplatePath(NewDocIniFile(), Type, TemplatesFolder);
    // An empty path yields empty text without any read.
    return path.isEmpty() ? QString() : ReadTemplateText(path, false);
}

bool LoadRecentListChecked(QStringList &List, const QString &Key, bool UseFile)
{
    if (LoadRecentList(List, Key, UseFile))
        return true;
    // The partly read items are dropped; the failure stands only when the key exists, since a
    // missing key just means nothing was stored.
    List.clear();
    TRegistryAPI reg(UseFile);
    return !reg.KeyExists(Key);
}

bool LoadNameValueListChecked(QStringList &List, const QString &Key, bool Escape, bool UseFile)
{
    if (LoadNameValueListFromSettings(List, Key, Escape, UseFile))
        return true;
    List.clear();
    TRegistryAPI reg(UseFile);
    return !reg.KeyExists(Key);
}

TEnvironment::TEnvironment()
{
    // Each wrapped list below copies the base loader into its new closure before replacing it, so
    // the base read and the default handling run first and the decoding runs after them.
    RecentFiles = RecentPathList(QStringLiteral("MRU\\Files"));
    RecentFolders = RecentPathList(QStringLiteral("MRU\\Folders"));
    FolderMappings = NameValueList(QStringLiteral("Tools\\Folder Mappings"),
                                   [] { return QStringList{QStringLiteral("/var/www/html/=http://localhost/")}; });
    {
        auto load = FolderMappings.Load;
        FolderMappings.Load = [load](TEnvironmentList &Self) {
            if (!load(Self))
                return false;
            for (QString &line : Self.Items)
                line = DecodePortablePath(ListLineName(line)) + u'=' + ListLineValue(line);
            return true;
        };
        FolderMappings.Save = [](const TEnvironmentList &Self) {
            QStringList items;
            for (const QString &line : Self.Items)
                items << EncodePortablePath(ListLineName(line)) + u'=' + ListLineValue(line);
            return SaveNameValueListToSettings(items, Key(Self.Name), false, false);
        };
    }
    // The auto-replace list: "autoreplace.dat" of the settings folder, else
    // the store's key (names and values escaped).
    AutoReplace.Name = QStringLiteral("Editor\\Auto Replace");
    // The closures capture this and read AutoReplaceFolder when they run, so a folder set after
    // construction but before Load takes effect. The folder is joined to "autoreplace.dat" with no
    // separator added, so it must end with one.
    AutoReplace.Load = [this](TEnvironmentList &Self) {
        Self.Items.clear();
        // An existing file wins over the store's key, whose names and values are read escaped.
        if (!AutoReplaceFolder.isEmpty() && LoadStringsIfExists(Self.Items, AutoReplaceFolder + QStringLiteral("autoreplace.dat")))
            return true;
        return LoadNameValueListChecked(Self.Items, Key(Self.Name), true, false);
    };
    AutoReplace.Save = [this](const TEnvironmentList &Self) {
        // With no folder, the save reports success without writing anything, so the store's key is
        // never written from here.
        if (AutoReplaceFolder.isEmpty())
            return true;
        QDir().mkpath(AutoReplaceFolder);
        // A busy file is tried again up to five times, 200 ms apart.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // QSaveFile replaces the target only on commit, so a failed attempt leaves the
            // previous file whole. The wait also follows the fifth failure, so a failed save takes
            // at least one second.
            QSaveFile f(AutoReplaceFolder + QStringLiteral("autoreplace.dat"));
            if (f.open(QIODevice::WriteOnly)) {
                QTextStream out(&f);
                out.setEncoding(QStringConverter::Utf8);
                for (const QString &line : Self.Items)
                    out << line << '\n';
                out.flush();
                if (f.commit())
                    return true;
            }
            QThread::msleep(200);
        }
        return false;
    };
    // Tools start in the document's folder, so the terminal needs no option
    // (x-terminal-emulator may be any terminal and know none).
    ExternalPrograms = NameValueList(QStringLiteral("Tools\\Programs"), [] {
        return QStringList{QStringLiteral("1=\"Terminal\",x-terminal-emulator,\"\"")};
    });
    {
        auto load = ExternalPrograms.Load;
        ExternalPrograms.Load = [load](TEnvironmentList &Self) {
            if (!load(Self))
                return false;
            // Old entries are upgraded before their tool paths are decoded, so decoding sees the
            // current form.
            UpgradeProgramToolEntries(Self.Items);
            DecodeProgramToolPaths(Self.Items);
            return true;
        };
        ExternalPrograms.Save = [](const TEnvironmentList &Self) {
            QStringList items = Self.Items;
            EncodeProgramToolPaths(items);
            return SaveNameValueListToSettings(items, Key(Self.Name), false, false);
        };
    }
    Browsers = NameValueList(QStringLiteral("Tools\\Browsers"), nullptr);
    {
        auto load = Browsers.Load;
        Browsers.Load = [load](TEnvironmentList &Self) {
            if (!load(Self))
                return false;
            // ListExtraBrowsers works on the stored items before their portable paths are decoded.
            ListExtraBrowsers(Self.Items);
            DecodePortablePathsInList(Self.Items, true);
            return true;
        };
        Browsers.Save = [](const TEnvironmentList &Self) {
            QStringList items = Self.Items;
            EncodePortablePathsInList(items, true);
            return SaveNameValueListToSettings(items, Key(Self.Name), false, false);
        };
    }
    // EmptyIsMissing is set here, so a stored but empty list of types is refilled from the
    // "DefaultOpenFilter" section of localizable.dat.
    OpenDialogTypes = NameValueList(QStringLiteral("Files\\Open Dialog Types"),
                                    [] { return DataSection(QStringLiteral("localizable.dat"), QStringLiteral("DefaultOpenFilter")); }, false, true);
    SaveDialogTypes = NameValueList(QStringLiteral("Files\\Save Dialog Types"),
                                    [] { return DataSection(QStringLiteral("localizable.dat"), QStringLiteral("DefaultSaveFilter")); }, false, true);
    CssPreviewFiles.Name = QStringLiteral("Tools\\CSS Preview");
    CssPreviewFiles.Load = [](TEnvironmentList &Self) {
        if (!LoadRecentListChecked(Self.Items, Key(Self.Name), false))
            return false;
        // The default page is offered only when the key is missing and the file exists. Stored
        // stays true here, so the default path is written at exit.
        if (Self.Items.isEmpty() && !KeyExists(Key(Self.Name))) {
            const QString def = ProgramDataFolder() + QStringLiteral("/preview/default.htm");
            if (QFile::exists(def))
                Self.Items << def;
        }
        DecodePortablePathsInList(Self.Items, false);
        return true;
    };
    // RecentFiles' saver encodes paths and writes under Self.Name, so this list is saved under its
    // own key. Unlike the addresses below, it is not truncated.
    CssPreviewFiles.Save = RecentFiles.Save;
    RecentUrls.Name = QStringLiteral("MRU\\URLs");
    RecentUrls.Load = [](TEnvironmentList &Self) { return LoadRecentListChecked(Self.Items, Key(Self.Name), false); };
    RecentUrls.Save = [](const TEnvironmentList &Self) {
        QStringList items = Self.Items;
        // Only the saved copy is cut to RecentUrlsMax; Items in memory keep every entry.
        TruncateStrings(items, RecentUrlsMax);
        return SaveRecentList(items, Key(Self.Name), false);
    };
    WebLinks = NameValueList(QStringLiteral("Web Links"),
                             [] { return DataSection(QStringLiteral("localizable.dat"), QStringLiteral("DefaultWebLinks")); }, false, true);
    NewDocTypes = DataFileList(QStringLiteral("newdoc.ini"), QStringLiteral("%types"));
    Doctypes = DataFileList(QStringLiteral("misc.ini"), QStringLiteral("Doctype"));
    Encodings = DataFileList(QStringLiteral("misc.ini"), QStringLiteral("Encoding"));
    CommonStyles = DataFileList(QStringLiteral("misc.ini"), QStringLiteral("Styles"));
}

QList<TEnvironmentList *> TEnvironment::Lists()
{
    // Load and Save visit the lists in this order, and the names of failed lists come back in the
    // same order.
    return {&RecentFiles,     &RecentFolders,   &FolderMappings,  &AutoReplace, &ExternalPrograms, &Browsers,
            &OpenDialogTypes, &SaveDialogTypes, &CssPreviewFiles, &RecentUrls,  &WebLinks,
            &NewDocTypes,     &Doctypes,        &Encodings,       &CommonStyles};
}

QStringList TEnvironment::Load()
{
    QStringList failed;
    for (TEnvironmentList *l : Lists()) {
        QString detail;
        // Stored is reset before each load because loaders only ever clear it, so a second Load
        // reflects the store as it is now.
        l->Stored = true;
        try {
            // A list with no loader counts as failed.
            l->Loaded = l->Load && l->Load(*l);
        } catch (const std::exception &e) {
            l->Loaded = false;
            detail = QString::fromLocal8Bit(e.what());
        } catch (...) {
            l->Loaded = false;
        }
        if (!l->Loaded) {
            failed << l->Name;
            LogFailure("read", l->Name, detail);
        }
    }
    return failed;
}

QStringList TEnvironment::Save()
{
    QStringList failed;
    for (TEnvironmentList *l : Lists()) {
        // A list whose load failed is never saved, so defaults do not overwrite what the user
        // stored.
        if (!l->Loaded || !l->Save)
            continue;
        // Nothing stored and nothing to store: writing the empty list would
        // hide the defaults from every later run.
        if (!l->Stored && l->Items.isEmpty())
            continue;
        QString detail;
        bool ok = false;
        try {
            // ok stays false when the saver throws, so an exception is reported as a failure, with
            // its text when it is a std::exception.
            ok = l->Save(*l);
        } catch (const std::exception &e) {
            detail = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        if (!ok) {
            failed << l->Name;
            LogFailure("saved", l->Name, detail);
        }
    }
    return failed;
}
