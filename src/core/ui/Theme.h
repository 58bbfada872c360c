#pragma once

#include "core/ui/ThemeStyles.h"

class QApplication;
class QMargins;
class QSize;

// The one dark theme of every screen: the colours, the text sizes and the named styles of the shared controls,
// all built in Theme.cpp from one default each. Screens take these values (or derive one from them) and never
// spell a colour, a text size or a style sheet themselves.
//
// Sizes are made for a 1280x720 window and grow with the window (a TV is read from across the room): the theme in
// force has every size times the window's scale, and the with... derivations take their sizes in those units too,
// so theme().text.title.withSize(18) is 27 pixels at 1920x1080. A size a screen spells outside a style goes
// through Theme::px.
//
//     auto* title = new StyledLabel(text, theme().text.title);
//     auto* connect = new TvButton(label, theme().primaryButton.withHeight(wide ? 50 : 48));
//     auto* field = new TextField(theme().field.withLabelColor(theme().color.accent));
struct Theme
{
    // Colours, 0xAARRGGBB.
    struct Colors
    {
        QColor accent; // the primary colour
        QColor onAccent; // text on the accent
        QColor secondary;
        QColor error;
        QColor success;
        QColor danger; // destructive actions and a nearly full store
        QColor warning; // waits and paused work
        QColor screen; // the background of every screen
        QColor splash; // the splash screen's background
        QColor surface; // fields and raised parts of a screen
        QColor card;
        QColor panel; // dialogs and sheets
        QColor outline;
        QColor lightText;
        QColor mutedText;
        QColor hintText;
        QColor white;
        QColor accentGradientEnd; // the far end of the accent gradient of icon tiles
        QColor videoSurface; // the player's surface before the first picture
        QColor black; // shades laid over artwork
        QColor live; // the live dot, an episode's badge, the watched part of a progress bar
        QColor heart; // a favourite channel's heart
        // The home's quick tiles, one colour each.
        struct QuickTiles
        {
            QColor liveTv;
            QColor movies;
            QColor series;
            QColor guide;
            QColor search;
        } quickTile;
    };

    // Text looks, from the largest down. Sizes are logical pixels at the current scale.
    struct Texts
    {
        TextStyle hero; // the product name on the wide add-playlist screen
        TextStyle brand; // the product name in a card or a header
        TextStyle headline; // a screen's own title
        TextStyle title; // a dialog's title (wide)
        TextStyle appBar; // a top bar's title
        TextStyle heading; // a row or a section
        TextStyle subtitle; // a line under a large title
        TextStyle bodyLarge; // the main line of an action card
        TextStyle body; // paragraphs (wide)
        TextStyle bodySmall; // paragraphs (narrow), error texts, secondary lines
        TextStyle label; // short labels: tabs, subtitles, status lines
        TextStyle caption; // the smallest lines
        TextStyle button; // the label of a filled button
    };

    Colors color;
    Texts text;

    // Spacing steps for layouts.
    struct Spacing
    {
        int xs = 4;
        int s = 8;
        int m = 12;
        int l = 16;
        int xl = 24;
        int xxl = 32;
    } space;

    // The player's looks: light symbols and texts over the picture, translucent black layers.
    struct Player
    {
        QColor dimmed; // disabled buttons and empty tracks
        QColor liveRed; // the live badge and the seek bar's played part
        QColor favorite; // the filled heart
        QColor errorSymbol; // the error panel's symbol
        QColor symbol; // symbols and texts over the picture
        QColor softText; // secondary texts over the picture (white at 0.7)
        QColor faintText; // time ranges (white at 0.54)
        QColor fainterText; // "NEXT" and its start (white at 0.38)
        QColor quietFill; // the up-next card's Dismiss (white at 0.12)
        QColor onAccent; // symbols and texts on the accent
        QColor overlayTop; // the control overlay's gradient, top
        QColor overlayBottom; // the control overlay's gradient, bottom
        QColor infoBand; // the media information line's band
        QColor nowNextPanel;
        QColor errorCard;
        QColor upNextCard;
        QColor upNextShadow;
        QColor volumeCard;
        QColor sliderPanel; // the volume control's hover slider
        QColor sheet; // option sheets
        QColor dialog; // option dialogs
        QColor castSheet; // the cast device sheet
        QColor rowFocus; // a focused row of a sheet or dialog (accent at 0.1)
        QColor miniShade; // the mini player's layer under its controls
        QColor miniButton; // the mini player's round buttons
        QColor subtitleBand;
    } player;

