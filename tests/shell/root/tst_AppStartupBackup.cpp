#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "shell/root/AppStartupSteps.h"
#include "shell/services/AppServices.h"
#include "support/FakeClock.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QDir>
#include <QTest>

class TestAppStartupBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The program's own start-up step writes into the documents folder, once a day, five kept.
    void theStartUpStepWritesTheDailyBackup()
    {
        TempAppFolders temp;
        FakeClock clock;
        AppServices services(temp.folders(), &clock);
        AppStartupSteps steps(services);
        const QDir backups(temp.folders().documents + QStringLiteral("/backups"));
        const auto files = [&] { return backups.entryList({ QStringLiteral("auto_*.json") }, QDir::Files); };

        // Nothing worth keeping yet: nothing written, and the next start tries again.
        waitForTask(steps.runAutoBackup());
        QVERIFY(files().isEmpty());
        services.preferences().setString(PreferenceKeys::playlistsList.key(), QStringLiteral("[{\"id\":\"a\"}]"));
        waitForTask(steps.runAutoBackup());
        QCOMPARE(files().size(), 1);
        // Later the same day: still one.
        clock.advance(std::chrono::hours(23));
        waitForTask(steps.runAutoBackup());
        QCOMPARE(files().size(), 1);
        for (int day = 1; day <= 7; ++day) {
            clock.advance(std::chrono::hours(24));
            waitForTask(steps.runAutoBackup());
        }
        QCOMPARE(files().size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestAppStartupBackup)
#include "tst_AppStartupBackup.moc"
