#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "support/ScriptedHttpServer.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A fake Xtream Codes provider on loopback: one account whose six catalog lists, series information and
// account answer are scripted JSON texts. Each list answer can be replaced or made to fail.
class FakeXtreamProvider
{
public:
    FakeXtreamProvider(QString username, QString password);

    ScriptedHttpServer& server() { return m_server; }
    PlaylistConfig config(const QString& name = QStringLiteral("Provider")) const;

    // action is the player API action ("get_live_streams"); answers every request for it.
    void answer(const QString& action, const QByteArray& json);
    void fail(const QString& action, int status);
    // Every request, account included, gets this status.
    void failEverything(int status);
    void answerSeriesInfo(qint64 seriesId, const QByteArray& json);
    void answerAccount(const QByteArray& json);
    // Requests of an action (the account check is the action "").
    int requestCount(const QString& action) const;

private:
    QString m_username;
    QString m_password;
    ScriptedHttpServer m_server;
};

// A fake M3U playlist served at "/playlist.m3u".
class FakeM3uProvider
{
public:
    explicit FakeM3uProvider(const QByteArray& playlist);

    ScriptedHttpServer& server() { return m_server; }
    PlaylistConfig config(const QString& name = QStringLiteral("M3U")) const;

private:
    ScriptedHttpServer m_server;
};
