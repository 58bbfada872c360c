#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/FileListView.h"
#include "core/ui/window/FileOpenPanel.h"
#include "core/ui/window/FilePicker.h"
#include "core/ui/window/FolderListing.h"
#include "platform/Spawn.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <unistd.h>

namespace {

using WidgetTest::press;

void writeFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// A folder tree of the kind a picker walks:
//   Alpha/ inner.json, note.txt
//   Beta/ (empty)
//   Only text/ readme.txt
//   backup.json (327 bytes), Episode 2.json, Episode 10.json, readme.txt, .hidden.json
struct Tree
{
    QTemporaryDir dir;

    Tree()
    {
        QDir root(dir.path());
        for (const char* folder : { "Alpha", "Beta", "Only text" })
            root.mkdir(QString::fromLatin1(folder));
        writeFile(root.filePath(QStringLiteral("Alpha/inner.json")), 10);
        writeFile(root.filePath(QStringLiteral("Alpha/note.txt")), 10);
        writeFile(root.filePath(QStringLiteral("Only text/readme.txt")), 10);
        writeFile(root.filePath(QStringLiteral("backup.json")), 327);
        writeFile(root.filePath(QStringLiteral("Episode 2.json")), 2048);
        writeFile(root.filePath(QStringLiteral("Episode 10.json")), 3 * 1024 * 1024);
        writeFile(root.filePath(QStringLiteral("readme.txt")), 5);
        writeFile(root.filePath(QStringLiteral(".hidden.json")), 5);
    }

    QString path(const QString& relative = {}) const
    {
        return relative.isEmpty() ? QDir(dir.path()).canonicalPath()
                                  : QDir(dir.path()).canonicalPath() + QLatin1Char('/') + relative;
    }
};

// A window with a picker open in it, and what the picker gave when it closed.
struct PickerFixture
{
    // None until the picker closes; then the picked file, or none when it closed without one.
    using Outcome = std::optional<std::optional<QString>>;

    AppWindow window;
    // Shared with the task that waits for the picker: a test that ends with the picker still open leaves that
    // task to finish after the fixture is gone.
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();

    explicit PickerFixture(QSize size = QSize(1280, 720)) { WidgetTest::showAndActivate(&window, size); }

    void open(const QString& folder, const QString& title, const QStringList& filters)
    {
        spawn(pick(pickFileToOpen(window, folder, title, filters), outcome), QStringLiteral("test"));
    }

    static QCoro::Task<> pick(QCoro::Task<std::optional<QString>> task, std::shared_ptr<Outcome> into)
    {
        *into = co_await std::move(task);
    }

    const Outcome& picked() const { return *outcome; }

    FilePicker* picker() const { return window.findChild<FilePicker*>(); }
    FileListView* list() const { return picker() ? picker()->list() : nullptr; }

    QStringList names() const
    {
        QStringList names;
        for (const FolderEntry& entry : list()->listing().entries)
            names << entry.name;
        return names;
    }

    QString current() const { return list()->currentEntry() ? list()->currentEntry()->name : QString(); }
};

const QString backups = QStringLiteral("Backups (*.json)");

} // namespace

