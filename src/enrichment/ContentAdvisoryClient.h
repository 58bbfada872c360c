#pragma once

#include "enrichment/ContentAdvisory.h"
#include "platform/LifeToken.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

class EnrichmentAccess;

// Content advisories from the enrichment service ("/v1/warnings"), kept in a memory cache for the process and,
// when they have data, in the preferences for 7 days (one "cw_<key>" entry per title). The key of a title is
// the id the caller gives (an IMDb id or an enrichment id), else the title as given. A title fetched under an id
// is also found by that title (cachedForTitle), since lists of hits know their titles only.
//
// Everything runs on the event loop; no call throws and nothing is logged. Two fetches for one key at once both
// ask the service; the later answer wins.
class ContentAdvisoryClient
{
public:
    static constexpr qint64 cacheValidityMs = 604'800'000; // 7 days

    explicit ContentAdvisoryClient(EnrichmentAccess& access);

    // The advisory of a title, or none on any failure (no parameters to send, network, time-out, status, JSON);
    // the memory cache then holds none for the key, and the next fetch asks again.
    QCoro::Task<std::optional<ContentAdvisory>> fetch(std::optional<QString> id, QString title, qint64 tmdbId);
    // The preference cache's entry for the key when it is readable and under 7 days old.
    std::optional<ContentAdvisory> loadCached(const QString& key) const;
    // Writes the preference cache's entry for the key; a failed write is ignored. givenTitle, when it is not the
    // key, is kept with the entry so that the title finds it again after a restart.
    void saveCached(const QString& key, const ContentAdvisory& advisory, const QString& givenTitle = {});
    // The first call of the process loads every valid preference entry into the memory cache; later calls do
    // nothing.
    void preloadCache();
    // The memory cache's entry for the key; no network, no preference read.
    std::optional<ContentAdvisory> cached(const QString& key) const;
    // The memory cache's entry of a title: under the title itself, else under the id it was last fetched with,
    // else under the id of an entry the service matched to that title. No network, no preference read.
    std::optional<ContentAdvisory> cachedForTitle(const QString& title) const;

private:
    // The title a stored entry was fetched with, when it was kept under an id; "" otherwise.
    QString givenTitleOf(const QString& key) const;

    EnrichmentAccess& m_access;
    QHash<QString, std::optional<ContentAdvisory>> m_memory;
    QHash<QString, QString> m_keyOfTitle; // titles fetched or stored under an id → that id
    bool m_preloaded = false;
    // A fetch that resumes after the client is gone (the program closing) leaves it alone.
    LifeToken m_life;
};
