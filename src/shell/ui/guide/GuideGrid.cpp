/*
 * Paints a scrolling programme guide, channels down and time across, and turns keys and clicks
 * into a cursor and signals. GuideState supplies the channels, programmes and block positions in
 * content pixels; rowBlocks fetches them, and placedBlocks moves them into viewport pixels for
 * painting, arrow moves and hit tests alike. The header and the channel column are painted at
 * fixed places over the scrolled rows. The cursor is a row plus an index into that row's programme
 * list, where a negative index means the channel itself. The scroll ranges must be brought up to
 * date whenever the data, the scale or the size changes.
 */
#include "shell/ui/guide/GuideGrid.h"

#include "core/i18n/Translations.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"
#include "core/ui/focus/TvKeys.h"
#include "shell/guide/GuideState.h"
#include "shell/ui/kit/ElideLines.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>

namespace {

constexpr int bellUnits = 16;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

GuideGrid::GuideGrid(GuideState& state, PosterImages& logos, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_state(state)
    , m_logos(logos)
{
    setObjectName(QStringLiteral("guideGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Time runs left to right in every language.
    setLayoutDirection(Qt::LeftToRight);
    viewport()->setLayoutDirection(Qt::LeftToRight);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(m_state.slotPixels() / 2);
    verticalScrollBar()->setSingleStep(rowHeight());
    // The viewport is the connection's context, so the link ends with it. A logo that arrives late
    // replaces its placeholder in the repaint.
    connect(&logos, &PosterImages::ready, viewport(), [this] { viewport()->update(); });
}

// The width of the fixed strip on the left. Horizontal arithmetic starts from it, so painting and
// hit tests must both take it from here.
int GuideGrid::channelColumnWidth() const
{
    return Theme::px(m_wide ? 200 : 120);
}

// Comes from the state, which also lays out the blocks, so rows and blocks share one zoom.
int GuideGrid::rowHeight() const
{
    return m_state.rowPixels();
}

int GuideGrid::headerHeight() const
{
    return m_state.headerPixels();
}

int GuideGrid::bellSize() const
{
    return Theme::px(bellUnits);
}

// The zoom is set first because the scroll steps and ranges after it are computed from the state's
// pixel sizes.
void GuideGrid::setWide(bool wide)
{
    m_wide = wide;
    // The layout flips and the scale changes both land here: the geometry follows the window's scale.
    m_state.setZoom(Theme::scale());
    horizontalScrollBar()->setSingleStep(m_state.slotPixels() / 2);
    verticalScrollBar()->setSingleStep(rowHeight());
    updateScrollBars();
    viewport()->update();
}

// To be called when the guide's data has changed. A cursor row past the end of a shortened list is
// dropped, and the next focusInEvent then picks a new one.
void GuideGrid::refresh()
{
    updateScrollBars();
    if (m_cursorRow >= m_state.channels().size())
        m_cursorRow = -1;
    viewport()->update();
}

// Where content x 0 falls in the viewport. With a 200 px column and a scroll of 300 it is -100, so
// a block at content x 350 is drawn at 250.
int GuideGrid::areaLeft() const
{
    return channelColumnWidth() - horizontalScrollBar()->value();
}

// The inverse of adding areaLeft: with that same column and scroll, viewport x 250 gives 350.
int GuideGrid::contentX(int viewportX) const
{
    return viewportX - areaLeft();
}

int GuideGrid::nowLineX() const
{
    return areaLeft() + m_state.xOf(m_state.now());
}

// The ranges cover only what does not fit beside the column and below the header. Content 2880 px
// wide in a 1200 px viewport with a 200 px column scrolls from 0 to 1880; content that fits gets
// the range 0 to 0.
void GuideGrid::updateScrollBars()
{
    const int areaWidth = viewport()->width() - channelColumnWidth();
    horizontalScrollBar()->setRange(0, std::max(0, m_state.areaWidth() - areaWidth));
    horizontalScrollBar()->setPageStep(std::max(1, areaWidth));
    const int rowsHeight = viewport()->height() - headerHeight();
    verticalScrollBar()->setRange(0, std::max<int>(0, int(m_state.channels().size()) * rowHeight() - rowsHeight));
    verticalScrollBar()->setPageStep(std::max(1, rowsHeight));
}

void GuideGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// The base class would shift the viewport's child widgets. Here everything is painted, and the
// header and the column must stay in place, so a full repaint takes the place of a shift.
void GuideGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Puts the present time in the middle of the space beside the column. With the time at 1500, a
// 1200 px window and a 200 px column the target is 1500 - 500 = 1000. The scroll bar itself cuts
// off a target beyond its range, so the ranges should be current before the call.
void GuideGrid::scrollToNow(bool animate)
{
    const int target = std::max<int>(0, m_state.xOf(m_state.now()) - (window()->width() - channelColumnWidth()) / 2);
    QScrollBar* bar = horizontalScrollBar();
    const int duration = AppStyles::animationMs(400);
    if (!animate || duration <= 0) {
        bar->setValue(target);
        return;
    }
    // No start value is set, so the animation begins at the bar's present position. It deletes
    // itself when it stops.
    auto* animation = new QPropertyAnimation(bar, "value", this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setDuration(duration);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Gives indices into the row's programme list, not positions on screen, for the programmes that
// have a block. Blocks of nothing, left 300 and left 100 give 2, 1. Blocks scrolled out of sight
// are included.
QList<int> GuideGrid::drawnPrograms(int row) const
{
    QList<int> drawn;
    if (row < 0 || row >= m_state.channels().size())
        return drawn;
    const QList<std::optional<QRect>> blocks = rowBlocks(row);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks.at(i))
            drawn.append(int(i));
    }
    // Left to right, as the arrows walk them.
    std::stable_sort(
        drawn.begin(), drawn.end(), [&](int a, int b) { return blocks.at(a)->left() < blocks.at(b)->left(); });
    return drawn;
}

// One entry per programme, empty where a programme has no block. The whole list is empty for a row
// out of range and for a channel whose programmes are not there yet.
QList<std::optional<QRect>> GuideGrid::rowBlocks(int row) const
{
    if (row < 0 || row >= m_state.channels().size())
        return {};
    const EpgProgramList* programs = m_state.programmesOf(m_state.channels().at(row).streamId);
    return programs ? m_state.rowBlocks(*programs) : QList<std::optional<QRect>>();
}

// An undrawn programme gets an empty rectangle instead of being skipped, so that an index here
// still matches the programme list. With rows of 60, a header of 40 and a scroll of 100, row 3
// starts at 40 + 180 - 100 = 120; a gap of 2 makes its blocks start at 122 and stand 56 high. The
// pixel taken off the width parts neighbours.
QList<QRect> GuideGrid::placedBlocks(int row) const
{
    const QList<std::optional<QRect>> blocks = rowBlocks(row);
    QList<QRect> placed;
    placed.reserve(blocks.size());
    const int top = headerHeight() + row * rowHeight() - verticalScrollBar()->value();
    const int gap = Theme::px(2);
    for (const std::optional<QRect>& block : blocks) {
        placed.append(
            block ? QRect(areaLeft() + block->left(), top + gap, block->width() - 1, rowHeight() - 2 * gap) : QRect());
    }
    return placed;
}

// An index outside the list, such as the channel's -1, gives an empty rectangle.
QRect GuideGrid::blockRect(int row, int program) const
{
    return placedBlocks(row).value(program);
}

// Gives the place a bell would take; whether the programme has one is decided in paintRow and
// hitAt.
QRect GuideGrid::bellRect(int row, int program) const
{
    return bellIn(blockRect(row, program));
}

// Measured from the right edge and centred in height: for a right edge at 300 and a 16 px bell,
// the left side is at 300 - 6 - 16 = 278.
QRect GuideGrid::bellIn(const QRect& block) const
{
    if (block.isEmpty())
        return {};
    return QRect(
        block.right() - Theme::px(6) - bellSize(), block.center().y() - bellSize() / 2, bellSize(), bellSize());
}

// The order matters: rows first, then the present-time line, then the channel column and last the
// header, so that what stays fixed lies over what scrolls.
void GuideGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    // Time runs left to right in every language, and so do the texts laid on it (a right-to-left paragraph
    // would turn "13:30 - 14:30" round).
    painter.setLayoutDirection(Qt::LeftToRight);
    // The slot lines' places, once per paint rather than once per row.
    m_slotXs.clear();
    for (const QDateTime& slot : m_state.timeSlots())
        m_slotXs.append(m_state.xOf(slot));
    painter.setRenderHint(QPainter::Antialiasing);
    // Only rows near the view are painted. A scroll of 130 with rows of 60 starts at row 2. The
    // two rows added to the count cover those cut at the top and the bottom. Without channels the
    // last row is -1 and the loops do not run.
    const int first = std::max(0, verticalScrollBar()->value() / rowHeight());
    const int visibleRows = viewport()->height() / rowHeight() + 2;
    const int last = std::min<int>(int(m_state.channels().size()) - 1, first + visibleRows);
    // The programme rows under the channel column and the header.
    painter.save();
    // The clip keeps scrolled blocks out of the column, whose even rows are slightly see-through
    // and would let them show.
    painter.setClipRect(QRect(channelColumnWidth(), headerHeight(), viewport()->width(), viewport()->height()));
    for (int row = first; row <= last; ++row)
        paintRow(painter, row, headerHeight() + row * rowHeight() - verticalScrollBar()->value());
    // The present-time line over every row.
    const int rowsBottom = headerHeight() + int(m_state.channels().size()) * rowHeight() - verticalScrollBar()->value();
    // The line ends at the bottom of the last row, not at the bottom of the view, and the clip
    // still in force hides it when it is scrolled under the column.
    painter.fillRect(
        QRectF(nowLineX() - 1, headerHeight(), 2, std::max(0, rowsBottom - headerHeight())), AppStyles::accent());
    painter.restore();

    painter.save();
    // Rows scrolled partly above the top are cut at the header's lower edge.
    painter.setClipRect(QRect(0, headerHeight(), channelColumnWidth(), viewport()->height()));
    for (int row = first; row <= last; ++row)
        paintChannel(painter, m_state.channels().at(row), row,
            headerHeight() + row * rowHeight() - verticalScrollBar()->value());
    painter.restore();
    paintHeader(painter);
}

// Follows the horizontal scroll only, through areaLeft, so the times stay above their slots while
// the rows move beneath.
void GuideGrid::paintHeader(QPainter& painter)
{
    const int column = channelColumnWidth();
    painter.fillRect(QRect(0, 0, viewport()->width(), headerHeight()), AppStyles::surface());
    QFont font = painter.font();
    font.setPixelSize(Theme::px(m_wide ? 13 : 11));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(AppStyles::mutedText());
    painter.drawText(QRect(Theme::px(12), 0, column - Theme::px(12), headerHeight()), Qt::AlignVCenter | Qt::AlignLeft,
        translate(QStringLiteral("guide.channel")));
    painter.save();
    // A time scrolled partly off to the left must not run over the channel caption.
    painter.setClipRect(QRect(column, 0, viewport()->width() - column, headerHeight()));
    font.setPixelSize(Theme::px(m_wide ? 12 : 10));
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    for (const QDateTime& slot : m_state.timeSlots()) {
        const int x = areaLeft() + m_state.xOf(slot);
        // A slot is skipped only when its whole width is out of sight. With a 200 px column and
        // slots of 240, one at x -50 ends at 190 and is skipped, while one at 0 still reaches into
        // view.
        if (x + m_state.slotPixels() < column || x > viewport()->width())
            continue;
        painter.setPen(AppStyles::outline());
        painter.drawLine(x, headerHeight() - Theme::px(8), x, headerHeight());
        painter.setPen(AppStyles::lightText());
        painter.drawText(QRect(x + Theme::px(6), 0, m_state.slotPixels() - Theme::px(6), headerHeight()),
            Qt::AlignVCenter | Qt::AlignLeft, slot.toString(QStringLiteral("HH:mm")));
    }
    painter.restore();
    // Drawn after the clip is lifted, so the line runs under the caption too.
    painter.fillRect(QRect(0, headerHeight() - 1, viewport()->width(), 1), AppStyles::outline());
}

// Paints one cell of the fixed column: face, focus ring if the cursor is on the channel itself,
// logo and name. The top comes in viewport pixels with the vertical scroll already taken off.
void GuideGrid::paintChannel(QPainter& painter, const LiveChannel& channel, int row, int top)
{
    const int column = channelColumnWidth();
    painter.fillRect(QRect(0, top, column, rowHeight()),
        row % 2 == 0 ? withAlpha(AppStyles::surface(), 0.95) : AppStyles::background());
    painter.fillRect(QRect(column - 1, top, 1, rowHeight()), AppStyles::outline());
    if (hasFocus() && row == m_cursorRow && m_cursorProgram < 0) {
        // A row with no programme in sight (an M3U playlist has no guide at all) holds the cursor on its channel:
        // the channel wears the programmes' focus ring, or the focus would be nowhere to be seen.
        const QRectF cell = QRectF(0, top, column, rowHeight()).adjusted(2.5, 2.5, -2.5, -2.5);
        // The glow goes down before the ring and its fill, which are painted over it.
        AppStyles::paintShadows(painter, cell, 4, AppStyles::focusGlow());
        painter.save();
        // A 3 px pen reaches 1.5 px to either side of its path. The cell was drawn in by 2.5, so
        // the ring stays 1 px inside it.
        painter.setPen(QPen(AppStyles::lightText(), 3));
        painter.setBrush(withAlpha(AppStyles::lightText(), 0.16));
        painter.drawRoundedRect(cell, 4, 4);
        painter.restore();
    }
    const int logoSide = Theme::px(m_wide ? 32 : 24);
    const int pad = Theme::px(8);
    const QRectF logoBox(pad, top + (rowHeight() - logoSide) / 2.0, logoSide, logoSide);
    // While there is no logo the television icon stands in, drawn an eighth smaller on each side
    // than the logo's box.
    const QPixmap logo = m_logos.logo(channel.icon, logoSide);
    if (!logo.isNull())
        painter.drawPixmap(
            QPointF(logoBox.center().x() - logo.width() / 2.0, logoBox.center().y() - logo.height() / 2.0), logo);
    else
        AppIcons::paint(painter, AppIcon::liveTv,
            logoBox.adjusted(logoSide / 8.0, logoSide / 8.0, -logoSide / 8.0, -logoSide / 8.0), AppStyles::mutedText());
    QFont font = painter.font();
    font.setPixelSize(Theme::px(m_wide ? 12 : 10));
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(AppStyles::lightText());
    // With a 200 px column, a 32 px logo and a padding of 8, the name starts at 48 and has 200 -
    // 48 - 6 = 146 px.
    const int textLeft = pad + logoSide + pad;
    const int textWidth = column - textLeft - Theme::px(6);
    painter.drawText(QRect(textLeft, top, textWidth, rowHeight()), Qt::AlignVCenter | Qt::AlignLeft,
        elideLines(channel.shownName(), font, textWidth, 2));
}

// Paints one channel's stripe, slot lines and programme blocks. It reads m_slotXs, which
// paintEvent must have filled for this paint.
void GuideGrid::paintRow(QPainter& painter, int row, int top)
{
    const int column = channelColumnWidth();
    const QRect area(column, top, viewport()->width() - column, rowHeight());
    painter.fillRect(area, row % 2 == 0 ? withAlpha(AppStyles::lightText(), 0.02) : QColor(Qt::transparent));
    painter.setPen(withAlpha(AppStyles::outline(), 0.8));
    for (const int slotX : std::as_const(m_slotXs)) {
        const int x = areaLeft() + slotX;
        if (x >= column && x <= viewport()->width())
            painter.drawLine(x, top, x, top + rowHeight());
    }
    const LiveChannel& channel = m_state.channels().at(row);
    const EpgProgramList* programs = m_state.programmesOf(channel.streamId);
    QFont font = painter.font();
    // No list at all means the guide has not come, and the row says so. An empty list passes this
    // test and leaves the row without blocks.
    if (!programs) {
        font.setPixelSize(Theme::px(m_wide ? 11 : 9));
        painter.setFont(font);
        painter.setPen(AppStyles::hintText());
        painter.drawText(area, Qt::AlignCenter, translate(QStringLiteral("common.loading")));
        return;
    }
    // Taken once per row, so that tint, progress and bell judge all its programmes by the same
    // moment.
    const QDateTime shownNow = m_state.currentTime();
    const QList<QRect> placed = placedBlocks(row);
    for (qsizetype i = 0; i < programs->size(); ++i) {
        const EpgProgram& program = programs->at(i);
        const QRect block = placed.value(i);
        // An empty rectangle marks a programme without a block; the other two tests drop blocks
        // wholly out of sight to the left or right.
        if (block.isEmpty() || block.right() < column || block.left() > viewport()->width())
            continue;
        const bool airing = program.isAiring(shownNow);
        // The ring needs the keyboard focus. The cursor itself is kept when the focus leaves, so
        // the ring comes back at the same place.
        const bool current = hasFocus() && row == m_cursorRow && i == m_cursorProgram;
        // The programme on air is tinted and outlined in the accent colour; the focus must never read as that,
        // so it is a thick light ring with the focus glow over a lighter face.
        if (current)
            AppStyles::paintShadows(painter, QRectF(block), 4, AppStyles::focusGlow());
        painter.setPen(current ? QPen(AppStyles::lightText(), 3)
                : airing       ? QPen(withAlpha(AppStyles::accent(), 0.7), 1)
                               : QPen(AppStyles::outline(), 1));
        painter.setBrush(current ? withAlpha(AppStyles::lightText(), 0.16)
                : airing         ? withAlpha(AppStyles::accent(), 0.14)
                                 : AppStyles::surface());
        // Half the pen's width, 3 or 1, so that the outline falls inside the block and does not
        // touch its neighbour.
        const qreal inset = current ? 1.5 : 0.5;
        painter.drawRoundedRect(QRectF(block).adjusted(inset, inset, -inset, -inset), 4, 4);
        if (block.width() < Theme::px(20))
            continue;
        // Only a programme with a title that has yet to start gets a bell. hitAt applies the same
        // test, and the two must change together.
        const bool bell = !program.title.isEmpty() && program.start > shownNow;
        const int pad = Theme::px(8);
        // The text gives way to the bell: for a right edge at 300 it ends at 300 - 8 - 16 - 4 =
        // 272 with one and at 292 without.
        const int textRight = bell ? block.right() - pad - bellSize() - Theme::px(4) : block.right() - pad;
        const QRect textBox(block.left() + pad, block.top() + Theme::px(2), std::max(0, textRight - block.left() - pad),
            block.height() - Theme::px(4));
        painter.save();
        // This replaces the clip set in paintEvent rather than narrowing it, so the row's area has
        // to be part of it, or the text would run into the channel column.
        painter.setClipRect(block.intersected(area));
        painter.setFont(programmeTitleFont(airing));
        painter.setPen(airing ? AppStyles::accent() : AppStyles::lightText());
        const QFontMetrics titleMetrics(painter.font());
        const QString title = program.title.isEmpty() ? translate(QStringLiteral("guide.noTitle")) : program.title;
        // The title keeps the block's left edge, but reads in its own direction: a right-to-left title laid out
        // left to right would end in its ellipsis on the wrong side, cut by the block.
        painter.setLayoutDirection(title.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // A right-to-left layout would turn left alignment into right; the absolute flag stops
        // that.
        painter.drawText(QRect(textBox.left(), textBox.top() + Theme::px(6), textBox.width(), titleMetrics.height()),
            Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter,
            titleMetrics.elidedText(title, Qt::ElideRight, textBox.width()));
        // The time range below must read left to right again, whatever the title's direction was.
        painter.setLayoutDirection(Qt::LeftToRight);
        painter.setFont(programmeTimeFont());
        painter.setPen(AppStyles::mutedText());
        const QFontMetrics timeMetrics(painter.font());
        painter.drawText(
            QRect(textBox.left(), textBox.top() + pad + titleMetrics.height(), textBox.width(), timeMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            timeMetrics.elidedText(program.timeRangeLabel(), Qt::ElideRight, textBox.width()));
        if (airing) {
            const QRectF track(
                block.left() + pad, block.bottom() - Theme::px(7), block.width() - 2 * pad, Theme::px(2));
            painter.fillRect(track, withAlpha(AppStyles::lightText(), 0.15));
            // The filled part is the track's width times the progress: 0.25 of a 200 px track
            // fills 50 px.
            painter.fillRect(
                QRectF(track.left(), track.top(), track.width() * program.progress(shownNow), track.height()),
                AppStyles::accent());
        }
        painter.restore();
        // Painted after the restore, since the text's clip and settings no longer apply to it.
        if (bell) {
            // The key joins the channel's stream id and the programme, and the state is asked by
            // it whether a reminder is set.
            const QString key = GuideState::reminderKey(channel.streamId, program);
            const bool set = m_state.hasReminder(key);
            AppIcons::paint(painter, set ? AppIcon::bellFilled : AppIcon::bell, bellIn(block),
                set ? AppStyles::accent() : AppStyles::mutedText());
        }
    }
}

QFont GuideGrid::programmeTitleFont(bool airing) const
{
    QFont result = font();
    result.setPixelSize(Theme::px(m_wide ? 11 : 9));
    result.setWeight(airing ? QFont::DemiBold : QFont::Normal);
    return result;
}

QFont GuideGrid::programmeTimeFont() const
{
    QFont result = font();
    result.setPixelSize(Theme::px(m_wide ? 9 : 7));
    return result;
}

// Moves the cursor, scrolls to it and repaints, without sending a signal. The values are taken as
// given, and a negative programme puts the cursor on the channel.
void GuideGrid::setCursor(int row, int program)
{
    m_cursorRow = row;
    m_cursorProgram = program;
    ensureCursorVisible();
    viewport()->update();
}

// Scrolls no further than needed. With rows of 60, a view of 600 and no scroll, row 10 ends at
// 660, so the scroll becomes 60.
void GuideGrid::ensureCursorVisible()
{
    if (m_cursorRow < 0)
        return;
    const int top = m_cursorRow * rowHeight();
    const int rowsHeight = viewport()->height() - headerHeight();
    QScrollBar* vertical = verticalScrollBar();
    if (top < vertical->value())
        vertical->setValue(top);
    else if (top + rowHeight() > vertical->value() + rowsHeight)
        vertical->setValue(top + rowHeight() - rowsHeight);
    const QList<std::optional<QRect>> blocks = rowBlocks(m_cursorRow);
    // Checked after the vertical scroll, so a cursor on a channel still brings its row into view.
    if (m_cursorProgram < 0 || m_cursorProgram >= blocks.size() || !blocks.at(m_cursorProgram))
        return;
    const auto& block = blocks.at(m_cursorProgram);
    const int areaWidth = viewport()->width() - channelColumnWidth();
    QScrollBar* horizontal = horizontalScrollBar();
    // A block wider than the area counts only as wide as the area, so that its start is shown: one
    // at 500 and 1400 wide in an area of 1000 gives a scroll of 500 + 1000 - 1000 = 500.
    if (block->left() < horizontal->value())
        horizontal->setValue(block->left());
    else if (block->left() + std::min(block->width(), areaWidth) > horizontal->value() + areaWidth)
        horizontal->setValue(block->left() + std::min(block->width(), areaWidth) - areaWidth);
}

void GuideGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // A cursor kept from before is left where it was; only a missing one is chosen anew.
    if (m_cursorRow < 0 && !m_state.channels().isEmpty()) {
        // The first drawn programme of the first row in sight, or the row itself.
        const int row = std::min<int>(int(m_state.channels().size()) - 1, verticalScrollBar()->value() / rowHeight());
        const QList<int> drawn = drawnPrograms(row);
        // Starts as the row's first programme, or -1 for the channel if none is drawn. The loop
        // then prefers the first one whose right edge reaches past the column, even if it began
        // further left.
        int chosen = drawn.isEmpty() ? -1 : drawn.first();
        const QList<QRect> placed = placedBlocks(row);
        for (int program : drawn) {
            const QRect rect = placed.value(program);
            if (rect.right() >= channelColumnWidth()) {
                chosen = program;
                break;
            }
        }
        // Set directly rather than through setCursor, so taking the focus does not scroll the
        // view.
        m_cursorRow = row;
        m_cursorProgram = chosen;
    }
    viewport()->update();
}

void GuideGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Repaints without the focus ring.
    viewport()->update();
}

void GuideGrid::keyPressEvent(QKeyEvent* event)
{
    if (TvKeys::isActivation(event)) {
        event->accept();
        // Holding the key down must not activate the programme again and again. The key counts as
        // handled even when the cursor is on a channel.
        if (!event->isAutoRepeat() && m_cursorRow >= 0 && m_cursorProgram >= 0)
            Q_EMIT programActivated(m_cursorRow, m_cursorProgram);
        return;
    }
    const auto direction = TvKeys::arrowDirection(event);
    if (!direction || m_cursorRow < 0) {
        QAbstractScrollArea::keyPressEvent(event);
        // Without a cursor the arrow is left unhandled, so that it goes on to the parent widget.
        if (direction)
            event->ignore();
        return;
    }
    const QList<int> drawn = drawnPrograms(m_cursorRow);
    // The cursor's place among the drawn programmes, or -1 if it is on the channel or its
    // programme has no block now.
    const qsizetype at = drawn.indexOf(m_cursorProgram);
    if (at < 0 && !drawn.isEmpty() && (*direction == FocusDirection::left || *direction == FocusDirection::right)) {
        // The grid took the focus before this row's guide came: the first move lands on a programme in sight
        // rather than leave the grid.
        int chosen = drawn.first();
        const QList<QRect> placed = placedBlocks(m_cursorRow);
        for (int program : drawn) {
            if (placed.value(program).right() >= channelColumnWidth()) {
                chosen = program;
                break;
            }
        }
        setCursor(m_cursorRow, chosen);
        event->accept();
        return;
    }
    if (at < 0 && drawn.isEmpty() && (*direction == FocusDirection::left || *direction == FocusDirection::right)) {
        // Nothing beside the channel in its own row: a side step would only leave the grid sideways, for whatever
        // control happens to lie that way (the tab bar below, the header above).
        event->accept();
        return;
    }
    switch (*direction) {
    case FocusDirection::left:
    case FocusDirection::right: {
        // The two branches above have dealt with a cursor off the drawn programmes, so here its
        // place is known. A step past either end is left unhandled and goes on to the parent
        // widget.
        const qsizetype next = at + (*direction == FocusDirection::right ? 1 : -1);
        if (at < 0 || next < 0 || next >= drawn.size()) {
            event->ignore();
            return;
        }
        setCursor(m_cursorRow, drawn.at(next));
        break;
    }
    case FocusDirection::up:
    case FocusDirection::down: {
        // Moving up from the first row or down from the last is likewise passed on.
        const int row = m_cursorRow + (*direction == FocusDirection::down ? 1 : -1);
        if (row < 0 || row >= m_state.channels().size()) {
            event->ignore();
            return;
        }
        // The block of that row under the middle of the cursor's block (or of the view).
        const QRect from = m_cursorProgram >= 0 ? blockRect(m_cursorRow, m_cursorProgram) : QRect();
        // Without a block to start from, the scroll cancels out and the point lies 60 px right of
        // the column: 200 - 300 + 300 + 60 = 260. Otherwise it is the block's centre, held within
        // the visible area so that a long, partly hidden block aims at something in sight.
        const int middle = from.isEmpty() ? areaLeft() + horizontalScrollBar()->value() + 60
                                          : std::clamp(from.center().x(), channelColumnWidth(), viewport()->width());
        int chosen = -1;
        int best = std::numeric_limits<int>::max();
        const QList<QRect> placed = placedBlocks(row);
        for (int program : drawnPrograms(row)) {
            const QRect rect = placed.value(program);
            // A block over the point wins with 0; any other counts by its nearer edge. For a point
            // at 500, a block ending at 399 is 101 away and one starting at 620 is 120 away, so
            // the first is chosen. On a tie the one further left stays.
            const int distance = rect.contains(QPoint(middle, rect.center().y()))
                ? 0
                : std::min(std::abs(rect.left() - middle), std::abs(rect.right() - middle));
            if (distance < best) {
                best = distance;
                chosen = program;
            }
        }
        // If the row has no drawn programme, -1 puts the cursor on its channel, so the arrows can
        // still travel past it.
        setCursor(row, chosen);
        break;
    }
    }
    event->accept();
}

// Finds the programme under a viewport point and whether the point is on its bell. The header, the
// channel column and the gaps between blocks give the default result.
GuideGrid::Hit GuideGrid::hitAt(const QPoint& point) const
{
    Hit hit;
    if (point.y() < headerHeight() || point.x() < channelColumnWidth())
        return hit;
    // Undoes the placing done in placedBlocks: y 250 with a header of 40, a scroll of 100 and rows
    // of 60 is 310 / 60, row 5.
    const int row = (point.y() - headerHeight() + verticalScrollBar()->value()) / rowHeight();
    if (row < 0 || row >= m_state.channels().size())
        return hit;
    const QList<QRect> placed = placedBlocks(row);
    for (int program : drawnPrograms(row)) {
        if (placed.value(program).contains(point)) {
            hit.row = row;
            hit.program = program;
            // The list must exist here, because drawnPrograms returns nothing for a channel
            // without one.
            const EpgProgram& p = m_state.programmesOf(m_state.channels().at(row).streamId)->at(program);
            // The bell takes clicks 4 px beyond each side, so a 16 px bell has a 24 px target.
            hit.bell = !p.title.isEmpty() && p.start > m_state.currentTime()
                && bellIn(placed.value(program)).adjusted(-4, -4, 4, 4).contains(point);
        }
    }
    return hit;
}

void GuideGrid::mousePressEvent(QMouseEvent* event)
{
    // Kept for the release, which compares against it.
    m_pressed = hitAt(event->position().toPoint());
    if (m_pressed.row >= 0 && !m_pressed.bell) {
        // The focus comes first: focusInEvent may choose a cursor of its own, and setCursor then
        // replaces it with the pressed programme. A press on a bell moves neither.
        setFocus(Qt::MouseFocusReason);
        setCursor(m_pressed.row, m_pressed.program);
    }
    event->accept();
}

void GuideGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const Hit hit = hitAt(event->position().toPoint());
    event->accept();
    // A click counts only if it ends on the programme where it began.
    if (hit.row < 0 || hit.row != m_pressed.row || hit.program != m_pressed.program)
        return;
    // Both ends must also fall on the same part: pressing the bell and letting go on the rest of
    // the block, or the other way round, sends nothing.
    if (hit.bell && m_pressed.bell)
        Q_EMIT bellClicked(hit.row, hit.program);
    else if (!hit.bell && !m_pressed.bell)
        Q_EMIT programActivated(hit.row, hit.program);
}
