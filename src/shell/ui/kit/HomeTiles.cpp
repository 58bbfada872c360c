#include "shell/ui/kit/HomeTiles.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/i18n/Translations.h"
#include "core/records/FavoriteItem.h"
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"
#include "core/records/WatchHistoryEntry.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/FocusableTile.h"
#include "shell/home/ContinueWatching.h"
#include "shell/ui/kit/ElideLines.h"
#include "shell/ui/kit/LineLabel.h"
#include "shell/ui/kit/PosterFace.h"

#include <QEvent>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace HomeTiles {

namespace {

// The widths the home's pictures are decoded at: the posters of the film and series rows, the channels' logos.
constexpr int posterDecodeWidth = 260;
constexpr int logoDecodeWidth = 160;

// A label whose text ends in a chevron that points the way the page reads ("See All ›"). The text may be in a
// left-to-right script on any page, and its own letters would keep the chevron pointing right on an Arabic page; a
// right-to-left mark in front makes the line read right to left there, which mirrors the chevron onto the reading end.
class ChevronLabel : public LineLabel
{
public:
    ChevronLabel(const QString& text, const TextStyle& style)
        : LineLabel(QString(), style)
        , m_text(text)
    {
        applyDirection();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            applyDirection();
        LineLabel::changeEvent(event);
    }

private:
    void applyDirection() { setText(layoutDirection() == Qt::RightToLeft ? QChar(0x200F) + m_text : m_text); }

    QString m_text;
};

QColor faint(const QColor& color, qreal alpha)
{
    QColor c = color;
    c.setAlphaF(alpha);
    return c;
}

// A plain rounded card body for tile content.
QWidget* card(const QString& name)
{
    const Theme::Colors& c = theme().color;
    auto* body = new BoxFrame(BoxStyle { c.surface, faint(c.lightText, 0.06), 1, 12, {} });
    body->setObjectName(name);
    return body;
}

// A tile of a row; title is what it shows, kept as its "homeTitle" property for whoever looks for it by name, and
// its name for assistive technology (a name the tile draws itself is no label that could tell it).
FocusableTile* wrap(const QString& title, QWidget* body, Tap onTap, QSize size, qreal radius = 12)
{
    auto* tile = new FocusableTile(body, std::move(onTap));
    tile->setProperty("homeTitle", title);
    tile->setAccessibleName(title);
    tile->setBorderRadius(radius);
    tile->setFixedSize(size);
    return tile;
}

TextStyle nameStyle(int size)
{
    return theme().text.label.withSize(size).withWeight(600).withColor(AppStyles::lightText());
}

QWidget* nameLabel(const QString& name, int size, int lines)
{
    auto* label = new ElidedLabel(name, lines, nameStyle(size));
    label->setToolTip(name);
    return label;
}

// The darkened picture with a gradient towards the bottom, under the Continue Watching tile's texts.
class HistoryBackdrop : public QWidget
{
public:
    HistoryBackdrop(const QString& url, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        if (!url.isEmpty()) {
            m_image = new ArtworkImage(url, ArtworkImage::Fit::cover, 480, this);
            m_image->setTint(faint(theme().color.black, 90 / 255.0), QPainter::CompositionMode_SourceAtop);
            m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (m_image)
            m_image->setGeometry(rect());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppStyles::surface());
    }

private:
    ArtworkImage* m_image = nullptr;
};

class GradientShade : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0.3, faint(theme().color.black, 0));
        gradient.setColorAt(1.0, faint(theme().color.black, 235 / 255.0));
        painter.fillRect(rect(), gradient);
    }
};

// The Continue Watching tile's face: picture and shade fill it, under the texts that its layout places (the
// first children are drawn first).
class HistoryTileBody : public QWidget
{
public:
    explicit HistoryTileBody(const QString& url)
        : m_backdrop(new HistoryBackdrop(url, this))
        , m_shade(new GradientShade(this))
    {
        m_shade->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_backdrop->setGeometry(rect());
        m_shade->setGeometry(rect());
    }

private:
    HistoryBackdrop* m_backdrop;
    GradientShade* m_shade;
};

