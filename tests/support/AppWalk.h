#pragma once

#include "core/records/playlists/Playlist.h"
#include "core/stores/PlaylistStore.h"
#include "core/stores/WatchHistoryStore.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "settings/ProfileStore.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"

#include <QDateTime>

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <chrono>

// Helpers for tests that walk the whole program by keyboard on the offscreen platform.
namespace AppWalk {

// Lets the program run, moving the fake clock on half a second at a time (retry and refresh timers fire), until
// done() holds. False when it still does not hold after the given number of rounds.
template <typename Predicate> bool runUntil(FakeClock& clock, Predicate done, int rounds = 400)
{
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        clock.advance(std::chrono::milliseconds(500));
        QTest::qWait(5);
    }
    return done();
}

// The loopback provider's answer to the account check of alice, an active account (the walks' provider).
inline ScriptedAnswer aliceAccountAnswer()
{
    return ScriptedAnswer::json(R"({"user_info":{"username":"alice","status":"Active","exp_date":null,)"
                                R"("max_connections":"1","active_cons":"0"},"server_info":{}})");
}

// Alice's account on a loopback provider with one live channel, "News One" (stream 101), and nothing else: enough
// for a home. Other paths (the channel's stream) are the caller's to answer.
inline void answerOneChannelAccount(ScriptedHttpServer& server)
{
    server.setHandler(QStringLiteral("/player_api.php"), [](const RecordedRequest& request) {
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        if (action.isEmpty())
            return aliceAccountAnswer();
        if (action == QLatin1String("get_live_streams"))
            return ScriptedAnswer::json(R"([{"stream_id":101,"name":"News One","stream_icon":"","category_id":"1"}])");
        return ScriptedAnswer::json("[]");
    });
}

// What a user leaves behind who agreed to the disclaimer and added one Xtream account, "Living Room" (alice), on
// the provider at server.
inline void agreeAndAddLivingRoom(PreferenceStore& preferences, Clock& clock, const QString& server)
{
    preferences.setBool(QStringLiteral("disclaimer_accepted"), true);
    Playlist playlist;
    playlist.id = QStringLiteral("pl_1");
    playlist.name = QStringLiteral("Living Room");
    playlist.config
        = PlaylistConfig { QStringLiteral("Living Room"), server, QStringLiteral("alice"), QStringLiteral("s3cret") };
    playlist.addedAt = QDateTime::currentDateTime();
    PlaylistStore(preferences, clock).add(playlist);
}

// The watch history a program left in its preferences file, read as a new start would read it.
inline QList<WatchHistoryEntry> storedHistory(const QString& preferencesPath)
{
    PreferenceStore preferences(preferencesPath);
    ProfileStore profiles(preferences);
    WatchHistoryStore history(preferences, profiles, Clock::system());
    return history.loadAll();
}

inline QWidget* focused()
{
    return QApplication::focusWidget();
}

inline QString focusedName()
{
    return focused() ? focused()->objectName() : QString();
}

} // namespace AppWalk
