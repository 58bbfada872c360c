#pragma once

#include "enrichment/ContentAdvisory.h"
#include "enrichment/ContentWarningSettings.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class AdvisoryChips;
class FocusableTile;
class QLabel;

// The content-advisory row of a details page. With the warnings setting off (or not loaded) it takes no room.
// Without an advisory it shows the certification with "No safety data", or the note "Content rating
// unavailable". With one: a badge (the certification, else the age label), the concern chips or "Limited data" /
// "Family Safe" when the advisory has data, "No safety data" when not, and a chevron after concern chips. The
// row with an advisory is one focusable tap target that opens the advisory sheet.
class AdvisoryRow : public QWidget
{
    Q_OBJECT

public:
    explicit AdvisoryRow(QWidget* parent = nullptr);

    // Shows or hides the widget: give it its parent first (shown without one it would open its own window).
    void setAdvisory(const std::optional<ContentAdvisory>& advisory,
        const std::optional<ContentWarningSettings>& settings, const QString& certification);

    // What the row shows, for tests and screen readers: the chip labels in order, or the note.
    QStringList labels() const;
    QString note() const;
    // The tap target (null unless an advisory is shown).
    FocusableTile* tile() const;

    // The advisory sheet over the window that holds page: the age label, the first eight groups with their
    // report counts, and the source line. Completes when it is closed.
    static QCoro::Task<> showAdvisorySheet(QWidget* page, ContentAdvisory advisory);

private:
    std::optional<ContentAdvisory> m_advisory;
    FocusableTile* m_tile;
    AdvisoryChips* m_tileChips;
    AdvisoryChips* m_plainChips;
    QLabel* m_note;
};
