#pragma once

#include "enrichment/ContentAdvisory.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What the advisory panels make of a ContentAdvisory: the display group of each topic, the concern chips of the
// details row, and the tone (the meaning of the colour) of an age label or a certification. The panels turn
// tones into the theme's colours.
namespace AdvisoryGroups {

enum class Tone { green, yellow, orange, red, grey };

// The group a topic shows under ("Violence", "Mature Themes", ...; else its own category).
QString groupOf(const AdvisoryTopic& topic);
// "🔞", "💬", "🩸", "🍷", "💕", "👁" or "ℹ".
QString iconOf(const QString& group);
// The confirmed topics by group, groups in the order of their first topic.
QList<QPair<QString, QList<AdvisoryTopic>>> groupTopics(const ContentAdvisory& advisory);
// The concern chips of the details row, in their fixed order ("LGBTQ+", "Violence", ..., "Flashing Lights").
QStringList rowConcerns(const ContentAdvisory& advisory);

Tone ageBucketTone(const QString& bucket);
// The details row's reading: the first pattern that matches anywhere in the upper-cased certification.
Tone certificationTone(const QString& certification);
// The movie panel's reading: the upper-cased certification compared whole.
Tone certificationLabelTone(const QString& certification);

// "70% agree  (10 votes)"; 0 % without votes.
QString agreementText(const AdvisoryTopic& topic);
// yes / (yes + no), 0 without votes.
double agreement(const AdvisoryTopic& topic);

} // namespace AdvisoryGroups
