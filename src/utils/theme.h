#pragma once

#include <QString>
#include <QStringView>

// The one visual theme: the palette every screen uses by value, and the pod status colours.
// Colours are "#RRGGBB" texts so that this stays free of QtGui; the QML-facing singleton
// AppTheme (qml/app_theme.h) hands them to the views.
namespace AppTheme {

inline constexpr auto background = "#0D1117"; // page, text on filled buttons, output/log text
inline constexpr auto surface = "#161B22";    // panels: top bar, cards, dialogs, heading bands
inline constexpr auto field = "#21262D";      // text field fill, thin dividers
inline constexpr auto text = "#F0F6FC";
inline constexpr auto mutedText = "#B1BAC4";
inline constexpr auto green = "#3FB950";
inline constexpr auto red = "#F85149";
inline constexpr auto amber = "#D29922";
inline constexpr auto cyan = "#56D4DD";
inline constexpr auto accent = "#39C5CF";

inline constexpr auto fontFamily = "JetBrains Mono";

// The colour of a pod status: whole-word, case-insensitive match of the status as given (no
// trimming), muted grey for anything else.
[[nodiscard]] QString getStatusColor(QStringView status);

} // namespace AppTheme
