#pragma once

#include "EnrichmentService.h"
#include "enrichment/AppEnrichmentServices.h"
#include "platform/http/HttpClient.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"

#include <QElapsedTimer>

#include <memory>

using namespace std::chrono_literals;

// The key only the tests sign with.
inline const QByteArray testSigningKey = "TEST_ONLY-kelvora-signing-key-000000000000a";
// 2023-11-14T22:13:20Z, the time stamp of the known-answer vectors.
inline constexpr qint64 vectorTimeMs = 1'700'000'000'000;

// The real enrichment service on 127.0.0.1 and the app's enrichment subsystem pointed at it, sharing one fake
// clock (the signature's time stamp and the service's clock agree). The service keeps request targets, so
// tests can read exactly what the app asked.
struct EnrichmentFixture
{
    TempAppFolders temp;
    std::unique_ptr<PreferenceStore> preferences = temp.openPreferences();
    FakeClock clock { vectorTimeMs };
    HttpClient http;
    enrichd::EnrichmentService service { serviceOptions() };
    std::unique_ptr<AppEnrichmentServices> enrichment;

    explicit EnrichmentFixture(QByteArray appKey = testSigningKey)
    {
        service.start();
        service.setNowSeconds([this] { return clock.nowMs() / 1000; });
        enrichment = makeApp(EnrichmentConfig::fromValues(service.url().toString(), appKey));
    }

    std::unique_ptr<AppEnrichmentServices> makeApp(EnrichmentConfig config)
    {
        auto made = std::make_unique<AppEnrichmentServices>(std::move(config), *preferences, http, clock);
        made->access().setSystemLocale([] { return QStringLiteral("en_US"); });
        return made;
    }

    static enrichd::ServiceOptions serviceOptions()
    {
        enrichd::ServiceOptions options;
        options.signingKey = testSigningKey;
        options.recordRequests = true;
        return options;
    }

    // Targets of the requests to one path, in order.
    QList<QByteArray> targets(const QByteArray& path) const
    {
        QList<QByteArray> result;
        for (const auto& request : service.requests()) {
            if (request.path == path)
                result.append(request.target);
        }
        return result;
    }
};
