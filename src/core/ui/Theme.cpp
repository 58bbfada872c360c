/*
 * Builds the theme once in units of a 1280x720 window and keeps a second copy whose sizes are
 * multiplied by the window's scale; Theme::current() returns that copy. setScale() recomputes the
 * copy from the unit theme and, once install() has marked the application, renews the style sheet
 * from it. install() passes the colours to Qt's own controls through a palette, a Fusion-based
 * style and that sheet. The scale and the copy are globals without a lock, so scale changes belong
 * on the interface thread.
 */
#include "core/ui/Theme.h"

#include "core/i18n/UiTexts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QThreadPool>

namespace {

// The window's scale; 1 until a window says otherwise.
qreal g_scale = 1;

// units of a 1280x720 screen in pixels at the current scale.
int px(qreal units)
{
    // Rounds to the nearest whole pixel: 15 units at scale 1.5 are 22.5, so 23.
    return qRound(units * g_scale);
}

// Replaces the alpha instead of multiplying it; the colour comes in by value, so the caller's
// stays as it was.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// over with a share of top laid on it, opaque.
QColor blend(const QColor& over, const QColor& top, qreal share)
{
    // Each channel moves from over towards top by share: 0 gives over, 1 gives top. No alpha is
    // passed on, which leaves the result opaque.
    return QColor::fromRgbF(over.redF() + (top.redF() - over.redF()) * share,
        over.greenF() + (top.greenF() - over.greenF()) * share, over.blueF() + (top.blueF() - over.blueF()) * share);
}

// fromRgba() takes the top byte as alpha, so the leading FF makes these colours opaque; without it
// they would be fully transparent.
Theme::Colors buildColors()
{
    Theme::Colors c;
    c.accent = QColor::fromRgba(0xFF00E5FF);
    c.onAccent = QColor::fromRgba(0xFF060613);
    c.secondary = QColor::fromRgba(0xFFFF4C6B);
    c.error = QColor::fromRgba(0xFFCF6679);
    c.success = QColor::fromRgba(0xFF4CAF50);
    c.danger = QColor::fromRgba(0xFFFF5252);
    c.warning = QColor::fromRgba(0xFFFFA726);
    c.screen = QColor::fromRgba(0xFF060613);
    c.splash = QColor::fromRgba(0xFF0A0E21);
    c.surface = QColor::fromRgba(0xFF0D0D22);
    c.card = QColor::fromRgba(0xFF12122A);
    c.panel = QColor::fromRgba(0xFF14142E);
    c.outline = QColor::fromRgba(0xFF1E1E40);
    c.lightText = QColor::fromRgba(0xFFF0F0F8);
    c.mutedText = QColor::fromRgba(0xFF7B7BA0);
    c.hintText = QColor::fromRgba(0xFF4A4A70);
    c.white = QColor::fromRgba(0xFFFFFFFF);
    c.accentGradientEnd = QColor::fromRgba(0xFF7C4DFF);
    c.videoSurface = QColor::fromRgba(0xFF0B0B12);
    c.black = QColor::fromRgba(0xFF000000);
    c.live = QColor::fromRgba(0xFFE53935);
    c.heart = QColor::fromRgba(0xFFFF4D6D);
    c.quickTile.liveTv = QColor::fromRgba(0xFFFF5252);
    c.quickTile.movies = QColor::fromRgba(0xFF448AFF);
    c.quickTile.series = QColor::fromRgba(0xFFB388FF);
    c.quickTile.guide = QColor::fromRgba(0xFFFFB300);
    c.quickTile.search = QColor::fromRgba(0xFF00E676);
    return c;
}

// Needs the finished general colours, because the white shades and the focused row's tint are
// derived from them.
Theme::Player buildPlayerLook(const Theme::Colors& c)
{
    const QColor black(Qt::black);
    const QColor white = c.white;
    Theme::Player p;
    // The alpha is in the top byte: 0x3D is 61 of 255, white at about 0.24.
    p.dimmed = QColor::fromRgba(0x3DFFFFFF);
    p.liveRed = QColor::fromRgba(0xFFE50914);
    p.favorite = QColor::fromRgba(0xFFFF5252);
    p.errorSymbol = QColor::fromRgba(0xFFFF4C6B);
    p.symbol = white;
    p.softText = withAlpha(white, 0.7);
    p.faintText = withAlpha(white, 0.54);
    p.fainterText = withAlpha(white, 0.38);
    p.quietFill = withAlpha(white, 0.12);
    p.onAccent = black;
    p.overlayTop = withAlpha(black, 0.6);
    p.overlayBottom = withAlpha(black, 0.85);
    p.infoBand = withAlpha(black, 0.4);
    p.nowNextPanel = withAlpha(black, 0.6);
    p.errorCard = withAlpha(QColor::fromRgba(0xFF060613), 0.9);
    p.upNextCard = withAlpha(black, 0.86);
    p.upNextShadow = withAlpha(black, 0.54);
    p.volumeCard = withAlpha(black, 0.72);
    p.sliderPanel = withAlpha(black, 0.88);
    p.sheet = withAlpha(black, 0.85);
    p.dialog = withAlpha(black, 0.9);
    p.castSheet = withAlpha(black, 0.92);
    p.rowFocus = withAlpha(c.accent, 0.1);
    p.miniShade = withAlpha(black, 0.45);
    p.miniButton = withAlpha(black, 0.55);
    // Black at 0xAA, 170 of 255, about two thirds opaque.
    p.subtitleBand = QColor::fromRgba(0xAA000000);
    return p;
}

// Must run while the scale is still 1: withSize() multiplies by the scale in force, and
// scaledTheme() multiplies again, so a later first run would scale those sizes twice. Within the
// function the order counts too, since styles are copied from ones filled in above them.
Theme buildTheme()
{
    Theme t;
    t.color = buildColors();
    // A reference into t, not a copy, so t.color has to be filled before this point.
    const Theme::Colors& c = t.color;
    t.player = buildPlayerLook(c);

    // Texts: one default, the others derived from it.
    const TextStyle base { 14, 400, 0, c.lightText };
    t.text.hero = base.withSize(44).withWeight(800);
    t.text.brand = base.withSize(28).withWeight(800);
    t.text.headline = base.withSize(28).withWeight(700);
    t.text.title = base.withSize(22).withWeight(700);
    t.text.appBar = TextStyle { 20, 600, -0.3, c.lightText };
    t.text.heading = base.withSize(17).withWeight(700);
    t.text.subtitle = base.withSize(18).withColor(c.mutedText);
    t.text.bodyLarge = base.withSize(17).withWeight(700);
    t.text.body = base.withSize(15).withColor(c.mutedText);
    t.text.bodySmall = base.withSize(13).withColor(c.mutedText);
    // Keeps the default's 14 units and weight 400; only the colour differs.
    t.text.label = base.withColor(c.mutedText);
    t.text.caption = base.withSize(12).withColor(c.hintText);
    t.text.button = TextStyle { 15, 700, 0.5, c.onAccent };

    // Focusable faces: one default tile, the rest derived from it.
    const FocusRingStyle accentRing { c.accent, AppStyles::focusBorderWidth, 0, true };
    // Used where an accent ring would not stand out, as on the accent-filled primary button, and
    // on some other faces.
    const FocusRingStyle whiteRing { c.white, AppStyles::focusBorderWidth, 2, true };
    // The faces below start as copies of this tile, directly or through another face, so a value
    // changed here reaches those that don't override it. The secondary button, for instance, keeps
    // its card fill, radius 12 and accent ring.
    TileStyle tile;
    tile.box = BoxStyle { c.card, Qt::transparent, 0, 12, {} };
    tile.ring = accentRing;
    tile.label = base.withSize(14).withWeight(600);
    tile.iconSize = 22;
    tile.iconColor = c.mutedText;
    tile.disabledFill = c.outline;
    tile.disabledText = c.mutedText;
    t.tile = tile;

    t.tab = tile;
    t.tab.box = BoxStyle { c.surface, Qt::transparent, 0, 12, {} };
    t.tab.label = base.withWeight(500).withColor(c.mutedText);
    t.tab.iconSize = 18;
    t.tab.iconColor = c.mutedText;
    // Copied once the plain tab is complete, so both tabs share box shape and icon size and differ
    // only in fill, label and icon colour. A tab value set after this line would not reach the
    // selected tab.
    t.selectedTab = t.tab;
    t.selectedTab.box.fill = withAlpha(c.accent, 0.15);
    t.selectedTab.label = base.withWeight(700).withColor(c.accent);
    t.selectedTab.iconColor = c.accent;

    t.actionCard = tile;
    t.actionCard.box = BoxStyle { c.surface, c.outline, 1, 14, {} };
    t.actionCard.ring = whiteRing;
    t.actionCard.label = t.text.bodyLarge;
    t.actionCard.iconSize = 30;
    t.actionCard.iconColor = c.accent;

    t.dropZone = tile;
    t.dropZone.box = BoxStyle { c.surface, c.outline, 1, 14, {} };
    t.dropZone.label = base.withSize(15).withWeight(600);
    t.dropZone.iconSize = 30;
    t.dropZone.iconColor = c.accent;

    t.primaryButton = tile;
    t.primaryButton.box = BoxStyle { c.accent, Qt::transparent, 0, 14, {} };
    t.primaryButton.ring = whiteRing;
    t.primaryButton.label = t.text.button;
    t.primaryButton.height = 50;
    t.primaryButton.iconColor = c.onAccent;
    t.primaryButton.disabledFill = c.outline;
    t.primaryButton.disabledText = c.mutedText;

    t.secondaryButton = tile;
    t.secondaryButton.label = base.withWeight(600);
    t.secondaryButton.height = 44;

    t.textButton = tile;
    // Drops the card fill and radius inherited from the tile.
    t.textButton.box = BoxStyle {};
    t.textButton.ring = whiteRing;
    t.textButton.label = base.withWeight(600).withColor(c.accent);
    t.textButton.minHeight = 44;
    t.textButton.iconSize = 18;
    t.textButton.iconColor = c.accent;
    t.textButton.disabledText = c.hintText;

    // Takes the secondary button's height of 44 along with its box and ring.
    t.iconButton = t.secondaryButton;
    t.iconButton.iconSize = 22;
    t.iconButton.iconColor = c.lightText;

    // Boxes.
    t.card = BoxStyle { c.card, Qt::transparent, 0, 14, {} };
    // The same card plus a shadow; the copy has to come before the shadow is added, or the flat
    // card would need its own reset.
    t.raisedCard = t.card;
    t.raisedCard.shadow = AppStyles::cardShadow();
    t.brandPanel = BoxStyle { c.card, Qt::transparent, 0, 0, {} };
    t.iconTile = BoxStyle { c.accent, Qt::transparent, 0, 14, {} };
    t.errorBox = BoxStyle { withAlpha(c.error, 0.1), c.error, 1, 12, {} };
    t.errorText = base.withSize(14).withColor(c.error);
    t.divider = BoxStyle { c.outline, Qt::transparent, 0, 0, {} };

    FieldStyle field;
    field.box = BoxStyle { c.surface, c.outline, 0.5, 14, {} };
    field.focusFrame = c.accent;
    field.focusFrameWidth = 1.5;
    // An opaque mix instead of a translucent accent: surface (13, 13, 34) with 0.08 of accent (0,
    // 229, 255) becomes about (12, 30, 52).
    field.focusFill = blend(c.surface, c.accent, 0.08);
    field.text = base.withSize(16);
    field.label = base.withSize(12).withWeight(500).withColor(c.mutedText);
    field.hint = base.withColor(c.hintText);
    field.icon = c.accent;
    field.iconSize = 20;
    field.padding = QMargins(14, 9, 14, 9);
    t.field = field;

    t.scrollBar = ScrollBarStyle { 8, 32, Qt::transparent, withAlpha(c.mutedText, 0.45), c.accent };

    t.overlay.scrim = withAlpha(QColor(Qt::black), 0.54);
    t.overlay.panel = BoxStyle { c.panel, c.outline, 1, 20, {} };
    t.snackbar = BoxStyle { c.outline, Qt::transparent, 0, 10, {} };
    t.snackbarText = base.withColor(c.lightText);

    t.library.rating = QColor::fromRgba(0xFFFFC107);
    t.library.play = QColor::fromRgba(0xFFE53935);
    t.library.watched = QColor::fromRgba(0xFF4CAF50);
    t.library.detailsScreen = QColor::fromRgba(0xFF070B1A);
    t.library.row = QColor::fromRgba(0xFF12162C);
    t.library.chip = QColor::fromRgba(0xFF1A1E38);
    t.library.track = withAlpha(c.white, 0.12);
    t.library.shade = withAlpha(QColor(Qt::black), 0.3);

    t.advisory.green = QColor::fromRgba(0xFF34C759);
    t.advisory.yellow = QColor::fromRgba(0xFFFFCC00);
    t.advisory.orange = QColor::fromRgba(0xFFFF9500);
    t.advisory.red = QColor::fromRgba(0xFFFF3B30);
    t.advisory.grey = QColor::fromRgba(0xFF8E8E93);
    t.advisory.violence = QColor::fromRgba(0xFFFF453A);
    t.advisory.sexual = QColor::fromRgba(0xFFFF375F);
    t.advisory.lgbtq = QColor::fromRgba(0xFFBF5AF2);
    t.advisory.substance = QColor::fromRgba(0xFFFF9F0A);
    t.advisory.abuse = QColor::fromRgba(0xFFFF6482);
    t.advisory.mentalHealth = QColor::fromRgba(0xFF64D2FF);
    t.advisory.animal = QColor::fromRgba(0xFFFFD60A);
    t.advisory.flashing = QColor::fromRgba(0xFF5E5CE6);
    t.advisory.other = QColor::fromRgba(0xFF98989D);
    t.advisory.labelGreen = QColor::fromRgba(0xFF4CAF50);
    t.advisory.labelYellow = QColor::fromRgba(0xFFFFC107);
    t.advisory.labelOrange = QColor::fromRgba(0xFFFF9800);
    t.advisory.labelRed = QColor::fromRgba(0xFFF44336);
    t.advisory.labelGrey = QColor::fromRgba(0xFF9E9E9E);
    return t;
}

// The font size is rounded to whole pixels, while the letter spacing stays fractional: the app
// bar's 20 and -0.3 become 30 and -0.45 at 1.5.
TextStyle scaledText(TextStyle style, qreal s)
{
    style.size = qRound(style.size * s);
    style.letterSpacing *= s;
    return style;
}

// Works on its own copy of the list, so the unit theme's shadows keep their values; colours are
// not touched.
QList<BoxShadow> scaledShadows(QList<BoxShadow> shadows, qreal s)
{
    for (BoxShadow& shadow : shadows) {
        shadow.offset *= s;
        shadow.blur *= s;
        shadow.spread *= s;
    }
    return shadows;
}

// Frame width and radius stay fractional here: a 0.5 frame is 0.75 at scale 1.5.
// BoxStyle::styleSheet() rounds them when it writes pixels.
BoxStyle scaledBox(BoxStyle box, qreal s)
{
    box.frameWidth *= s;
    box.radius *= s;
    box.shadow = scaledShadows(box.shadow, s);
    return box;
}

// Covers the box, ring, label, heights and icon. A height of 0 stays 0 at any scale, and 50
// becomes 75 at 1.5.
TileStyle scaledTile(TileStyle tile, qreal s)
{
    tile.box = scaledBox(tile.box, s);
    tile.ring.width *= s;
    tile.ring.gap *= s;
    tile.label = scaledText(tile.label, s);
    tile.height = qRound(tile.height * s);
    tile.minHeight = qRound(tile.minHeight * s);
    tile.iconSize = qRound(tile.iconSize * s);
    return tile;
}

// The theme of a window at scale s: every size of unit (text, tiles, boxes, spacing, icons) times s.
Theme scaledTheme(const Theme& unit, qreal s)
{
    // Colours and whatever is not listed below carry over unchanged. A size newly added to Theme
    // therefore stays in units until it is added to one of these lists.
    Theme t = unit;
    // The pointers lead into t, so the loop rewrites the copy in place. Each style must be listed
    // once; a second entry would scale it twice.
    for (TextStyle* text : { &t.text.hero, &t.text.brand, &t.text.headline, &t.text.title, &t.text.appBar,
             &t.text.heading, &t.text.subtitle, &t.text.bodyLarge, &t.text.body, &t.text.bodySmall, &t.text.label,
             &t.text.caption, &t.text.button, &t.errorText, &t.snackbarText })
        *text = scaledText(*text, s);
    for (int* step : { &t.space.xs, &t.space.s, &t.space.m, &t.space.l, &t.space.xl, &t.space.xxl })
        *step = qRound(*step * s);
    // The faces are independent copies by now, labels included, so scaling one does not touch
    // another, even where buildTheme() derived it from that one.
    for (TileStyle* tile : { &t.tile, &t.tab, &t.selectedTab, &t.actionCard, &t.dropZone, &t.primaryButton,
             &t.secondaryButton, &t.textButton, &t.iconButton })
        *tile = scaledTile(*tile, s);
    for (BoxStyle* box :
        { &t.card, &t.raisedCard, &t.brandPanel, &t.iconTile, &t.errorBox, &t.snackbar, &t.divider, &t.overlay.panel })
        *box = scaledBox(*box, s);

    FieldStyle& field = t.field;
    field.box = scaledBox(field.box, s);
    field.focusFrameWidth *= s;
    field.text = scaledText(field.text, s);
    field.label = scaledText(field.label, s);
    field.hint = scaledText(field.hint, s);
    field.iconSize = qRound(field.iconSize * s);
    // Each side is rounded by itself: 14 and 9 become 21 and 14 (from 13.5) at scale 1.5.
    field.padding = QMargins(qRound(field.padding.left() * s), qRound(field.padding.top() * s),
        qRound(field.padding.right() * s), qRound(field.padding.bottom() * s));
    // buildTheme() leaves the two gaps at the defaults of FieldStyle; they are scaled from there.
    field.iconGap = qRound(field.iconGap * s);
    field.labelGap = qRound(field.labelGap * s);

    t.scrollBar.thickness = qRound(t.scrollBar.thickness * s);
    t.scrollBar.minimumHandle = qRound(t.scrollBar.minimumHandle * s);
    for (int* size : { &t.overlay.windowMargin, &t.overlay.dialogPadding, &t.overlay.sheetPadding,
             &t.overlay.sheetMaxWidth, &t.busySpinner, &t.pageSpinner })
        *size = qRound(*size * s);
    return t;
}

// The theme at scale 1, built before any scale is set (the derivations in buildTheme take units).
const Theme& unitTheme()
{
    // Built on the first call and constant from then on, which gives every scale change the same
    // exact starting values.
    static const Theme theme = buildTheme();
    return theme;
}

Theme& scaledCurrent()
{
    // One object for the whole run: setScale() assigns into it, so a reference from
    // Theme::current() stays valid and shows the new sizes, while a style copied out of it keeps
    // those of the old scale.
    static Theme theme = unitTheme();
    return theme;
}

// Writes the alpha as a whole number from 0 to 255, which Qt's style sheets accept, unlike the 0
// to 1 of web CSS. The scroll handle, muted text at 0.45, becomes rgba(123, 123, 160, 115).
QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The only style sheet of the program: the scroll bars of every scrolling view, which Qt's styles draw from
// their own metrics, and the theme's fields, whose boxes Qt must leave alone once a style sheet is in force.
QString applicationStyleSheet(const Theme& t)
{
    const ScrollBarStyle& bar = t.scrollBar;
    // Half the thickness rounds the handle's ends fully: 8 gives 4. Integer division keeps an odd
    // thickness from yielding more than half, so 13 gives 6.
    const int radius = bar.thickness / 2;
    // Each arg() replaces every occurrence of the lowest marker left, so the calls must stay in
    // the order %1 to %6, and both orientations share their values. The zero-sized add-line and
    // sub-line remove the arrow buttons. TextField and TextArea are matched by class name;
    // renaming either class without changing this text would bring Qt's own box back.
    return QStringLiteral(
        "QScrollBar:vertical { background: %1; width: %2px; margin: 0; }"
        "QScrollBar:horizontal { background: %1; height: %2px; margin: 0; }"
        "QScrollBar::handle:vertical { background: %3; border-radius: %4px; min-height: %5px; }"
        "QScrollBar::handle:horizontal { background: %3; border-radius: %4px; min-width: %5px; }"
        "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %6; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
        // The theme's fields draw their own box; Qt draws only their text.
        "TextField, TextArea { background: transparent; border: none; padding: 0; }")
        .arg(rgba(bar.track))
        .arg(bar.thickness)
        .arg(rgba(bar.handle))
        .arg(radius)
        .arg(bar.minimumHandle)
        .arg(rgba(bar.handleActive));
}

// Holds colours only, no sizes, which is why a scale change renews the style sheet but not the
// palette.
QPalette darkPalette(const Theme& t)
{
    const Theme::Colors& c = t.color;
    QPalette palette;
    palette.setColor(QPalette::Window, c.panel);
    palette.setColor(QPalette::WindowText, c.lightText);
    palette.setColor(QPalette::Base, c.surface);
    palette.setColor(QPalette::AlternateBase, c.card);
    palette.setColor(QPalette::Text, c.lightText);
    palette.setColor(QPalette::PlaceholderText, c.hintText);
    palette.setColor(QPalette::Button, c.card);
    palette.setColor(QPalette::ButtonText, c.lightText);
    palette.setColor(QPalette::BrightText, c.white);
    palette.setColor(QPalette::Highlight, c.accent);
    palette.setColor(QPalette::HighlightedText, c.onAccent);
    palette.setColor(QPalette::ToolTipBase, c.card);
    palette.setColor(QPalette::ToolTipText, c.lightText);
    palette.setColor(QPalette::Link, c.accent);
    palette.setColor(QPalette::Light, c.outline);
    palette.setColor(QPalette::Midlight, c.outline);
    palette.setColor(QPalette::Mid, c.card);
    palette.setColor(QPalette::Dark, c.screen);
    palette.setColor(QPalette::Shadow, c.screen);
    // setColor() without a group fills the active, inactive and disabled groups alike, so the
    // disabled texts have to be muted after the calls above; placed earlier, they would be
    // overwritten.
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, c.mutedText);
    return palette;
}

