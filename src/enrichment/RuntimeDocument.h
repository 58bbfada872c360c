#pragma once

#include "platform/LifeToken.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <optional>

class EnrichmentAccess;
class HttpClient;

// The enrichment service's runtime document ("/v1/runtime", always from the built-in endpoint). Its
// catalog.name_rules replace the catalog name rules in force, which clean every catalog title. Fetched once at
// start-up and reused for 6 hours; nothing of it is stored on disk.
//
// Runs on the event loop; never throws. Log lines go under "runtime".
class RuntimeDocument
{
public:
    static constexpr qint64 reuseMs = 21'600'000; // 6 hours

    explicit RuntimeDocument(EnrichmentAccess& access);

    // True when name rules are present afterwards. Skips the request (answering true) while rules are present and
    // the last good fetch of this process is under 6 hours old. A refusal or a failure keeps the rules in force.
    QCoro::Task<bool> fetch();
    // Keeps the document and replaces the catalog name rules with its catalog.name_rules (empty without them).
    void apply(nlohmann::ordered_json document);

    bool hasRules() const;
    // The document's "version" as an integer; 0 without a document or version.
    qint64 version() const;
    const std::optional<nlohmann::ordered_json>& document() const { return m_document; }
    std::optional<qint64> lastGoodFetchMs() const { return m_lastGoodFetchMs; }

private:
    EnrichmentAccess& m_access;
    std::optional<nlohmann::ordered_json> m_document;
    std::optional<qint64> m_lastGoodFetchMs;
    // A fetch that resumes after the document is gone (the program closing) leaves it alone.
    LifeToken m_life;
};

// The start-up step: awaits RuntimeDocument::fetch; start-up goes on whatever it answers.
QCoro::Task<bool> refreshRuntimeDocument(RuntimeDocument& runtime);
