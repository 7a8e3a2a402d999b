#pragma once

// The page and disc dialogs' pictures, drawn from code: the trim bar's layers, position mark and
// handles, the players' buttons, and the border preview's backdrop and sample button.

#include <QImage>
#include <QString>

namespace resourcegen {

// "player_progress_bar_background", "player_progress_bar" and "player_progress_bar_segment":
// 8 x 6 strips stretched along the bar.
QImage drawTrimBarLayer(const QString &name);
// "player_progress_point": the position mark, 12 x 12.
QImage drawTrimBarPoint();
// "player_trim_left" and "player_trim_right": the handles, 9 x 14, hanging below the bar.
QImage drawTrimHandle(bool left);
// "library_player_play", "library_player_pause", "Play", "Pause", "Preview" and "StopPreview":
// 24 x 24 player buttons.
QImage drawPlayerButton(const QString &name);
// "TestBackImage": the border preview's default backdrop, 640 x 360.
QImage drawTestBackImage();
// "PreviewColorBack": a sample menu button, 200 x 150.
QImage drawPreviewColorBack();

} // namespace resourcegen
