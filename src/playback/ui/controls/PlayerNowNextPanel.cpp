/*
 * Picks the programme on air and the first one still to come out of a guide list and shows them as
 * two text rows with a thin progress bar between them. The constructor builds the rows once;
 * setPrograms() then fills, shows or hides them for the moment it is given. No timer runs here, so
 * the caller has to call it again as time passes. The title getters answer from the rows, as the
 * list itself is not kept.
 */
#include "playback/ui/controls/PlayerNowNextPanel.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/StyledLabel.h"
#include "playback/screen/PlayerTexts.h"
#include "playback/ui/controls/PlayerElidedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The airing programme's share of its time: a 3-pixel bar, accent on dimmed.
class ProgressBar : public QWidget
{
public:
    explicit ProgressBar(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedHeight(Theme::px(3));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setProgress(double progress)
    {
        // Clamped so that paintEvent() cannot get a filled part wider than the bar or of negative
        // width.
        m_progress = std::clamp(progress, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme().player.dimmed);
        painter.drawRoundedRect(rect(), 2, 2);
        painter.setBrush(theme().color.accent);
        const double filled = width() * m_progress;
        // The bar fills from the reading side: at a width of 200 and a progress of 0.25 the accent
        // covers 0 to 50 left to right, and 150 to 200 right to left.
        const QRectF part = layoutDirection() == Qt::RightToLeft ? QRectF(width() - filled, 0, filled, height())
                                                                 : QRectF(0, 0, filled, height());
        painter.drawRoundedRect(part, 2, 2);
    }

private:
    double m_progress = 0;
};

// A tag ("NOW  ") and the row it leads. The blanks that end the tag are its gap to the title; as a spacer of
// their width rather than text they stay between the two in either direction (in a right-to-left row, blanks
// inside the label would end up on its far side, and the tag would run into the title).
void addTag(QHBoxLayout* row, const QString& tag, const TextStyle& style)
{
    auto* label = new StyledLabel(tag.trimmed(), style);
    label->setObjectName(QStringLiteral("nowNextTag"));
    row->addWidget(label);
    // For "NOW  " the label holds "NOW" and mid(3) leaves the two blanks. The cut counts from the
    // start of the untrimmed tag, so a tag must not begin with blanks.
    const QString blanks = tag.mid(tag.trimmed().size());
    row->addSpacing(label->fontMetrics().horizontalAdvance(blanks));
}

} // namespace

PlayerNowNextPanel::PlayerNowNextPanel(QWidget* parent)
    : QWidget(parent)
    , m_nowLine(new QWidget)
    , m_nowTitle(new PlayerElidedLabel(TextStyle { Theme::px(12), 500, 0, theme().player.symbol }))
    , m_nowRange(new StyledLabel(TextStyle { Theme::px(10), 400, 0, theme().player.faintText }))
    , m_progress(new ProgressBar)
    , m_nextLine(new QWidget)
    , m_nextTitle(new PlayerElidedLabel(TextStyle { Theme::px(11), 400, 0, theme().player.faintText }))
    , m_nextStart(new StyledLabel(TextStyle { Theme::px(10), 400, 0, theme().player.fainterText }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* nowRow = new QHBoxLayout(m_nowLine);
    nowRow->setContentsMargins(0, 0, 0, 0);
    nowRow->setSpacing(0);
    addTag(nowRow, PlayerTexts::now(), TextStyle { Theme::px(10), 700, 0.5, theme().color.accent });
    nowRow->addWidget(m_nowTitle, 1);
    nowRow->addSpacing(Theme::px(8));
    nowRow->addWidget(m_nowRange);

    auto* nextRow = new QHBoxLayout(m_nextLine);
    nextRow->setContentsMargins(0, 0, 0, 0);
    nextRow->setSpacing(0);
    addTag(nextRow, PlayerTexts::next(), TextStyle { Theme::px(10), 700, 0.5, theme().player.fainterText });
    nextRow->addWidget(m_nextTitle, 1);
    nextRow->addSpacing(Theme::px(8));
    nextRow->addWidget(m_nextStart);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(12), Theme::px(8), Theme::px(12), Theme::px(8));
    column->setSpacing(Theme::px(4));
    column->addWidget(m_nowLine);
    column->addWidget(m_progress);
    column->addWidget(m_nextLine);
}

bool PlayerNowNextPanel::setPrograms(const EpgProgramList& programs, const QDateTime& now)
{
    const EpgProgram* airing = nullptr;
    const EpgProgram* upcoming = nullptr;
    // Takes the first match of each kind in list order, so the list has to be sorted by start for
    // "NEXT" to be the nearest programme. If two programmes overlap now, the second one counts as
    // neither. The pointers refer into programs and are not used after this call.
    for (const EpgProgram& program : programs) {
        if (!airing && program.isAiring(now))
            airing = &program;
        else if (!upcoming && !program.isAiring(now) && !(program.end < now))
            upcoming = &program;
    }
    m_nowLine->setVisible(airing);
    m_progress->setVisible(airing);
    if (airing) {
        m_nowTitle->setText(airing->title);
        m_nowRange->setText(airing->timeRangeLabel());
        // The cast holds because the constructor puts a ProgressBar here; the field is a plain
        // QWidget since that class is local to this file.
        static_cast<ProgressBar*>(m_progress)->setProgress(airing->progress(now));
    }
    m_nextLine->setVisible(upcoming);
    if (upcoming) {
        m_nextTitle->setText(upcoming->title);
        m_nextStart->setText(PlayerTexts::at() + upcoming->start.toString(QStringLiteral("HH:mm")));
    }
    return airing || upcoming;
}

QString PlayerNowNextPanel::nowTitle() const
{
    // A hidden row keeps its old text, hence the check. isVisibleTo() asks about the row within
    // the panel, so the title is also reported while the panel itself is off screen, when
    // isVisible() would be false.
    return m_nowLine->isVisibleTo(this) ? m_nowTitle->text() : QString();
}

QString PlayerNowNextPanel::nextTitle() const
{
    return m_nextLine->isVisibleTo(this) ? m_nextTitle->text() : QString();
}

void PlayerNowNextPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BoxFrame::paintBox(painter, rect(), BoxStyle { theme().player.nowNextPanel, Qt::transparent, 0, 8, {} });
}
