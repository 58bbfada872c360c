/*
 * Builds the advisory block of a details dialog and the dialog behind each of its group chips.
 * setAdvisory throws away the previous content widget and builds a new one, recording the badge
 * text, the group names and the highlighted groups as it goes; the getters answer from these
 * records, not from the widgets. A tap on a group chip starts showTopicDialog as a detached task
 * with its own copy of the topics, so an open dialog does not depend on the panel's later
 * contents.
 */
#include "enrichment/ui/AdvisoryPanel.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"
#include "enrichment/AdvisoryGroups.h"
#include "enrichment/ui/AdvisoryChips.h"
#include "enrichment/ui/AdvisoryColors.h"
#include "platform/Spawn.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A thin bar filled to a share.
class ShareBar : public QWidget
{
public:
    // The height is fixed and only a minimum width is set, so the layout is free to stretch the
    // bar.
    explicit ShareBar(double share)
        : m_share(share)
    {
        setFixedHeight(Theme::px(6));
        setMinimumWidth(Theme::px(120));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme().library.track);
        painter.drawRoundedRect(rect(), 3, 3);
        painter.setBrush(theme().color.accent);
        QRectF filled(rect());
        // Clamping keeps the fill inside the track: a share of 0.25 on a bar 200 wide fills 50,
        // and a share above 1 fills all of it.
        filled.setWidth(filled.width() * std::clamp(m_share, 0.0, 1.0));
        if (layoutDirection() == Qt::RightToLeft)
            filled.moveRight(rect().right());
        painter.drawRoundedRect(filled, 3, 3);
    }

private:
    double m_share;
};

QWidget* badgeChip(const QString& text, const QColor& color)
{
    auto* chips = new AdvisoryChips;
    chips->setObjectName(QStringLiteral("panelBadge"));
    chips->setChips({ { text, color, true } }, false);
    return chips;
}

// The bar has the stretch factor and takes the width that the agreement text beside it leaves
// over. The caller has to give the returned row a parent by adding it to a layout.
QWidget* topicRow(const AdvisoryTopic& topic)
{
    const Theme& t = theme();
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::px(4));
    auto* description = new StyledLabel(topic.description, t.text.body.withColor(t.color.lightText));
    description->setWordWrap(true);
    column->addWidget(description);
    auto* line = new QHBoxLayout;
    line->addWidget(new ShareBar(AdvisoryGroups::agreement(topic)), 1);
    line->addWidget(new StyledLabel(AdvisoryGroups::agreementText(topic), t.text.caption));
    column->addLayout(line);
    return row;
}

} // namespace

AdvisoryPanel::AdvisoryPanel(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("advisoryPanel"));
    m_column->setContentsMargins(0, 0, 0, 0);
    // Starts hidden and empty, the same state as with no settings loaded.
    setAdvisory(std::nullopt, std::nullopt, QString());
}

QStringList AdvisoryPanel::groups() const
{
    return m_groups;
}

bool AdvisoryPanel::isHighlighted(const QString& group) const
{
    return m_highlighted.contains(group);
}

