#pragma once

// The video editor's pictures, drawn from code: the Play/Pause and Preview buttons in their two
// states each (28 x 28), and the trim timeline's strip, playhead knob, trim handles and trim
// bodies. The timeline measures itself from these sizes: the strip's height sets every vertical
// measure, the handles hang under it at their own size.

#include <QImage>
#include <QString>

namespace resourcegen {

// "video_edit_play", "video_edit_pause", "video_edit_preview" and "video_edit_preview_stop".
QImage drawVideoEditButton(const QString &name);
// "ve_playProgressBack": the strip, stretched across the timeline (8 high).
QImage drawVideoEditProgressBack();
// "ve_playProgressBtn": the playhead knob (14 x 14).
QImage drawVideoEditProgressButton();
// "ve_trim_left" and "ve_trim_right": the handles under the strip (9 x 16).
QImage drawVideoEditTrimHandle(bool left);
// "ve_trim_select" and "ve_trim_not_select": a trim's body, stretched over the strip (16 x 8).
QImage drawVideoEditTrimBody(bool selected);

} // namespace resourcegen
