/*
 * Shapes probe findings into short texts and joins the settled checks into the plain-text report.
 * The details are copied as they stand, so masking must happen before the checks arrive here.
 */
#include "settings/diagnostics/DiagnosticsReport.h"

#include "settings/diagnostics/DiagnosticsTexts.h"

#include <QDateTime>
#include <QSysInfo>
#include <QUrl>

namespace {

constexpr qsizetype maxErrorTextLength = 160;
// The largest time a calendar date is given for: 100,000,000 days either side of the epoch.
constexpr qint64 maxDateSeconds = 8'640'000'000'000LL;

QString builtForPlatform()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

} // namespace

DiagnosticsReportHeader DiagnosticsReportHeader::forThisComputer(const QString& versionText)
{
    return { versionText, builtForPlatform(), QSysInfo::prettyProductName() };
}

QString shortErrorText(const QString& errorText)
{
    QString text = errorText;
    // Removed before the length is measured, so the prefix does not use up the limit. A text of
    // 161 characters becomes 160 and the ellipsis.
    text.remove(QStringLiteral("Exception: "));
    if (text.size() > maxErrorTextLength)
        return text.left(maxErrorTextLength) + QStringLiteral("…");
    return text;
}

QString formatExpiryDate(const Json& value)
{
    const std::optional<qint64> seconds = JsonRead::parseDecimal(JsonRead::textOf(value));
    if (!seconds || *seconds < 1)
        return QStringLiteral("?");
    // The caller's check fails with this message instead of showing a meaningless date. The bound
    // is 100,000,000 days of 86,400 seconds.
    if (*seconds > maxDateSeconds)
        throw AppException(QStringLiteral("Expiry time %1 is out of range").arg(*seconds));
    // The date follows the local zone: 86400 is 1970-01-02 in UTC but still 1970-01-01 west of it.
    return QDateTime::fromSecsSinceEpoch(*seconds).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString buildDiagnosticsReport(
    const DiagnosticChecks& checks, const PlaylistConfig& config, const DiagnosticsReportHeader& header)
{
    QString report;
    const auto line = [&report](const QString& text) { report += text + QLatin1Char('\n'); };
    line(DiagnosticsTexts::reportTitle());
    line(header.versionText);
    line(QStringLiteral("Platform: ") + header.platformName + QLatin1Char(' ') + header.platformVersion);
    line(QStringLiteral("Provider: ") + QUrl(config.baseUrl()).host());
    line(QString());
    for (const DiagnosticCheck& check : checks)
        line(QLatin1Char('[') + checkStateTag(check.state) + QStringLiteral("] ") + check.name + QStringLiteral(" — ")
            + check.detail);
    return report;
}