// Fusion, which draws Qt's own controls from the palette alone (so they follow the dark colours on every
// platform), with the theme's answers where it differs.
class ThemeStyle : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style created here.
    ThemeStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    int styleHint(
        StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override
    {
        // Hidden passwords show "•".
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        // Hints not answered above go on to Fusion.
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// Family and other traits come from base; only size, weight and, where set, letter spacing are
// replaced.
QFont TextStyle::font(QFont base) const
{
    // QFont refuses a pixel size of 0 or less, so 1 is the floor.
    base.setPixelSize(qMax(1, size));
    // The weights already use QFont's scale, where 400 is normal and 700 bold, so a cast is
    // enough.
    base.setWeight(static_cast<QFont::Weight>(weight));
    // With a spacing of 0, base keeps the spacing it came with.
    if (letterSpacing != 0)
        base.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return base;
}

// Converts at the scale in force during the call: 20 units give 30 at 1.5. The result does not
// follow later scale changes, so it has to be derived again after one.
TextStyle TextStyle::withSize(int units) const
{
    TextStyle style = *this;
    style.size = px(units);
    return style;
}

TextStyle TextStyle::withWeight(int newWeight) const
{
    TextStyle style = *this;
    style.weight = newWeight;
    return style;
}

TextStyle TextStyle::withColor(const QColor& newColor) const
{
    TextStyle style = *this;
    style.color = newColor;
    return style;
}

// HexArgb writes #AARRGGBB, the order Qt's style sheets read, so translucent colours survive.
// Letter spacing is not part of the text; font() is the way to get it.
QString TextStyle::styleSheet() const
{
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
        .arg(color.name(QColor::HexArgb))
        .arg(qMax(1, size))
        .arg(weight);
}

// The width is in units and stays fractional: 1 gives 1.5 at scale 1.5.
BoxStyle BoxStyle::withFrame(const QColor& color, qreal units) const
{
    BoxStyle style = *this;
    style.frame = color;
    style.frameWidth = units * g_scale;
    return style;
}

// With an object name, the rule applies only to widgets of that name. Without one it returns bare
// declarations, which Qt also applies to the children of the widget that receives them. Shadows
// are not included.
QString BoxStyle::styleSheet(const QString& objectName) const
{
    QString body
        = QStringLiteral("background: %1; border-radius: %2px;").arg(fill.name(QColor::HexArgb)).arg(qRound(radius));
    // A frame without width or with a fully transparent colour gets no border, which would
    // otherwise take up room. A visible one is at least 1 pixel: 0.4 rounds to 0 and is raised to
    // 1.
    if (frameWidth > 0 && frame.alpha() > 0)
        body += QStringLiteral(" border: %1px solid %2;")
                    .arg(qMax(1, qRound(frameWidth)))
                    .arg(frame.name(QColor::HexArgb));
    if (objectName.isEmpty())
        return body;
    return QStringLiteral("#%1 { %2 }").arg(objectName, body);
}

BoxStyle BoxStyle::withFill(const QColor& newFill) const
{
    BoxStyle style = *this;
    style.fill = newFill;
    return style;
}

// Takes units, unlike the radius field itself, which holds pixels at the current scale.
BoxStyle BoxStyle::withRadius(qreal units) const
{
    BoxStyle style = *this;
    style.radius = units * g_scale;
    return style;
}

TileStyle TileStyle::withHeight(int units) const
{
    TileStyle style = *this;
    style.height = px(units);
    return style;
}

TileStyle TileStyle::withLabel(const TextStyle& newLabel) const
{
    TileStyle style = *this;
    style.label = newLabel;
    return style;
}

// Sets the text size outright, whatever it was; withTextSizeStep() works relative to it.
FieldStyle FieldStyle::withTextSize(int units) const
{
    FieldStyle style = *this;
    style.text.size = px(units);
    return style;
}

FieldStyle FieldStyle::withTextSizeStep(int units) const
{
    FieldStyle style = *this;
    // The current size is already in pixels, so only the step is converted: at scale 1.5 the
    // field's 24 plus a step of 2 units is 24 + 3 = 27. A negative step makes the text smaller.
    style.text.size += px(units);
    return style;
}

FieldStyle FieldStyle::withLabelColor(const QColor& color) const
{
    FieldStyle style = *this;
    style.label.color = color;
    return style;
}

const Theme& Theme::current()
{
    return scaledCurrent();
}

qreal Theme::scale()
{
    return g_scale;
}

qreal Theme::scaleFor(QSize windowSize)
{
    // A width or height of 0 or less, as before the first layout, counts as scale 1.
    if (windowSize.isEmpty())
        return 1;
    // The tighter side decides, so the scaled layout fits both ways: 2560x1080 gives min(2, 1.5) =
    // 1.5, and 800x600 gives 0.625, raised to 1. The qreal casts prevent integer division.
    return qMax(1.0, qMin(windowSize.width() / qreal(unitWidth), windowSize.height() / qreal(unitHeight)));
}

bool Theme::setScale(qreal scale)
{
    // Clamped before the comparison, so asking for 0.8 while the scale is 1 counts as no change.
    scale = qMax(1.0, scale);
    unitTheme(); // built in units whatever scale follows
    // The comparison is relative, which suits values that are at least 1. An unchanged scale skips
    // the costly restyling of the widgets.
    if (qFuzzyCompare(scale, g_scale))
        return false;
    g_scale = scale;
    // Starts from the unit theme, not from the scaled one, so rounding never adds up: 15 units are
    // 23 pixels at 1.5 and exactly 15 again back at 1.
    scaledCurrent() = scaledTheme(unitTheme(), scale);
    // Before install() has set the property, or without an application, only the theme changes;
    // install() later writes the sheet from the scale then in force.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        application && application->property("kelvoraTheme").toBool())
        application->setStyleSheet(applicationStyleSheet(scaledCurrent()));
    return true;
}

int Theme::px(qreal units)
{
    // The leading :: picks the file's own helper; a plain px() would find this member and call
    // itself without end.
    return ::px(units);
}

QSize Theme::px(QSize units)
{
    // Width and height are rounded separately: 15x9 at scale 1.5 is 23x14.
    return { ::px(units.width()), ::px(units.height()) };
}

QMargins Theme::px(const QMargins& units)
{
    return { ::px(units.left()), ::px(units.top()), ::px(units.right()), ::px(units.bottom()) };
}

void Theme::prepareFontsOffLoop()
{
    // Returns at once. The task captures nothing, so it depends on no object of the caller, and
    // the results are dropped because only the loading they cause matters.
    QThreadPool::globalInstance()->start([] {
        // The installed fonts, then the fallbacks of the default font for Latin text.
        QFontDatabase::families();
        // Creating a QFont loads no face; measuring real text makes Qt resolve one.
        QFontMetrics(QFont()).horizontalAdvance(UiTexts::productName());
    });
}

void Theme::install(QApplication& application)
{
    // A second call stops here, so the style is not created and applied again.
    if (application.property("kelvoraTheme").toBool())
        return;
    // Also the mark that setScale() looks for before it renews the style sheet.
    application.setProperty("kelvoraTheme", true);
    // The application takes ownership of the style. It comes before the palette because switching
    // styles can reset the application's colours.
    QApplication::setStyle(new ThemeStyle);
    QApplication::setPalette(darkPalette(current()));
    // Written from current(), so a scale set before this call is already in the bar sizes.
    application.setStyleSheet(applicationStyleSheet(current()));
}