void AdvisoryPanel::setAdvisory(const std::optional<ContentAdvisory>& advisory,
    const std::optional<ContentWarningSettings>& settings, const QString& certificationText)
{
    // A certification of nothing but spaces counts as none from here on.
    const QString certification = certificationText.trimmed();
    // Deleting the content widget takes its badge and chips with it. The records are cleared
    // before the early returns below, so that a hidden panel does not still report the previous
    // title's badge or groups.
    delete m_content;
    m_content = nullptr;
    m_badgeText.clear();
    m_groups.clear();
    m_highlighted.clear();
    if (!settings || !settings->show) {
        hide();
        return;
    }
    const Theme& t = theme();
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(t.space.s);
    m_column->addWidget(m_content);
    if (!advisory) {
        if (!certification.isEmpty()) {
            m_badgeText = certification;
            column->addWidget(badgeChip(certification, t.advisory.grey), 0, Qt::AlignLeading);
        }
        setVisible(!certification.isEmpty());
        return;
    }
    show();
    const auto groups = AdvisoryGroups::groupTopics(*advisory);
    if (groups.isEmpty()) {
        // An empty group list alone does not mean suitable for all: it takes data and at least 20
        // answered topics. With 19 the badge reads "No safety data". The certification is not used
        // in this case.
        const bool allAges = advisory->hasData() && advisory->answeredTopics >= 20;
        m_badgeText = allAges ? QStringLiteral("All Ages") : QStringLiteral("No safety data");
        column->addWidget(badgeChip(m_badgeText, allAges ? t.advisory.green : t.advisory.grey), 0, Qt::AlignLeading);
        return;
    }
    if (!certification.isEmpty()) {
        m_badgeText = certification;
        column->addWidget(badgeChip(certification,
                              AdvisoryColors::ofLabelTone(AdvisoryGroups::certificationLabelTone(certification))),
            0, Qt::AlignLeading);
    } else {
        // Without a certification the age label stands in, coloured through ofTone instead of the
        // label colours.
        m_badgeText = advisory->ageBucket();
        column->addWidget(badgeChip(m_badgeText, AdvisoryColors::ofTone(AdvisoryGroups::ageBucketTone(m_badgeText))), 0,
            Qt::AlignLeading);
    }
    auto* chips = new QHBoxLayout;
    chips->setSpacing(t.space.s);
    for (const auto& [group, topics] : groups) {
        // One flagged topic is enough to highlight the whole group. With the filter mode off the
        // chips still appear, but none is highlighted.
        bool flagged = false;
        if (settings->mode != ContentFilterMode::off) {
            for (const AdvisoryTopic& topic : topics)
                flagged = flagged || settings->flags(topic);
        }
        m_groups.append(group);
        if (flagged)
            m_highlighted.append(group);
        TileStyle style = t.tab.withHeight(30);
        QColor fill = flagged ? t.color.white : t.color.mutedText;
        fill.setAlphaF(flagged ? 0.22 : 0.1);
        style.box.fill = fill;
        style.box.radius = 8;
        style.box.frame = flagged ? t.color.white : Qt::transparent;
        style.box.frameWidth = flagged ? 1 : 0;
        style.label
            = t.text.caption.withColor(flagged ? t.color.white : t.color.mutedText).withWeight(flagged ? 700 : 500);
        // The group and topics are captured by value, since the advisory they come from is only
        // borrowed for this call.
        auto* chip = new TvButton(
            style, [this, group, topics] { spawn(showTopicDialog(this, group, topics), QStringLiteral("advisory")); });
        chip->setObjectName(QStringLiteral("group_") + group);
        chip->setText(AdvisoryGroups::iconOf(group) + u' ' + group);
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        chips->addWidget(chip);
    }
    // Takes up the spare width, so the fixed-size chips stay together at the leading edge.
    chips->addStretch();
    column->addLayout(chips);
}

// The group and topics are taken by value because the coroutine outlives the call that starts it;
// references could dangle once it is suspended. The page is used only to find the window, before
// the first suspension, so it may go away while the dialog is open.
QCoro::Task<> AdvisoryPanel::showTopicDialog(QWidget* page, QString group, QList<AdvisoryTopic> topics)
{
    QPointer<AppWindow> window(AppWindow::of(page));
    // Checked before any widget is created, so leaving here has nothing to free.
    if (!window)
        co_return;
    const Theme& t = theme();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("topicDialog"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(t.space.m);
    column->addWidget(new StyledLabel(AdvisoryGroups::iconOf(group) + QStringLiteral("  ") + group, t.text.title));
    for (const AdvisoryTopic& topic : topics)
        column->addWidget(topicRow(topic));
    QPointer<QWidget> holder(content);
    // The button can outlast neither pointer's target unnoticed: both are guarded and tested at
    // the click, so closing does nothing once the window or the content is gone.
    auto* done = new TvButton(t.primaryButton.withHeight(44), [window, holder] {
        if (window && holder)
            window->navigator().close(holder);
    });
    done->setObjectName(QStringLiteral("topicDone"));
    done->setText(QStringLiteral("Done"));
    done->setAutofocus(true);
    column->addWidget(done, 0, Qt::AlignTrailing);
    co_await window->showDialog(content);
}
