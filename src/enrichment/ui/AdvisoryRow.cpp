/*
 * Shows a title's advisory as a single line and opens a sheet with the details. The row owns three
 * alternatives, a focusable tile with chips, plain chips and a text note, and setAdvisory shows at
 * most one of them. The getters work out the current state from which child is shown, so that
 * visibility is the row's real state. The advisory is also kept in m_advisory, because the tile's
 * tap handler needs it later to open the sheet.
 */
#include "enrichment/ui/AdvisoryRow.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/window/AppWindow.h"
#include "enrichment/AdvisoryGroups.h"
#include "enrichment/ui/AdvisoryChips.h"
#include "enrichment/ui/AdvisoryColors.h"
#include "platform/Spawn.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int sheetGroups = 8;

// A plain chip, not a badge, for statements about lacking data.
AdvisoryChips::Chip grey(const QString& label)
{
    return { label, theme().advisory.grey, false };
}

} // namespace

// The children are created without a parent; adding them to the column makes the row their owner.
// The final setAdvisory call hides them all until there is something to show.
AdvisoryRow::AdvisoryRow(QWidget* parent)
    : QWidget(parent)
    , m_tile(new FocusableTile)
    , m_tileChips(new AdvisoryChips)
    , m_plainChips(new AdvisoryChips)
    , m_note(new StyledLabel(QString(), theme().text.caption.withColor(theme().color.mutedText)))
{
    setObjectName(QStringLiteral("advisoryRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tile->setObjectName(QStringLiteral("advisoryTile"));
    m_tile->setBorderRadius(Theme::px(8));
    m_tile->setContent(m_tileChips);
    m_tile->setOnTap([this] {
        // The sheet gets its own copy of the advisory, so a later setAdvisory does not change a
        // sheet that is already open.
        if (m_advisory)
            spawn(showAdvisorySheet(this, *m_advisory), QStringLiteral("advisory"));
    });
    column->addWidget(m_tile);
    column->addWidget(m_plainChips);
    column->addWidget(m_note);
    setAdvisory(std::nullopt, std::nullopt, QString());
}

void AdvisoryRow::setAdvisory(const std::optional<ContentAdvisory>& advisory,
    const std::optional<ContentWarningSettings>& settings, const QString& certificationText)
{
    const QString certification = certificationText.trimmed();
    m_advisory = advisory;
    // All three are hidden before any return, so each branch below only has to show its own, and a
    // row without settings reports no labels, note or tile.
    m_tile->hide();
    m_plainChips->hide();
    m_note->hide();
    if (!settings || !settings->show) {
        hide();
        return;
    }
    show();
    if (!advisory) {
        if (certification.isEmpty()) {
            m_note->setText(QStringLiteral("Content rating unavailable"));
            m_note->show();
        } else {
            // These chips sit outside the tile: without an advisory there is no sheet to open, so
            // the row must not take the focus.
            m_plainChips->setChips(
                { { certification, AdvisoryColors::ofTone(AdvisoryGroups::certificationTone(certification)), true },
                    grey(QStringLiteral("No safety data")) },
                false);
            m_plainChips->show();
        }
        return;
    }
    QList<AdvisoryChips::Chip> chips;
    if (!certification.isEmpty())
        chips.append({ certification, AdvisoryColors::ofTone(AdvisoryGroups::certificationTone(certification)), true });
    else
        chips.append({ advisory->ageBucket(),
            AdvisoryColors::ofTone(AdvisoryGroups::ageBucketTone(advisory->ageBucket())), true });
    // Stays false unless concern chips are added, and decides at the end whether the chevron is
    // drawn.
    bool concerns = false;
    if (advisory->hasData()) {
        const QStringList labels = AdvisoryGroups::rowConcerns(*advisory);
        for (const QString& label : labels)
            chips.append({ label, AdvisoryColors::ofConcern(label), false });
        concerns = !labels.isEmpty();
        if (!concerns) {
            // No concerns is good news only with enough answers: 19 answered topics give "Limited
            // data", 20 give "Family Safe".
            if (advisory->answeredTopics <= 19)
                chips.append(grey(QStringLiteral("Limited data")));
            else
                chips.append({ QStringLiteral("Family Safe"), theme().advisory.green, false });
        }
    } else {
        chips.append(grey(QStringLiteral("No safety data")));
    }
    // The tile stays tappable without a chevron, too; the sheet then still shows the age label.
    m_tileChips->setChips(chips, concerns);
    m_tile->show();
}

QStringList AdvisoryRow::labels() const
{
    // isVisibleTo(this) asks whether the child itself is hidden within the row. isVisible() would
    // also be false while the page around it is not on screen, and the row would seem empty.
    if (m_tile->isVisibleTo(this))
        return m_tileChips->labels();
    if (m_plainChips->isVisibleTo(this))
        return m_plainChips->labels();
    return {};
}

QString AdvisoryRow::note() const
{
    return m_note->isVisibleTo(this) ? m_note->text() : QString();
}

FocusableTile* AdvisoryRow::tile() const
{
    return m_tile->isVisibleTo(this) ? m_tile : nullptr;
}

// The advisory is taken by value so that it lives as long as the coroutine. The page only serves
// to find the window and is not touched after the sheet opens.
QCoro::Task<> AdvisoryRow::showAdvisorySheet(QWidget* page, ContentAdvisory advisory)
{
    QPointer<AppWindow> window(AppWindow::of(page));
    if (!window)
        co_return;
    const Theme& t = theme();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("advisorySheet"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(t.space.m);
    auto* head = new QHBoxLayout;
    head->addWidget(new StyledLabel(QStringLiteral("Content Advisory"), t.text.heading), 1);
    auto* age = new AdvisoryChips;
    age->setObjectName(QStringLiteral("sheetAge"));
    // The sheet gives the age label even where the row's badge shows a certification.
    age->setChips(
        { { advisory.ageBucket(), AdvisoryColors::ofTone(AdvisoryGroups::ageBucketTone(advisory.ageBucket())), true } },
        false);
    head->addWidget(age);
    column->addLayout(head);
    column->addWidget(new StyledLabel(QStringLiteral("Community-sourced content information"), t.text.label));
    const auto groups = AdvisoryGroups::groupTopics(advisory);
    // Groups keep the order groupTopics gives them; those past the limit are left out without a
    // hint.
    for (int i = 0; i < groups.size() && i < sheetGroups; ++i) {
        qint64 reports = 0;
        // A group's figure is the sum of the yes votes of its topics: two topics with 12 and 30
        // show "42 reports".
        for (const AdvisoryTopic& topic : groups[i].second)
            reports += topic.yesVotes;
        auto* line = new QHBoxLayout;
        line->addWidget(
            new StyledLabel(AdvisoryGroups::iconOf(groups[i].first) + QStringLiteral("  ") + groups[i].first,
                t.text.body.withColor(t.color.lightText)),
            1);
        line->addWidget(new StyledLabel(QString::number(reports) + QStringLiteral(" reports"), t.text.label));
        column->addLayout(line);
    }
    // A focusable close keeps the sheet reachable by keyboard; Back closes it too.
    auto* done = new FocusableTile(
        new StyledLabel(QStringLiteral("Community-sourced content data"), t.text.caption.withColor(t.color.hintText)),
        [window, content = QPointer<QWidget>(content)] {
            // Both are guarded pointers, as the window or the sheet may already be gone.
            if (window && content)
                window->navigator().close(content);
        });
    done->setObjectName(QStringLiteral("sheetSource"));
    done->setAutofocus(true);
    column->addWidget(done, 0, Qt::AlignHCenter);
    co_await window->showBottomSheet(content);
}
