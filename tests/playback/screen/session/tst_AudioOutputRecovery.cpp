/*
 * Checks how a PlaybackSession keeps a movie going when the audio output fails to start, and how
 * it later returns to the TV or to the configured output. The tests report devices, position and
 * playing state through a fake player, then send the error line that sets off the recovery.
 * Results are read from the commands the fake received, the player log, the notes for the viewer
 * and the recovery's state. Time passes only through fixture.clock.advance, so the delays are
 * exact and cost no waiting.
 */
#include "core/log/AppLog.h"
#include "playback/screen/session/AudioOutputRecovery.h"
#include "support/PlayerStateFixture.h"
#include "support/TaskWait.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// Lets a device list be stored in a QVariant, which the test table needs. The macro has to stand
// outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(QList<AudioDevice>)

namespace {

const AudioDevice automatic { "auto", "Autoselect device" };
const AudioDevice macHdmi { "coreaudio/AppleHDMI", "LG TV" };
const AudioDevice macSpeakers { "coreaudio/BuiltInSpeakerDevice", "MacBook Pro Speakers" };
// The Windows names differ only in their last part and do not tell a TV from speakers; the
// descriptions do.
const AudioDevice windowsTv { "wasapi/{0.0.0.00000000}.{a1}", "LG TV SSCR2 (NVIDIA High Definition Audio)" };
const AudioDevice windowsSpeakers { "wasapi/{0.0.0.00000000}.{b2}", "Speakers (Realtek(R) Audio)" };
const AudioDevice windowsMonitor { "wasapi/{0.0.0.00000000}.{c3}", "DELL U2720Q (Intel(R) Display Audio)" };

const QString audioUnitFailure = QStringLiteral("can't start audio unit");

QStringList linesStartingWith(const QString& start)
{
    QStringList lines;
    for (const QString& line : PlayerStateFixture::playerLog()) {
        // Matches the beginning only. Tests then compare or count the whole result, so a line
        // logged once too often is noticed.
        if (line.startsWith(start))
            lines << line;
    }
    return lines;
}

// The commands that touched the audio output, in order.
QStringList audioCommands(const PlayerStateFixture& fixture)
{
    QStringList commands;
    // Iterating over a const list avoids a detach, which would copy the shared data.
    for (const QString& command : std::as_const(fixture.fake->commands)) {
        // The prefix covers both forms in use: "audio-device " followed by a name for a switch to
        // a device, and "audio-device=auto" for a property being set.
        if (command.startsWith("ao=") || command.startsWith("audio-device"))
            commands << command;
    }
    return commands;
}

} // namespace