    TileStyle tile; // a focusable tile of a row (accent ring and glow)
    TileStyle tab; // one tab of a tab bar
    TileStyle selectedTab; // the selected tab
    TileStyle actionCard; // a large card that acts ("Add from your phone"): white ring and glow
    TileStyle dropZone; // a framed box that opens a picker
    TileStyle primaryButton; // the accent button of a screen or dialog: white ring on focus
    TileStyle secondaryButton; // a quiet button on the screen's colour
    TileStyle textButton; // a button drawn as its label only: white ring on focus
    TileStyle iconButton; // a square button holding one icon
    BoxStyle card; // a card on the screen
    BoxStyle raisedCard; // the add-playlist card
    BoxStyle brandPanel; // the wide add-playlist screen's left panel
    BoxStyle iconTile; // the accent square behind a product or dialog icon
    BoxStyle errorBox; // a failure shown under a form
    TextStyle errorText;
    FieldStyle field;
    ScrollBarStyle scrollBar;
    OverlayStyle overlay;
    BoxStyle snackbar;
    TextStyle snackbarText;
    BoxStyle divider;
    int busySpinner = 22; // the circle inside a busy button
    int pageSpinner = 40; // the circle of a loading screen

    // The library's pages (series, details, search): colours that carry a meaning there.
    struct Library
    {
        QColor rating; // gold: stars and ratings
        QColor play; // red: Play, the current episode's play mark and the resume bars
        QColor watched; // green: watched episodes and saved copies
        QColor detailsScreen; // the very dark blue behind a details page
        QColor row; // an episode row
        QColor chip; // an unselected chip
        QColor track; // the faint track under a resume bar
        QColor shade; // darkens artwork under text
    } library;

    // The content advisory's colours, by what they say.
    struct Advisory
    {
        QColor green; // "All Ages", "7+", mild certifications, "Family Safe"
        QColor yellow; // "13+", PG
        QColor orange; // "16+", PG-13
        QColor red; // "18+", R
        QColor grey; // unknown
        QColor violence;
        QColor sexual; // Sexual Content and Nudity
        QColor lgbtq;
        QColor substance; // Substance Use and Strong Language
        QColor abuse;
        QColor mentalHealth;
        QColor animal;
        QColor flashing;
        QColor other;
        // The movie panel's certification badges.
        QColor labelGreen;
        QColor labelYellow;
        QColor labelOrange;
        QColor labelRed;
        QColor labelGrey;
    } advisory;

    static const Theme& current();

    // The window every size is made for.
    static constexpr int unitWidth = 1280;
    static constexpr int unitHeight = 720;
    // The scale of a window of this size: min(width / 1280, height / 720), never below 1.
    static qreal scaleFor(QSize windowSize);
    // The scale in force (1 until a window sets its own).
    static qreal scale();
    // Makes current() the theme at scale (at least 1). The program's window calls it when its size changes; the
    // screens that are already built follow through WideLayout. True when the scale changed.
    static bool setScale(qreal scale);
    // units of a 1280x720 window in pixels at the current scale.
    static int px(qreal units);
    static QSize px(QSize units);
    static QMargins px(const QMargins& units);

    // Makes the application's own controls (scroll bars, file dialogs, menus) dark and in the theme's colours.
    // Idempotent.
    static void install(QApplication& application);

    // Reads the system's fonts (the font configuration, the list of installed fonts, the interface font's fallbacks)
    // on the thread pool, so that the first text the window lays out finds them read. For the program's start,
    // right after the application object is made; the toolkit guards the font database, so a text laid out
    // meanwhile waits for the reading instead of doing it again.
    static void prepareFontsOffLoop();
};

// The theme in force.
inline const Theme& theme()
{
    return Theme::current();
}
