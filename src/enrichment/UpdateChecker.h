#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class HttpClient;
class PreferenceStore;
class UrlOpener;

// A newer build the enrichment service offers; immutable.
struct UpdateOffer
{
    QString version; // "1.5.0"; empty when the service gave none
    qint64 build = 0;
    QString mode = QStringLiteral("sideload"); // "store" for a store page, anything else for a download
    QString url; // the page to open; never empty
    QString notes;
    QString currentVersion; // the running version, for the dialog

    bool isStore() const { return mode == QLatin1String("store"); }
};

// The running program's version text and build number as the platform's application information holds them.
struct RunningBuild
{
    QString version;
    QString build; // read as a whole number; 0 when it is not one
};

// Asks our enrichment service which build of this platform is current and tells whether it is worth offering.
// The question goes to the built-in endpoint, unsigned (it needs the endpoint, not the key), whatever base URL
// the preferences name. The answer is read once per start of the home; only the user's "Skip" is kept
// (update_skip_build).
//
// Nothing here logs: a failed check is no update. The offer's page is opened only when it is https, since its
// address comes from the network and any other scheme would reach whatever the desktop hands it to.
class UpdateChecker
{
public:
    // The whole exchange, from sending to the last byte.
    static constexpr std::chrono::milliseconds defaultTimeout { 8000 };
    // The answer is a few hundred bytes; more is refused, not held.
    static constexpr qint64 maxAnswerBytes = 64 * 1024;

    // endpoint: the built-in service address without a trailing "/" (empty: nothing is ever asked).
    UpdateChecker(QString endpoint, RunningBuild running, PreferenceStore& preferences, HttpClient& http);

    // The offer of a newer build than the running one, or none (also on any failure). Never throws.
    QCoro::Task<std::optional<UpdateOffer>> check();

    // Whether the offered version is above the running one in its first three dot-separated numbers (a part that
    // is not a number, or is missing, counts 0).
    static bool isNewerVersion(const QString& offered, const QString& running);
    // True when the user skipped this build or a higher one.
    bool isSkipped(qint64 build) const;
    // Stores build as the highest one skipped. A failed write is ignored: the offer then returns next start.
    void skipBuild(qint64 build);
    // Opens the offer's page outside the program; false when its address does not parse or is not https, or
    // when no opener is installed, else what the opener reports.
    QCoro::Task<bool> openDownload(UpdateOffer offer) const;
    // How pages are opened outside the program (the desktop's browser or store); it outlives the checker.
    void setUrlOpener(UrlOpener* opener) { m_opener = opener; }
    // Tests shorten the wait for a service that never answers.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The answer's member for this build's platform: "linux", "windows" or "macos".
    static QString platformName();

private:
    QString m_endpoint;
    RunningBuild m_running;
    PreferenceStore& m_preferences;
    HttpClient& m_http;
    UrlOpener* m_opener = nullptr;
    std::chrono::milliseconds m_timeout = defaultTimeout;
};