class TestFilePicker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    void filtersReadAsFileBrowsersWriteThem_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("one") << "Backups (*.json)" << QStringList { QStringLiteral("*.json") };
        QTest::newRow("two") << "M3U playlists (*.m3u *.m3u8)"
                             << QStringList { QStringLiteral("*.m3u"), QStringLiteral("*.m3u8") };
        QTest::newRow("everything") << "All files (*)" << QStringList {};
        QTest::newRow("translated name") << QString::fromUtf8("كل الملفات (*)") << QStringList {};
        QTest::newRow("no brackets") << "*.m3u *.txt"
                                     << QStringList { QStringLiteral("*.m3u"), QStringLiteral("*.txt") };
        QTest::newRow("brackets in the name") << "Lists (old) (*.m3u)" << QStringList { QStringLiteral("*.m3u") };
    }
    void filtersReadAsFileBrowsersWriteThem()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, patterns);
        QCOMPARE(filterPatterns(filter), patterns);
    }

    // Folders first, then the matching files, each in a reader's order; hidden entries and other types left out.
    void aFolderIsListedFoldersFirstInAReadersOrder()
    {
        Tree tree;
        const FolderListing listing = FolderListing::read(tree.path(), { QStringLiteral("*.json") });
        QCOMPARE(listing.state, FolderListing::State::listed);
        QStringList names;
        for (const FolderEntry& entry : listing.entries)
            names << entry.name;
        QCOMPARE(
            names, (QStringList { "Alpha", "Beta", "Only text", "backup.json", "Episode 2.json", "Episode 10.json" }));
        QCOMPARE(listing.entries.at(3).size, 327);
        QVERIFY(listing.entries.at(0).isFolder && !listing.entries.at(3).isFolder);

        QCOMPARE(FolderListing::read(tree.path(QStringLiteral("Beta")), {}).state, FolderListing::State::empty);
        QCOMPARE(FolderListing::read(tree.path(QStringLiteral("Only text")), { QStringLiteral("*.json") }).state,
            FolderListing::State::noMatch);
        QCOMPARE(FolderListing::read(tree.path(QStringLiteral("gone")), {}).state, FolderListing::State::unreadable);
        QCOMPARE(
            FolderListing::read(tree.path(QStringLiteral("readme.txt")), {}).state, FolderListing::State::unreadable);
        QCOMPARE(parentFolder(tree.path(QStringLiteral("Alpha"))), tree.path());
        QCOMPARE(parentFolder(QStringLiteral("/")), QString());
        QCOMPARE(startingFolder(tree.path(QStringLiteral("gone"))), QDir::cleanPath(QDir::homePath()));
        QCOMPARE(startingFolder(QString()), QDir::cleanPath(QDir::homePath()));
    }

    // The whole walk by keys: the list holds the focus from the start, Select opens a folder, Back goes up to the
    // folder left (focused there), and Select on a file gives its path.
    void walkingFoldersAndPickingAFileByKeys()
    {
        Tree tree;
        PickerFixture f;
        f.open(tree.path(), QStringLiteral("Restore from Backup"), { backups });
        QTRY_VERIFY(f.picker() && f.picker()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), f.list());
        QCOMPARE(f.picker()->folder(), tree.path());
        QCOMPARE(f.names(),
            (QStringList { "Alpha", "Beta", "Only text", "backup.json", "Episode 2.json", "Episode 10.json" }));
        QCOMPARE(f.current(), QStringLiteral("Alpha"));
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("file-picker-start"));

        // An empty folder says so, and keeps the focus for Back.
        press(Qt::Key_Down);
        QCOMPARE(f.current(), QStringLiteral("Beta"));
        press(Qt::Key_Return);
        QCOMPARE(f.picker()->folder(), tree.path(QStringLiteral("Beta")));
        QCOMPARE(f.list()->placeholderText(), QStringLiteral("This folder is empty"));
        QCOMPARE(QApplication::focusWidget(), f.list());
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("file-picker-empty"));
        press(Qt::Key_Escape);
        QCOMPARE(f.picker()->folder(), tree.path());
        QCOMPARE(f.current(), QStringLiteral("Beta"));

        // Files of other types are left out: a folder of them says so.
        press(Qt::Key_Down);
        press(Qt::Key_Select);
        QCOMPARE(f.list()->placeholderText(), QStringLiteral("No files of this type in this folder"));
        press(Qt::Key_Escape);
        QCOMPARE(f.current(), QStringLiteral("Only text"));

        // Into Alpha and back out.
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QCOMPARE(f.current(), QStringLiteral("Alpha"));
        press(Qt::Key_Return);
        QCOMPARE(f.names(), QStringList { QStringLiteral("inner.json") });
        QCOMPARE(f.current(), QStringLiteral("inner.json"));
        press(Qt::Key_Escape);
        QCOMPARE(f.current(), QStringLiteral("Alpha"));

        // A held Back does not climb the tree.
        WidgetTest::sendAutoRepeatPress(Qt::Key_Escape);
        QCOMPARE(f.picker()->folder(), tree.path());

        // Down walks to a file; the last row keeps the focus; Select picks.
        for (int i = 0; i < 10; ++i)
            press(Qt::Key_Down);
        QCOMPARE(f.current(), QStringLiteral("Episode 10.json"));
        QCOMPARE(QApplication::focusWidget(), f.list());
        press(Qt::Key_Up);
        press(Qt::Key_Return);
        QTRY_VERIFY(f.picked().has_value());
        QCOMPARE(*f.picked(), std::optional(tree.path(QStringLiteral("Episode 2.json"))));
        QTRY_VERIFY(!f.picker());
    }

    // Back climbs to the top of the file system and then closes with nothing picked.
    void backAtTheTopCloses()
    {
        Tree tree;
        PickerFixture f;
        f.open(tree.path(QStringLiteral("Alpha")), QStringLiteral("Restore from Backup"), { backups });
        QTRY_COMPARE(QApplication::focusWidget(), f.list());
        const int depth = int(tree.path(QStringLiteral("Alpha")).count(QLatin1Char('/')));
        for (int i = 0; i < depth; ++i) {
            press(Qt::Key_Escape);
            QVERIFY(f.picker());
            QCOMPARE(QApplication::focusWidget(), f.list());
        }
        QCOMPARE(f.picker()->folder(), QStringLiteral("/"));
        press(Qt::Key_Escape);
        QTRY_VERIFY(f.picked().has_value());
        QCOMPARE(*f.picked(), std::nullopt);
        QTRY_VERIFY(!f.picker());
    }

    // Up from the first row reaches the filter; Select there shows the next filter's files only.
    void theFilterIsChosenByKeys()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("list.m3u")), 10);
        writeFile(dir.filePath(QStringLiteral("notes.txt")), 10);
        writeFile(dir.filePath(QStringLiteral("README")), 10);
        PickerFixture f;
        f.open(dir.path(), QStringLiteral("Open playlist file"),
            { QStringLiteral("All files (*)"), QStringLiteral("M3U playlists (*.m3u *.m3u8)") });
        QTRY_COMPARE(QApplication::focusWidget(), f.list());
        QCOMPARE(f.names(), (QStringList { "list.m3u", "notes.txt", "README" }));
        press(Qt::Key_Down);
        press(Qt::Key_Up);
        QCOMPARE(f.current(), QStringLiteral("list.m3u"));
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), f.picker()->filterButton());
        press(Qt::Key_Return);
        QCOMPARE(f.picker()->nameFilter(), QStringLiteral("M3U playlists (*.m3u *.m3u8)"));
        QCOMPARE(f.names(), QStringList { QStringLiteral("list.m3u") });
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("file-picker-filter"));
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.list());
        press(Qt::Key_Select);
        QTRY_VERIFY(f.picked().has_value());
        QCOMPARE(*f.picked(), std::optional(QDir(dir.path()).canonicalPath() + QStringLiteral("/list.m3u")));
    }

    // A folder that went, or that is not ours to read, says it cannot be opened; Back still leads out.
    void anUnreadableFolderSaysSo()
    {
        Tree tree;
        PickerFixture f;
        f.open(tree.path(), QStringLiteral("Restore from Backup"), { backups });
        QTRY_COMPARE(QApplication::focusWidget(), f.list());
        QVERIFY(QDir(tree.path(QStringLiteral("Beta"))).removeRecursively());
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(f.list()->placeholderText(), QStringLiteral("This folder cannot be opened"));
        QCOMPARE(QApplication::focusWidget(), f.list());
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("file-picker-unreadable"));
        press(Qt::Key_Escape);
        QCOMPARE(f.picker()->folder(), tree.path());

        // Not ours: without the rights (the superuser has them all, so only another user sees this).
        if (::geteuid() == 0)
            return;
        QVERIFY(QFile::setPermissions(tree.path(QStringLiteral("Alpha")), QFileDevice::Permissions()));
        press(Qt::Key_Up);
        press(Qt::Key_Return);
        QCOMPARE(f.list()->placeholderText(), QStringLiteral("This folder cannot be opened"));
        QFile::setPermissions(tree.path(QStringLiteral("Alpha")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The mouse: a click opens a folder or picks a file, the back button goes up, the close button cancels.
    void theMouseOpensPicksAndCloses()
    {
        Tree tree;
        PickerFixture f;
        f.open(tree.path(), QStringLiteral("Restore from Backup"), { backups });
        QTRY_COMPARE(QApplication::focusWidget(), f.list());
        auto clickRow = [&](int row) {
            const QRect box = f.list()->visualRect(f.list()->model()->index(row, 0));
            QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, box.center());
        };
        clickRow(0);
        QCOMPARE(f.picker()->folder(), tree.path(QStringLiteral("Alpha")));
        QTest::mouseClick(f.picker()->upButton(), Qt::LeftButton);
        QCOMPARE(f.picker()->folder(), tree.path());
        clickRow(3);
        QTRY_VERIFY(f.picked().has_value());
        QCOMPARE(*f.picked(), std::optional(tree.path(QStringLiteral("backup.json"))));

        PickerFixture again;
        again.open(tree.path(), QStringLiteral("Restore from Backup"), { backups });
        QTRY_VERIFY(again.picker() && again.picker()->isVisible());
        QTest::mouseClick(again.picker()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(again.picked().has_value());
        QCOMPARE(*again.picked(), std::nullopt);
    }

    // A filter's wildcards read only whole: however long, the filter's button shows them on one line, in a small
    // window and right to left too.
    void aLongFilterStaysOnOneLine_data()
    {
        WidgetTest::addLanguageAndSizeRows({ QStringLiteral("en"), QStringLiteral("ar") }, { QSize(800, 600) });
    }
    void aLongFilterStaysOnOneLine()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        Tree tree;
        PickerFixture f(size);
        f.open(tree.path(), QStringLiteral("Choose a picture"),
            { QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"), QStringLiteral("All files (*)") });
        QTRY_COMPARE(QApplication::focusWidget(), f.list());
        auto* label = f.picker()->filterButton()->findChild<QLabel*>();
        QVERIFY(label);
        QTRY_VERIFY(label->isVisible());
        const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(label->contentsRect().width() >= textWidth,
            qPrintable(QStringLiteral("%1 < %2").arg(label->contentsRect().width()).arg(textWidth)));
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("file-picker-long-filter-") + language);
    }

    // Legible at every size: the rows and the panel grow with the window as every other size does, the panel fits
    // in a small window, and right to left the back button leads at the right.
    void thePickerScalesAndMirrors_data()
    {
        WidgetTest::addLanguageAndSizeRows(
            { QStringLiteral("en"), QStringLiteral("ar") }, { QSize(800, 600), QSize(1920, 1080) });
    }
    void thePickerScalesAndMirrors()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        Tree tree;
        writeFile(tree.path(QStringLiteral("kelvora-backup-2026-12-18-living-room-television-profiles-and-"
                                           "playlists-before-moving.json")),
            1234567);
        PickerFixture f(size);
        // The settings' own title and filter, in the row's language.
        f.open(tree.path(), translate(QStringLiteral("settings.restoreFromBackup")),
            { translate(QStringLiteral("settings.backupFiles")) });
        QTRY_COMPARE(QApplication::focusWidget(), f.list());
        QTest::qWait(30);
        const qreal scale = Theme::scaleFor(size);
        const int rowHeight = f.list()->visualRect(f.list()->model()->index(0, 0)).height();
        QVERIFY2(rowHeight >= qRound(48 * scale), qPrintable(QString::number(rowHeight)));
        QWidget* panel = f.picker()->parentWidget();
        QVERIFY(
            QRect(QPoint(0, 0), f.window.size()).contains(QRect(panel->mapTo(&f.window, QPoint(0, 0)), panel->size())));
        QVERIFY(panel->width() >= std::min(qRound(880 * scale), size.width() * 3 / 4));
        const int upX = f.picker()->upButton()->mapTo(&f.window, QPoint(0, 0)).x();
        const int closeX = f.picker()->closeButton()->mapTo(&f.window, QPoint(0, 0)).x();
        QCOMPARE(upX > closeX, language == QLatin1String("ar"));
        WidgetTest::saveScreenshot(
            &f.window, QStringLiteral("file-picker-%1-%2x%3").arg(language).arg(size.width()).arg(size.height()));
    }
};

QTEST_MAIN(TestFilePicker)
#include "tst_FilePicker.moc"
