#pragma once

#include "support/LoadedMachine.h"

#include "support/RecordingNotificationPresenter.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include "downloads/engine/DownloadManager.h"
#include "downloads/records/DownloadFiles.h"
#include "downloads/records/DownloadId.h"
#include "downloads/records/DownloadRecordStore.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "platform/http/HttpClient.h"
#include "playback/notifications/NotificationService.h"

#include <QFile>
#include <QTest>

#include <memory>

// A media-like payload of the given size: an MP4 head, then bytes that depend on their position, so a
// misplaced or repeated range never matches.
inline QByteArray sourceBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 0x9e3779b9u;
    for (qint64 i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state & 0xff);
    }
    static const QByteArray head("\x00\x00\x00\x20"
                                 "ftypisom\x00\x00\x02\x00",
        16);
    bytes.replace(0, std::min<qint64>(size, head.size()), head.left(size));
    return bytes;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The timings of the tests: a ladder second is 5 ms, the 25-second limits are 400 ms.
inline DownloadTimings fastTimings()
{
    DownloadTimings timings;
    timings.second = std::chrono::milliseconds(5);
    timings.headerTimeout = std::chrono::milliseconds(400);
    timings.noDataTimeout = std::chrono::milliseconds(400);
    timings.progressInterval = std::chrono::milliseconds(250);
    timings.pollInterval = std::chrono::milliseconds(5);
    return timings;
}

// One download manager over a temporary documents folder, in-memory preferences, a recorded notification area
// and a loopback provider; every event it sends is kept.
struct DownloadRig
{
    explicit DownloadRig(Clock& clock = Clock::system(), DownloadTimings timings = fastTimings())
        : records(preferences, clock, folders.folders().documents)
        , notifications(std::make_unique<RecordingNotificationPresenter>(shown))
        , manager(
              records, http, clock, &notifications, [this]() -> QCoro::Task<bool> { co_return online; }, timings)
    {
        QObject::connect(&manager, &DownloadManager::progress, &manager,
            [this](const DownloadProgress& event) { events.append(event); });
    }

    ~DownloadRig()
    {
        // Detached job loops refer to the manager: let every one of them end first.
        try {
            waitForTask(manager.clearAll());
        } catch (const AppException&) {
            // A test that left an unreadable list behind; its jobs are cancelled all the same.
            for (const DownloadProgress& event : std::as_const(events)) {
                manager.cancel(event.id);
            }
        }
        if (!QTest::qWaitFor([this] { return manager.jobCount() == 0; }, LoadedMachine::waitMs)) {
            qWarning("a download did not end");
        }
    }

    QString url(const QString& path = QStringLiteral("/movie/user/pass/42.mp4")) const
    {
        return server.url(path).toString();
    }
    QString enqueue(const QString& url, const QString& title = QStringLiteral("A Movie"))
    {
        return waitForTask(
            manager.enqueue(QStringLiteral("http://127.0.0.1:9/poster-1.jpg"), title, QStringLiteral("movie"), url));
    }
    std::optional<DownloadProgress> endOf(const QString& id) const
    {
        for (const DownloadProgress& event : events) {
            if (event.id == id && event.isEnd()) {
                return event;
            }
        }
        return std::nullopt;
    }
    bool waitForEnd(const QString& id, int timeoutMs = LoadedMachine::waitMs) const
    {
        return QTest::qWaitFor([&] { return endOf(id).has_value(); }, timeoutMs);
    }
    bool waitForIdle(int timeoutMs = LoadedMachine::waitMs) const
    {
        return QTest::qWaitFor([&] { return manager.jobCount() == 0; }, timeoutMs);
    }
    std::optional<DownloadRecord> record(const QString& id)
    {
        for (const DownloadRecord& record : records.loadRecords()) {
            if (record.id == id) {
                return record;
            }
        }
        return std::nullopt;
    }
    QString finalPath(const QString& url) { return records.finalPathFor(downloadIdForUrl(url), url); }
    QString partPath(const QString& url) { return DownloadFiles::partPath(finalPath(url)); }
    QList<QByteArray> ranges(const QString& path = QStringLiteral("/movie/user/pass/42.mp4")) const
    {
        QList<QByteArray> list;
        for (const RecordedRequest& request : server.requests(path)) {
            list.append(request.range());
        }
        return list;
    }

    TempAppFolders folders;
    PreferenceStore preferences;
    DownloadRecordStore records;
    RecordingNotificationPresenter::Record shown;
    NotificationService notifications;
    bool online = true;
    // The process's one client, which every transfer of the manager goes through.
    HttpClient http;
    DownloadManager manager;
    ScriptedHttpServer server;
    QList<DownloadProgress> events;
};
