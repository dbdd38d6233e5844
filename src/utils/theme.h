#pragma once

#include <QString>
#include <QStringView>

// The one visual theme: every colour, tint, font family, type size, corner radius and spacing
// the screens use, and the pod status colours. Colours are "#RRGGBB" texts so that this stays
// free of QtGui; the QML singleton AppTheme (shell/app_theme.h) hands them to the views, and the
// log highlighter reads them here.
namespace AppTheme {

// Each value is named once, in one of the tables below: the names here and AppTheme's properties
// in QML (shell/app_theme.h) are both made from them. Adding a colour or a size is one line.

// The palette, then colours beside it, each for one use: X(name, "#RRGGBB" or "#AARRGGBB").
#define QUILLMAR_THEME_COLOURS(X)                                                                  \
    X(background, "#0D1117")    /* page, text on filled buttons, output/log text */                \
    X(surface, "#161B22")       /* panels: top bar, cards, dialogs, heading bands */               \
    X(field, "#21262D")         /* text field fill, thin dividers */                               \
    X(text, "#F0F6FC")                                                                             \
    X(mutedText, "#B1BAC4")     /* small text, labels, hints, field borders */                     \
    X(green, "#3FB950")         /* primary: filled buttons, focus, success, running */             \
    X(red, "#F85149")           /* errors, failed pods */                                          \
    X(amber, "#D29922")         /* warnings, pending pods */                                       \
    X(cyan, "#56D4DD")          /* secondary, succeeded pods */                                    \
    X(accent, "#39C5CF")        /* progress indicators, accent details */                          \
    X(violet, "#D2A8FF")        /* true, false and null in a manifest */                           \
    X(chartCpu, "#58A6FF")      /* a container's CPU over time */                                  \
    X(chartMemory, "#F778BA")   /* a container's memory over time */                               \
    X(outline, "#30363D")       /* the border of the log find bar */                               \
    X(findMatch, "#5C4813")     /* background of a find match in the log */                        \
    X(findCurrent, "#B7791F")   /* background of the current find match */                         \
    X(spinnerOnFill, "#FFFFFF") /* a spinner drawn on a filled button */                           \
    X(shadow, "#000000")        /* card elevation (drawn at low opacities) */                      \
    X(scrim, "#99000000")       /* the dim behind a modal dialog */

// A palette colour at an opacity: X(name, colour, alpha).
#define QUILLMAR_THEME_TINTS(X)                                                                    \
    X(accentTint, accent, 0.10)    /* selected list rows */                                        \
    X(accentOutline, accent, 0.30) /* the cluster selector's border */                             \
    X(greenTint, green, 0.10)      /* the current cluster of the cluster dialog */                 \
    X(surfaceVeil, surface, 0.50)  /* unselected checkpoint tabs */

// Sizes in pixels (and one count): X(name, value).
#define QUILLMAR_THEME_METRICS(X)                                                                  \
    /* Type sizes. */                                                                              \
    X(textSizeBadge, 9)     /* the figure on a small icon badge */                                 \
    X(textSizeCaption, 10)  /* level chips, the confirmation code's caption */                     \
    X(textSizeHint, 11)     /* hints under fields, second lines of rows */                         \
    X(textSizeSmall, 12)    /* labels, details, messages, log command lines */                     \
    X(textSizeList, 13)     /* rows and the path field of the file dialog */                       \
    X(textSizeBody, 14)     /* body text and field input */                                        \
    X(textSizeLarge, 16)    /* emphasised body text */                                             \
    X(textSizeTitle, 18)    /* top bar and dialog titles */                                        \
    X(textSizeHeadline, 20) /* the setup card's heading */                                         \
    X(textSizeCode, 28)     /* the delete dialog's confirmation code */                            \
    /* Corner radii. */                                                                            \
    X(radiusTiny, 2)  /* tooltips, bar segments */                                                 \
    X(radiusSmall, 4) /* text fields, buttons, boxes */                                            \
    X(radiusLarge, 6) /* tall filled buttons */                                                    \
    X(radiusCard, 8)  /* cards */                                                                  \
    /* Spacing, from the tightest gap to the card padding. */                                      \
    X(spacingHair, 2) /* lines of one item kept together */                                        \
    X(spacingTiny, 4)                                                                              \
    X(spacingCompact, 6)                                                                           \
    X(spacingSmall, 8)                                                                             \
    X(spacingSnug, 10)                                                                             \
    X(spacingMedium, 12)                                                                           \
    X(spacingRoomy, 14)                                                                            \
    X(spacingLarge, 16)                                                                            \
    X(spacingXLarge, 20)  /* dialog padding */                                                     \
    X(spacingXXLarge, 24) /* card padding */                                                       \
    /* Heights of the heading bands: the top bar and the dialogs' titles. */                       \
    X(barHeight, 56)                                                                               \
    /* The top bar's list of port forwards: its width and the height it grows to at most. */      \
    X(forwardsListWidth, 460)                                                                      \
    X(forwardsListMaxHeight, 420)                                                                  \
    /* Below this width the home screen's panes do not fit side by side: the lists stack above */  \
    /* the details. */                                                                             \
    X(sideBySideMinWidth, 1000)                                                                    \
    /* The smallest window that keeps every pane usable: the start size. */                        \
    X(windowMinWidth, 600)                                                                         \
    X(windowMinHeight, 700)                                                                        \
    /* Columns the unwrapped log lines move sideways per step of a wheel turned with Shift. */    \
    X(logWheelColumns, 6)                                                                          \
    /* Lines the log area keeps in view at the least, whatever the sections above it need. */      \
    X(logAreaMinLines, 10)

#define QUILLMAR_THEME_COLOUR_NAME(name, hex) inline constexpr auto name = hex;
QUILLMAR_THEME_COLOURS(QUILLMAR_THEME_COLOUR_NAME)
#undef QUILLMAR_THEME_COLOUR_NAME

// A palette colour at an opacity.
struct Tint {
    const char *colour;
    double alpha;
};
#define QUILLMAR_THEME_TINT_NAME(name, colour, alpha) inline constexpr Tint name{colour, alpha};
QUILLMAR_THEME_TINTS(QUILLMAR_THEME_TINT_NAME)
#undef QUILLMAR_THEME_TINT_NAME

#define QUILLMAR_THEME_METRIC_NAME(name, value) inline constexpr int name = value;
QUILLMAR_THEME_METRICS(QUILLMAR_THEME_METRIC_NAME)
#undef QUILLMAR_THEME_METRIC_NAME

// The pod tags of a workload's merged logs, one colour per pod in turn (apart from the level
// colours, so a tag never reads as a level).
inline constexpr const char *podTagColours[] = {"#79C0FF", "#D2A8FF", "#FFA657",
                                                "#7EE787", "#F778BA", "#A5D6FF"};

// The sixteen ANSI colours, normal then bright, readable on the background: the terminal's and
// those of coloured log lines (the default colours of both are text and background).
inline constexpr const char *terminalPalette[16] = {
    "#484F58", "#FF7B72", "#3FB950", "#D29922", "#58A6FF", "#BC8CFF", "#39C5CF", "#B1BAC4",
    "#6E7681", "#FFA198", "#56D364", "#E3B341", "#79C0FF", "#D2A8FF", "#56D4DD", "#F0F6FC"};

inline constexpr auto fontFamily = "JetBrains Mono";

// The colour of a pod status: whole-word, case-insensitive match of the status as given (no
// trimming), muted grey for anything else.
[[nodiscard]] QString getStatusColor(QStringView status);

} // namespace AppTheme