class ProgressLine : public QWidget
{
public:
    ProgressLine(qreal value, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_value(std::clamp(value, 0.0, 1.0))
    {
        setFixedHeight(Theme::px(4));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), faint(AppStyles::lightText(), 0.2));
        QRectF done(0, 0, width() * m_value, height());
        if (layoutDirection() == Qt::RightToLeft)
            done.moveRight(width());
        painter.fillRect(done, theme().color.live);
    }

private:
    qreal m_value;
};

QWidget* picture(const QString& url, AppIcon fallback, int side, int decodeWidth, ArtworkImage::Fit fit)
{
    auto* holder = new QWidget;
    holder->setFixedSize(Theme::px(QSize(side, side)));
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    if (url.isEmpty()) {
        stack->addWidget(new IconView(fallback, Theme::px(side), AppStyles::mutedText()), 0, Qt::AlignCenter);
        return holder;
    }
    auto* image = new ArtworkImage(url, fit, decodeWidth);
    image->setErrorBuilder(
        [fallback, side] { return new IconView(fallback, Theme::px(side), AppStyles::mutedText()); });
    stack->addWidget(image);
    return holder;
}

} // namespace

namespace {

// A label is as tall as its line, and a line of Arabic takes its height from the fallback font its letters come
// from. That font's hamza reaches above its ascent, and the dots under a letter can reach below its descent, so a
// label of exactly that height cuts them. The label keeps as much room on each side of its centred line as the
// farther of the two reaches.
void keepRoomForInk(QLabel* label)
{
    QTextLayout layout(label->text(), label->font());
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // The label's own font keeps its letters inside its ascent and descent; only letters from a fallback font may
    // reach beyond, and only they are worth the outlines (loading them is most of a tile's making).
    const QRawFont own = QRawFont::fromFont(label->font());
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (std::all_of(runs.cbegin(), runs.cend(), [&own](const QGlyphRun& run) { return run.rawFont() == own; }))
        return;
    QPainterPath outline;
    outline.addText(0, 0, label->font(), label->text());
    const QRectF ink = outline.boundingRect();
    const qreal beyond = std::max({ 0.0, -ink.top() - line.ascent(), ink.bottom() - line.descent() });
    if (beyond > 0)
        label->setMinimumHeight(int(std::ceil(line.height())) + 2 * (int(std::ceil(beyond)) + 1));
}

} // namespace

