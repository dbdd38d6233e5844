#pragma once

#include <QString>
#include <QStringView>

// The one visual theme: every colour, tint, font family, type size, corner radius and spacing
// the screens use, and the pod status colours. Colours are "#RRGGBB" texts so that this stays
// free of QtGui; the QML singleton AppTheme (shell/app_theme.h) hands them to the views, and the
// log highlighter reads them here.
namespace AppTheme {

// The palette.
inline constexpr auto background = "#0D1117"; // page, text on filled buttons, output/log text
inline constexpr auto surface = "#161B22";    // panels: top bar, cards, dialogs, heading bands
inline constexpr auto field = "#21262D";      // text field fill, thin dividers
inline constexpr auto text = "#F0F6FC";
inline constexpr auto mutedText = "#B1BAC4"; // small text, labels, hints, field borders
inline constexpr auto green = "#3FB950";     // primary: filled buttons, focus, success, running
inline constexpr auto red = "#F85149";       // errors, failed pods
inline constexpr auto amber = "#D29922";     // warnings, pending pods
inline constexpr auto cyan = "#56D4DD";      // secondary, succeeded pods
inline constexpr auto accent = "#39C5CF";    // progress indicators, accent details

// Colours beside the palette, each for one use.
inline constexpr auto outline = "#30363D";       // the border of the log find bar
inline constexpr auto findMatch = "#5C4813";     // background of a find match in the log
inline constexpr auto findCurrent = "#B7791F";   // background of the current find match
inline constexpr auto spinnerOnFill = "#FFFFFF"; // a spinner drawn on a filled button
inline constexpr auto shadow = "#000000";        // card elevation (drawn at low opacities)
inline constexpr auto scrim = "#99000000";       // the dim behind a modal dialog (#AARRGGBB)

// The pod tags of a workload's merged logs, one colour per pod in turn (apart from the level
// colours, so a tag never reads as a level).
inline constexpr const char *podTagColours[] = {"#79C0FF", "#D2A8FF", "#FFA657",
                                                "#7EE787", "#F778BA", "#A5D6FF"};

// A palette colour at an opacity.
struct Tint {
    const char *colour;
    double alpha;
};
inline constexpr Tint accentTint{accent, 0.10};    // selected list rows
inline constexpr Tint accentOutline{accent, 0.30}; // the cluster selector's border
inline constexpr Tint greenTint{green, 0.10};      // the current cluster of the cluster dialog
inline constexpr Tint surfaceVeil{surface, 0.50};  // unselected checkpoint tabs

inline constexpr auto fontFamily = "JetBrains Mono";

// Type sizes, in pixels.
inline constexpr int textSizeBadge = 9;     // the figure on a small icon badge
inline constexpr int textSizeCaption = 10;  // level chips, the confirmation code's caption
inline constexpr int textSizeHint = 11;     // hints under fields, second lines of rows
inline constexpr int textSizeSmall = 12;    // labels, details, messages, log command lines
inline constexpr int textSizeList = 13;     // rows and the path field of the file dialog
inline constexpr int textSizeBody = 14;     // body text and field input
inline constexpr int textSizeLarge = 16;    // emphasised body text
inline constexpr int textSizeTitle = 18;    // top bar and dialog titles
inline constexpr int textSizeHeadline = 20; // the setup card's heading
inline constexpr int textSizeCode = 28;     // the delete dialog's confirmation code

// Corner radii.
inline constexpr int radiusTiny = 2;  // tooltips, bar segments
inline constexpr int radiusSmall = 4; // text fields, buttons, boxes
inline constexpr int radiusLarge = 6; // tall filled buttons
inline constexpr int radiusCard = 8;  // cards

// Spacing, in pixels, from the tightest gap to the card padding.
inline constexpr int spacingHair = 2; // lines of one item kept together
inline constexpr int spacingTiny = 4;
inline constexpr int spacingCompact = 6;
inline constexpr int spacingSmall = 8;
inline constexpr int spacingSnug = 10;
inline constexpr int spacingMedium = 12;
inline constexpr int spacingRoomy = 14;
inline constexpr int spacingLarge = 16;
inline constexpr int spacingXLarge = 20;  // dialog padding
inline constexpr int spacingXXLarge = 24; // card padding

// Heights of the heading bands: the top bar and the dialogs' titles.
inline constexpr int barHeight = 56;
// Below this width the home screen's three panes do not fit side by side: the lists stack above
// the details.
inline constexpr int sideBySideMinWidth = 1000;
// The smallest window that keeps every pane usable: the start size.
inline constexpr int windowMinWidth = 600;
inline constexpr int windowMinHeight = 700;
// Lines the log area keeps in view at the least, whatever the sections above it need.
inline constexpr int logAreaMinLines = 10;

// The colour of a pod status: whole-word, case-insensitive match of the status as given (no
// trimming), muted grey for anything else.
[[nodiscard]] QString getStatusColor(QStringView status);

} // namespace AppTheme
