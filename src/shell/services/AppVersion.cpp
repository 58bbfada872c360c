/*
 * Builds the program's version texts: the name, version and build number come from the macros
 * KELVORA_VERSION and KELVORA_BUILD_NUMBER, while the list of changes is written by hand here and
 * does not follow them.
 */
#include "shell/services/AppVersion.h"

#include <QStringList>

QString appVersionName()
{
    // QStringLiteral pastes its argument into a literal, so the version macro must be a quoted
    // string; the build macro must be a plain number, as QString::number takes it below.
    return QStringLiteral("Kelvora v%1 (build %2)").arg(QStringLiteral(KELVORA_VERSION)).arg(KELVORA_BUILD_NUMBER);
}

QString appVersionNumber()
{
    return QStringLiteral(KELVORA_VERSION);
}

QString appBuildNumber()
{
    return QString::number(KELVORA_BUILD_NUMBER);
}

QString appVersionChanges()
{
    static const QStringList changes = {
        QStringLiteral("Phone remote: pair a phone over Wi-Fi to drive this screen — D-pad, volume, transport, "
                       "typing into search, and pushing a playlist across"),
        QStringLiteral("Content ratings fixed (correct title matched upstream, animal cruelty now counts, thin data "
                       "no longer reads as \"Family Safe\")"),
        QStringLiteral("Audio/subtitle tracks named by language and role instead of duplicate \"Forced\" rows"),
        QStringLiteral("Playback position saved continuously, so a force-quit no longer loses your place"),
        QStringLiteral("Automatic rolling backups of playlists and Continue Watching"),
        QStringLiteral("Removed the DoesTheDogDie API key from the app entirely"),
        QStringLiteral("Remote OK now activates the highlighted item on the first press instead of the second"),
        QStringLiteral("Recordings say why they are waiting (a provider connection limit is no longer a silent "
                       "\"Recording…\" forever), a live indicator shows what is recording in the background, and a "
                       "waiting retry no longer resets a half-finished recording to 0%"),
    };
    // The separators and the one closing full stop are added here, so entries carry neither: "a"
    // and "b" become "a; b."
    return changes.join(QStringLiteral("; ")) + QLatin1Char('.');
}

QString appVersionText()
{
    return appVersionName() + QStringLiteral(" — ") + appVersionChanges();
}
