#pragma once

#include "playback/player/TrackDescription.h"

#include <QString>
#include <QStringList>

#include <optional>

// Plain words for the tracks a stream carries: language codes become names, French release conventions and
// track roles become descriptions, and advertisements of release groups are dropped.

// English name of a lower-case ISO 639-1 or 639-2 code, or none for a code outside the table.
std::optional<QString> languageName(const QString& lowerCaseCode);

// "SDH", "Forced", "Full", "Commentary", "Described" or "Songs" when the title names a role.
std::optional<QString> trackRoleLabel(const QString& title);

// Whether a track title is an advertisement (a site, a release group, a call to visit or join).
bool isSpamTrackTitle(const QString& title);

// The name of one row of the audio or subtitle list; index counts from 0 in the list shown and kindWord is
// "Audio" or "Subtitle".
QString trackDisplayName(const std::optional<QString>& title, const std::optional<QString>& language, const QString& id,
    int index, const QString& kindWord);

// Makes repeated labels distinct: "English (1)", "English (2)"; unique labels stay as they are.
QStringList numberDuplicateLabels(const QStringList& labels);

// The audio track in use, for the media information line: its language name and title; possibly "".
QString currentAudioLabel(const QList<TrackDescription>& audioTracks, const TrackDescription& current);

// The rows of the audio list as shown: the reported list without "no" (so the automatic entry comes first,
// named "Default"), each named, then numbered where names repeat. The tracks are returned beside their labels.
struct LabelledTracks
{
    QList<TrackDescription> tracks;
    QStringList labels;
};
LabelledTracks labelAudioTracks(const QList<TrackDescription>& reported);

// The rows of the subtitle list: the reported list without "auto" and "no". The sheet's own "Off" row is not
// part of it.
LabelledTracks labelSubtitleTracks(const QList<TrackDescription>& reported);