class TestAudioOutputRecovery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each table row, so the line counts start from an empty log.
    void init() { AppLog::reset(); }
    void cleanupTestCase() { AppLog::reset(); }

    void soundMovesToTheComputersOwnDevice_data()
    {
        QTest::addColumn<QList<AudioDevice>>("devices");
        QTest::addColumn<QString>("chosen"); // empty: the null output
        QTest::addColumn<QString>("tvRetry"); // empty: none

        QTest::newRow("macOS") << QList<AudioDevice> { automatic, macHdmi, macSpeakers } << macSpeakers.name
                               << macHdmi.name;
        QTest::newRow("Windows") << QList<AudioDevice> { automatic, windowsTv, windowsSpeakers } << windowsSpeakers.name
                                 << windowsTv.name;
        // With only a monitor besides the automatic entry, the sound goes to the null output, but
        // the monitor is still the device tried again later.
        QTest::newRow("a monitor is no built-in device")
            << QList<AudioDevice> { automatic, windowsMonitor } << QString() << windowsMonitor.name;
        QTest::newRow("nothing but the automatic choice") << QList<AudioDevice> { automatic } << QString() << QString();
    }

    void soundMovesToTheComputersOwnDevice()
    {
        QFETCH(QList<AudioDevice>, devices);
        QFETCH(QString, chosen);
        QFETCH(QString, tvRetry);

        PlayerStateFixture fixture;
        PlaybackSession session(movieArgs(), fixture.services());
        QSignalSpy notes(&session, &PlaybackSession::noteRequested);
        session.start();
        fixture.waitForOpens(1);
        // The list has to be known before the error arrives, because the replacement is picked
        // from it.
        fixture.fake->reportAudioDevices(devices);
        fixture.fake->reportPosition(20s);
        fixture.fake->reportPlaying(true);

        // The Windows row uses this Core Audio line as well: the table varies the devices to
        // choose from, not the error that is recognised.
        fixture.fake->reportLog("ao/coreaudio", "error", audioUnitFailure);
        QCOMPARE(linesStartingWith("mpv["), QStringList { "mpv[ao/coreaudio/error] can't start audio unit" });
        // The search result is dereferenced without a check for the end, so a row that names a
        // chosen device must also list it.
        const QString description = chosen.isEmpty()
            ? QStringLiteral("ao=null")
            : std::find_if(devices.begin(), devices.end(), [&](const AudioDevice& d) {
                  return d.name == chosen;
              })->description;
        QCOMPARE(linesStartingWith("HDMI"),
            QStringList { QString::fromUtf8("HDMI audio device failed to start \u2014 switching to %1 to keep video "
                                            "playing")
                              .arg(description) });
        QCOMPARE(audioCommands(fixture),
            chosen.isEmpty() ? QStringList { "ao=null" } : QStringList { "audio-device " + chosen });
        QCOMPARE(session.audioRecovery().state().audioForcedNull, chosen.isEmpty());
        // The viewer is told only when the sound moves to another device; a switch to the null
        // output passes without a note.
        QCOMPARE(notes.size(), chosen.isEmpty() ? 0 : 1);

        // Three seconds later the picture moves again: the TV gets one more try 6 s later, judged 10 s after.
        fixture.fake->reportPosition(23s);
        fixture.clock.advance(3s);
        // From the failure on: at 3 s the retry is scheduled, at 9 s it is made, at 19 s it is
        // judged. The position reported before the first step matters, since a clock still at 20 s
        // would lead to the null output instead.
        QCOMPARE(session.audioRecovery().isTvRetryPending(), true);
        fixture.clock.advance(6s);
        QCOMPARE(linesStartingWith("retrying TV audio"), QStringList { "retrying TV audio (attempt 1)" });
        // With no TV in the list, the attempt is logged but no device may be selected.
        if (tvRetry.isEmpty()) {
            QVERIFY(audioCommands(fixture).filter("audio-device").isEmpty());
            return;
        }
        QCOMPARE(audioCommands(fixture).last(), "audio-device " + tvRetry);
        fixture.clock.advance(10s);
        QCOMPARE(linesStartingWith("TV audio started"), QStringList { "TV audio started on retry" });
        QCOMPARE(notes.last().at(0).toString(), QStringLiteral("Sound is now playing on the TV."));
        QCOMPARE(notes.last().at(1).value<std::chrono::milliseconds>(), std::chrono::milliseconds(3s));
        // One retry per item.
        fixture.clock.advance(30s);
        // Another 30 s without a second attempt, although the first one succeeded.
        QCOMPARE(linesStartingWith("retrying TV audio").size(), 1);
    }

    void aClockStillStuckForcesTheNullOutput()
    {
        PlayerStateFixture fixture;
        PlaybackSession session(movieArgs(), fixture.services());
        QSignalSpy notes(&session, &PlaybackSession::noteRequested);
        session.start();
        fixture.waitForOpens(1);
        fixture.fake->reportAudioDevices({ automatic, macHdmi, macSpeakers });
        fixture.fake->reportPosition(20s);
        fixture.fake->reportPlaying(true);
        fixture.fake->reportLog("ao/coreaudio", "error", audioUnitFailure);
        QCOMPARE(notes.first().at(0).toString(),
            QString::fromUtf8("TV audio failed to start \u2014 sound moved to MacBook speakers. Use Screen Mirroring "
                              "for TV sound."));
        QCOMPARE(notes.first().at(1).value<std::chrono::milliseconds>(), std::chrono::milliseconds(5s));

        // The position has stayed at 20 s since before the failure, so after 3 s the move to the
        // speakers counts as not having helped.
        fixture.clock.advance(3s);
        QCOMPARE(linesStartingWith("audio recovery"),
            QStringList { QString::fromUtf8("audio recovery: clock still stuck \u2014 forcing ao=null") });
        QCOMPARE(audioCommands(fixture), (QStringList { "audio-device " + macSpeakers.name, "ao=null" }));
        // 20000 ms is the position last reported. The seek has to come after the switch of output,
        // and it is the last command sent.
        QCOMPARE(fixture.fake->commands.last(), QStringLiteral("seek 20000"));
        QVERIFY(session.audioRecovery().state().audioForcedNull);
        // No return to the TV is planned on this path, unlike the null output in the first test,
        // where the position had moved on.
        QVERIFY(!session.audioRecovery().isTvRetryPending());
    }

    void aSecondFailureWithinEightSecondsStartsNothing()
    {
        PlayerStateFixture fixture;
        PlaybackSession session(movieArgs(), fixture.services());
        session.start();
        fixture.waitForOpens(1);
        fixture.fake->reportAudioDevices({ automatic, macSpeakers });
        fixture.fake->reportLog("ao/coreaudio", "error", audioUnitFailure);
        fixture.clock.advance(5s);
        fixture.fake->reportLog("ao/coreaudio", "error", audioUnitFailure);
        QCOMPARE(linesStartingWith("HDMI").size(), 1);
        // The failure at 5 s is still counted, though it leads to no new switch.
        QCOMPARE(session.audioRecovery().state().audioUnitErrors, 2);
        fixture.clock.advance(3s);
        fixture.fake->reportLog("ao/coreaudio", "error", audioUnitFailure);
        // 5 s + 3 s makes exactly 8 s since the failure that was acted on, so the limit itself is
        // already enough. Measured from the ignored failure it would be only 3 s.
        QCOMPARE(linesStartingWith("HDMI").size(), 2);
    }

    void aForcedNullOutputIsUndone_data()
    {
        QTest::addColumn<QString>("configuredOutput"); // what the player was created with; empty: libmpv chooses
        QTest::addColumn<QString>("undoneBy");

        QTest::newRow("a removed device") << QString() << "device removed";
        QTest::newRow("a removed device, own output") << "pulse"
                                                      << "device removed";
        QTest::newRow("the next item") << "pulse"
                                       << "next item";
        QTest::newRow("the clock moving again") << QString() << "clock moves";
    }

    void aForcedNullOutputIsUndone()
    {
        QFETCH(QString, configuredOutput);
        QFETCH(QString, undoneBy);

        PlayerStateFixture fixture;
        PlayerServices services = fixture.services();
        // The output to return to is taken from the player options, so it has to be in the list
        // before the session is created.
        if (!configuredOutput.isEmpty())
            services.playerOptions << MpvOption { "ao", configuredOutput };
        PlaybackSession session(movieArgs(), services);
        session.start();
        fixture.waitForOpens(1);
        // Offers the TV alone, so the failure leads straight to the null output.
        fixture.fake->reportAudioDevices({ automatic, macHdmi });
        fixture.fake->reportPosition(20s);
        fixture.fake->reportPlaying(true);
        fixture.fake->reportLog("ao/coreaudio", "error", audioUnitFailure);
        QVERIFY(session.audioRecovery().state().audioForcedNull);
        QCOMPARE(audioCommands(fixture), QStringList { "ao=null" });

        if (undoneBy == "device removed") {
            // A removal is not an event of its own: the device is simply absent from the next
            // list.
            fixture.fake->reportAudioDevices({ automatic });
            QCOMPARE(linesStartingWith("audio device removed"),
                QStringList {
                    QString::fromUtf8("audio device removed \u2014 restoring %1 output")
                        .arg(configuredOutput.isEmpty() ? QStringLiteral("the default") : configuredOutput) });
            // Without a configured output the command is "ao=" with nothing after it, which leaves
            // the choice to libmpv. The device is then set back to auto, as the one used before no
            // longer exists.
            QCOMPARE(
                audioCommands(fixture), (QStringList { "ao=null", "ao=" + configuredOutput, "audio-device=auto" }));
        } else if (undoneBy == "next item") {
            waitForTask(session.playItem(session.currentItem().url));
            QCOMPARE(audioCommands(fixture), (QStringList { "ao=null", "ao=" + configuredOutput }));
            // Restored before the item opens.
            QCOMPARE(fixture.fake->commands.mid(fixture.fake->commands.size() - 3),
                (QStringList { "ao=" + configuredOutput, "stop", "open http://host/movie/u/p/1234.mp4" }));
        } else {
            // Playing on the null output, the clock moves: the output is restored ...
            fixture.fake->reportPosition(23s);
            fixture.clock.advance(2s);
            QCOMPARE(audioCommands(fixture), (QStringList { "ao=null", "ao=" + configuredOutput }));
            QVERIFY(!session.audioRecovery().state().audioForcedNull);
            // ... once per item: frozen again, it is forced again at the next freeze stage and kept.
            fixture.clock.advance(6s);
            // The position moves once more, and still no second restore may follow: the one for
            // this item is used up.
            fixture.fake->reportPosition(30s);
            fixture.clock.advance(2s);
            QCOMPARE(
                audioCommands(fixture).filter("ao="), (QStringList { "ao=null", "ao=" + configuredOutput, "ao=null" }));
            QVERIFY(session.audioRecovery().state().audioForcedNull);
            // Here the null output stays in force, so the check at the end, meant for the other
            // ways of undoing it, must not run.
            return;
        }
        QVERIFY(!session.audioRecovery().state().audioForcedNull);
    }
};

QTEST_GUILESS_MAIN(TestAudioOutputRecovery)
#include "tst_AudioOutputRecovery.moc"
