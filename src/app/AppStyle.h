#pragma once

#include <QString>

class QApplication;
class QWidget;

// Hints appear after 500 ms and stay 50 000 ms.
inline constexpr int kHintPauseMs = 500;
inline constexpr int kHintHideMs = 50000;

// The Fusion style with a light palette, the program's hint timings and "*" in password fields.
void ApplyLightTheme(QApplication& app);

// Shows every hint of the application for kHintHideMs, no wider than the work area minus 100
// pixels, and lifts long multi-line hints: 12 pixels for every two line breaks when the text has
// more than 27 of them. workArea may be null (no width limit).
void InstallHintAdjuster(QApplication& app, QWidget* workArea);

// How many pixels a hint of that text is moved up.
int HintLift(const QString& text);
