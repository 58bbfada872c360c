#pragma once

#include "enrichment/ContentAdvisory.h"

#include <QList>
#include <QSet>
#include <QString>

// The search screen's advisory chips: each hides the hits whose cached advisory has a confirmed topic of its
// kind. The chips are named by their English names, which are also their texts' words.
namespace AdvisoryChips {

struct Chip
{
    QString name; // "Violence"; the key of the chip in the set of chips that are on
    QString emoji; // shown before the name
    bool (*holds)(const AdvisoryTopic& topic); // the topic is of the chip's kind (confirmed topics only)
};

// The six chips in display order.
const QList<Chip>& all();

// The chip's text: its emoji, a blank and its name.
QString text(const Chip& chip);

// Whether a title with this advisory stays listed while the named chips are on: false when any topic
// satisfies the test of one of them.
bool passes(const ContentAdvisory& advisory, const QSet<QString>& chipsOn);

} // namespace AdvisoryChips
