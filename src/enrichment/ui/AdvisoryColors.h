#pragma once

#include "enrichment/AdvisoryGroups.h"

#include <QColor>

// The theme's colours of the advisory's tones and concern chips.
namespace AdvisoryColors {

QColor ofTone(AdvisoryGroups::Tone tone);
// The movie panel's certification colours.
QColor ofLabelTone(AdvisoryGroups::Tone tone);
QColor ofConcern(const QString& concern);

} // namespace AdvisoryColors
