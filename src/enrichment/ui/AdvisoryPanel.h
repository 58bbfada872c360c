#pragma once

#include "enrichment/ContentAdvisory.h"
#include "enrichment/ContentWarningSettings.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// The content-advisory panel of the movie details dialog. With the warnings setting off it takes no room. With
// confirmed topics: a badge (the certification, else the age label) and one chip per display group, highlighted
// when the filter mode flags one of its topics; each chip opens the group's topic dialog. An advisory without
// confirmed topics shows one badge, "All Ages" or "No safety data"; without an advisory, the certification alone.
class AdvisoryPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AdvisoryPanel(QWidget* parent = nullptr);

    // Shows or hides the widget: give it its parent first (shown without one it would open its own window).
    void setAdvisory(const std::optional<ContentAdvisory>& advisory,
        const std::optional<ContentWarningSettings>& settings, const QString& certification);

    // The badge's text ("" when none) and the group chips' texts, in order.
    QString badge() const { return m_badgeText; }
    QStringList groups() const;
    // Whether the chip of a group is highlighted.
    bool isHighlighted(const QString& group) const;

    // The dialog of one group: its topics with their agreement bars, and "Done".
    static QCoro::Task<> showTopicDialog(QWidget* page, QString group, QList<AdvisoryTopic> topics);

private:
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    QString m_badgeText;
    QStringList m_groups;
    QStringList m_highlighted;
};