QLabel* text(const QString& value, int size, const QColor& color, int weight)
{
    auto* label = new LineLabel(value, theme().text.label.withSize(size).withWeight(weight).withColor(color));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget* pill(const QString& value, int size, const QColor& fill, qreal radius, QMargins padding)
{
    auto* box = new BoxFrame(BoxStyle { fill, Qt::transparent, 0, radius, {} });
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(padding);
    auto* label = text(value, size, theme().color.lightText, 700);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

FocusableTile* continueWatching(const WatchHistoryEntry& entry, bool wide, Tap onTap, Tap onMenu)
{
    const QSize size = wide ? Theme::px(QSize(320, 180)) : Theme::px(QSize(260, 145));
    auto* body = new HistoryTileBody(entry.icon);
    body->setObjectName(QStringLiteral("historyTile"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(Theme::px(QMargins(12, 8, 12, 0)));
    column->setSpacing(Theme::px(4));
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto* menu = new FocusableTile(
        new IconView(AppIcon::moreHorizontal, Theme::px(20), AppStyles::lightText()), std::move(onMenu));
    menu->setObjectName(QStringLiteral("historyMenu"));
    // A stop of its own for the arrows (Up from the tile reaches it), as no remote has a Menu key.
    menu->setFixedSize(Theme::px(QSize(30, 30)));
    top->addWidget(menu);
    column->addLayout(top);
    column->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(Theme::px(10));
    auto* play = new BoxFrame(BoxStyle { theme().color.lightText, Qt::transparent, 0, 17, {} });
    play->setFixedSize(Theme::px(QSize(34, 34)));
    auto* playLayout = new QVBoxLayout(play);
    playLayout->setContentsMargins(Theme::px(QMargins(8, 8, 8, 8)));
    playLayout->addWidget(new IconView(AppIcon::play, Theme::px(18), AppStyles::onAccent()));
    bottom->addWidget(play, 0, Qt::AlignBottom);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Theme::px(2));
    auto* title = text(continueWatchingTitle(entry.title), wide ? 15 : 13, AppStyles::lightText(), 700);
    title->setObjectName(QStringLiteral("historyTitle"));
    texts->addWidget(title);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(Theme::px(6));
    if (const QString tag = episodeTag(entry.title); !tag.isEmpty()) {
        auto* badge = pill(tag, 11, theme().color.live, 4, QMargins(5, 1, 5, 1));
        badge->setObjectName(QStringLiteral("episodeTag"));
        meta->addWidget(badge);
    }
    if (const QString remaining = remainingTimeText(entry); !remaining.isEmpty())
        meta->addWidget(text(remaining, 11, faint(AppStyles::lightText(), 0.75), 500));
    meta->addStretch(1);
    texts->addLayout(meta);
    bottom->addLayout(texts, 1);
    column->addLayout(bottom);
    column->addSpacing(Theme::px(8));
    if (entry.durationMs >= 1 && entry.positionMs > 0)
        column->addWidget(new ProgressLine(double(entry.positionMs) / double(entry.durationMs)));
    else
        column->addSpacing(Theme::px(4));
    return wrap(continueWatchingTitle(entry.title), body, std::move(onTap), size, 14);
}

FocusableTile* favorite(const FavoriteItem& item, bool wide, Tap onTap)
{
    const QSize size = wide ? Theme::px(QSize(150, 80)) : Theme::px(QSize(110, 65));
    auto* body = card(QStringLiteral("favoriteTile"));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(Theme::px(QMargins(10, 6, 10, 6)));
    row->setSpacing(Theme::px(8));
    const AppIcon fallback = item.type == QLatin1String("movie") ? AppIcon::movie : AppIcon::tv;
    row->addWidget(picture(item.icon, fallback, 28, 160, ArtworkImage::Fit::contain));
    row->addWidget(nameLabel(applyNameRules(item.name), wide ? 12 : 10, 2), 1);
    return wrap(applyNameRules(item.name), body, std::move(onTap), size);
}

FocusableTile* quick(const QString& label, AppIcon glyph, const QColor& color, bool wide, Tap onTap)
{
    const QSize size = wide ? Theme::px(QSize(160, 100)) : Theme::px(QSize(100, 72));
    auto* body = card(QStringLiteral("quickTile"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(Theme::px(QMargins(8, 8, 8, 8)));
    column->setSpacing(Theme::px(wide ? 8 : 4));
    column->addStretch(1);
    column->addWidget(new IconView(glyph, Theme::px(wide ? 30 : 22), color), 0, Qt::AlignHCenter);
    auto* name = text(label, wide ? 14 : 11, color, 700);
    name->setAlignment(Qt::AlignCenter);
    keepRoomForInk(name);
    column->addWidget(name);
    column->addStretch(1);
    return wrap(label, body, std::move(onTap), size);
}

namespace {

FocusableTile* poster(
    const QString& name, const QString& url, AppIcon fallback, bool wide, std::optional<QString> badge, Tap onTap)
{
    const QSize size = wide ? Theme::px(QSize(140, 260)) : Theme::px(QSize(110, 195));
    const QString shown = applyNameRules(name);
    auto* face = new PosterFace(
        shown, url, fallback, size.height() - Theme::px(wide ? 48 : 40), wide ? 12 : 11, posterDecodeWidth, badge);
    return wrap(shown, face, std::move(onTap), size, 14);
}

} // namespace

FocusableTile* movie(const Movie& movie, bool wide, Tap onTap)
{
    return poster(movie.name, movie.icon, AppIcon::movie, wide, std::nullopt, std::move(onTap));
}

FocusableTile* series(const Series& series, bool wide, Tap onTap)
{
    return poster(series.name, series.cover, AppIcon::tv, wide, ratingBadge(series.rating), std::move(onTap));
}

FocusableTile* live(const LiveChannel& channel, bool wide, Tap onTap)
{
    const QSize size = wide ? Theme::px(QSize(150, 80)) : Theme::px(QSize(110, 65));
    auto* body = card(QStringLiteral("liveTile"));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(Theme::px(QMargins(10, 6, 10, 6)));
    row->setSpacing(Theme::px(8));
    row->addWidget(picture(channel.icon, AppIcon::liveTv, 28, logoDecodeWidth, ArtworkImage::Fit::contain));
    row->addWidget(nameLabel(applyNameRules(channel.shownName()), wide ? 12 : 10, 2), 1);
    return wrap(applyNameRules(channel.shownName()), body, std::move(onTap), size);
}

namespace {

FocusableTile* textButton(QLabel* name, Tap onTap)
{
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setAlignment(Qt::AlignCenter);
    name->setContentsMargins(Theme::px(QMargins(10, 4, 10, 4)));
    auto* tile = new FocusableTile(name, std::move(onTap));
    tile->setBorderRadius(Theme::px(10));
    tile->setFixedHeight(Theme::px(34));
    tile->setMinimumWidth(name->sizeHint().width() + 12);
    return tile;
}

} // namespace

FocusableTile* textButton(const QString& label, const QColor& color, Tap onTap)
{
    return textButton(text(label, 13, color, 600), std::move(onTap));
}

FocusableTile* iconButton(AppIcon glyph, Tap onTap)
{
    auto* face = new BoxFrame(BoxStyle { faint(theme().color.lightText, 0.05), Qt::transparent, 0, 12, {} });
    face->setObjectName(QStringLiteral("headerButton"));
    auto* layout = new QVBoxLayout(face);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(glyph, Theme::px(22), AppStyles::mutedText()), 0, Qt::AlignCenter);
    auto* tile = new FocusableTile(face, std::move(onTap));
    tile->setBorderRadius(Theme::px(12));
    tile->setFixedSize(Theme::px(QSize(46, 46)));
    return tile;
}

QWidget* sectionHeader(const QString& title, AppIcon glyph, Tap onSeeAll, bool liveDot)
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(Theme::px(QMargins(16, 0, 16, 0)));
    row->setSpacing(Theme::px(8));
    if (liveDot) {
        auto* dot = new BoxFrame(BoxStyle { theme().color.live, Qt::transparent, 0, 5, {} });
        dot->setFixedSize(Theme::px(QSize(10, 10)));
        row->addWidget(dot);
    } else {
        row->addWidget(new IconView(glyph, Theme::px(20), AppStyles::accent()));
    }
    auto* name = text(title, 18, AppStyles::lightText(), 700);
    name->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(name);
    row->addStretch(1);
    if (onSeeAll) {
        const TextStyle look = theme().text.label.withSize(13).withWeight(600).withColor(AppStyles::accent());
        auto* seeAll
            = textButton(new ChevronLabel(translate(QStringLiteral("home.seeAll")) + QStringLiteral(" ›"), look),
                std::move(onSeeAll));
        seeAll->setObjectName(QStringLiteral("seeAll"));
        row->addWidget(seeAll);
    }
    return header;
}

std::optional<QString> ratingBadge(const QString& rating)
{
    if (rating.isEmpty() || rating == QLatin1String("0"))
        return std::nullopt;
    bool ok = false;
    const double value = rating.toDouble(&ok);
    if (!ok)
        return QString();
    if (value >= 10)
        return std::nullopt;
    return QString::number(value, 'f', 1);
}

void prepareKeptPictures(const QList<Movie>& movies, const QList<Series>& series, const QList<LiveChannel>& channels)
{
    // Tile by tile across the rows, so that the tiles in view, at the start of each row, are decoded first.
    QList<std::pair<QString, int>> pictures;
    for (qsizetype i = 0; i < std::max({ movies.size(), series.size(), channels.size() }); ++i) {
        if (i < movies.size())
            pictures.append({ movies.at(i).icon, posterDecodeWidth });
        if (i < series.size())
            pictures.append({ series.at(i).cover, posterDecodeWidth });
        if (i < channels.size())
            pictures.append({ channels.at(i).icon, logoDecodeWidth });
    }
    ArtworkImage::prepareKept(pictures);
}

} // namespace HomeTiles
