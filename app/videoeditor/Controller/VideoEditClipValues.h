#pragma once

// The values the video editor edits on one clip, and their rules: which record keeps each (the
// clip's engine movie keeps the picture, the volume and the subtitles' font, colour and place; the
// clip movie keeps the trims, the watermark, the subtitle file and the shadow), which values are
// held or clamped, and how the number fields' top-left coordinates map to the upward axis the clip
// keeps. A write lands in the live clip at once; the editor then redraws its preview and tells the
// project. With no clip every getter answers zero and every setter writes nothing and answers
// false; a setter's true says the value was written.
//
// The editor owns one and hands it the clip it opens. Main thread only: the clip is the project's
// live record.

#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/MovieTrimItem.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <memory>

class LMFFMovie;
class VCMovie;

class VideoEditClipValues
{
public:
    // The values a reset writes.
    static constexpr int kResetZoomType = 2;
    static constexpr float kNeutralColour = 0.5f;
    static constexpr float kNeutralContrast = 0.25f;

    // The clip the editor opened, with the clip movie its player plays; a null clip ends.
    void setClip(const MediaDataRef &clip, const std::shared_ptr<VCMovie> &movie);
    MediaDataRef clip() const { return m_clip; }
    std::shared_ptr<VCMovie> vcMovie() const { return m_movie; }

    // --- Trims, audio track and volume ------------------------------------------------------------
    MovieTrimItemList trimArray() const;
    // The list replaces the clip's whole.
    bool setTrimArray(const MovieTrimItemList &trims);
    // Whether the stored audio track names no stream of the clip: the check of mendAudioTrackTag,
    // which writes nothing.
    bool needsAudioTrackMend() const;
    // A stored audio track that names no stream of the clip becomes All Tracks (logged); true when
    // the stored one was mended.
    bool mendAudioTrackTag();
    // Whether tag names a track other than the stored one: the check of selectAudioTrack, which
    // writes nothing.
    bool isNewAudioTrack(int tag) const;
    // Plays and keeps the track with tag; false (nothing written) when it is the stored one.
    bool selectAudioTrack(int tag);
    // The factor the engine movie plays the sound at; 1 leaves it unchanged.
    float volume() const;
    bool setVolume(float volume);

    // --- Picture ----------------------------------------------------------------------------------
    // The crop as the engine movie keeps it (y up, from the picture's bottom), unclamped: the
    // fields keep it inside the frame.
    QRectF cropRect() const;
    bool setCropRect(const QRectF &rect);
    // The whole source frame.
    QRectF maxCropRect() const;
    bool setCropRectX(float x);
    bool setCropRectY(float y);
    bool setCropRectWidth(float width);
    // The origin stays, so in the clip's upward measure the bottom edge stays.
    bool setCropRectHeight(float height);
    // Each part's largest value with the others as they are (y up, like the parts).
    float maxCropRectX() const;
    float maxCropRectY() const;
    float maxCropRectWidth() const;
    float maxCropRectHeight() const;
    // The clip's source frame size and its output frame size.
    QSizeF validOriginVideoSize() const;
    QSizeF validVideoOutputSize() const;
    // The four crop fields (X, Y, Width, Height) in top-left coordinates, each field's maximum, and
    // the crop (y up) a typed field makes: a new height keeps the top the person sees.
    QRectF cropFields() const;
    double cropFieldLimit(int field) const;
    QRectF cropWithField(int field, double value) const;
    int zoomType() const;
    bool setZoomType(int type);
    QString effectName() const;
    bool setEffectName(const QString &name);
    bool hflip() const;
    bool setHflip(bool on);
    bool vflip() const;
    bool setVflip(bool on);
    float rotate() const;
    bool setRotate(float degrees);
    float saturation() const;
    bool setSaturation(float value);
    float brightness() const;
    bool setBrightness(float value);
    float contrast() const;
    bool setContrast(float value);
    float hue() const;
    bool setHue(float value);
    float sharpness() const;
    bool setSharpness(float value);

    // --- Subtitle file ----------------------------------------------------------------------------
    QString subtitlePath() const;
    quint64 subtitleEncoding() const;
    bool setSubtitleEncoding(quint64 encoding);
    enum class SubtitleOpening { NoClip, Refused, Opened };
    // Reads the file in the clip's encoding with its fall-backs and opens it as the clip's
    // subtitle. A file that cannot be read or does not open as subtitles is Refused and keeps the
    // earlier path, text and subtitle; NoClip (also for an empty path) writes nothing either.
    SubtitleOpening openSubtitlePath(const QString &path);
    // The two halves of openSubtitlePath, so that a refused file is refused before any write is
    // begun: the check reads and tries the file and writes nothing (text receives what opened);
    // the write makes a checked path and its text the clip's subtitle.
    SubtitleOpening checkSubtitlePath(const QString &path, QString *text) const;
    bool useSubtitleText(const QString &path, const QString &text);

    // --- Subtitle look ----------------------------------------------------------------------------
    // The engine movie's font, or the one the text is drawn with on this clip's frames, in points,
    // so that a new family or size chosen from it starts from what the person sees.
    QFont subtitleFont() const;
    bool setSubtitleFont(const QFont &font);
    // A family the system lacks, or a size under 1, writes nothing.
    bool setSubtitleFontName(const QString &name);
    int subtitleFontSize() const;
    bool setSubtitleFontSize(int size);
    // Unset, the text is drawn in the default colour, which this answers.
    QColor subtitleColor() const;
    bool setSubtitleColor(const QColor &color);
    float subtitlePosition() const;
    bool setSubtitlePosition(float position);
    // The shadow's parts, kept by the clip; the engine movie draws them once handed over.
    bool useSubtitleShadow() const;
    bool setUseSubtitleShadow(bool use);
    QColor subtitleShadowColor() const;
    bool setSubtitleShadowColor(const QColor &color);
    float subtitleShadowWidth() const;
    bool setSubtitleShadowWidth(float width);
    float subtitleShadowOffsetX() const;
    bool setSubtitleShadowOffsetX(float offset);
    float subtitleShadowOffsetY() const;
    bool setSubtitleShadowOffsetY(float offset);
    // The clip's shadow parts to the engine movie: a shadow, or none when it is off.
    bool handShadowToMovie();

    // --- Watermark --------------------------------------------------------------------------------
    bool enableWatermark() const;
    bool setEnableWatermark(bool enable);
    // 0 a picture, 1 a text.
    int watermarkType() const;
    bool setWatermarkType(int type);
    QString watermarkText() const;
    bool setWatermarkText(const QString &text);
    QColor watermarkTextColor() const;
    bool setWatermarkTextColor(const QColor &color);
    QFont watermarkTextFont() const;
    bool setWatermarkTextFont(const QFont &font);
    float watermarkOpacity() const;
    bool setWatermarkOpacity(float opacity);
    // The lower-left corner in output pixels (y up), held inside the frame, so the size always
    // keeps room for one pixel.
    float watermarkPointX() const;
    float watermarkPointY() const;
    bool setWatermarkPointX(float x);
    bool setWatermarkPointY(float y);
    // A picture watermark's size: from 1 pixel to what the frame leaves past the corner, which the
    // size keeps; the maximum is the one the size fields show, so what they offer is stored as
    // typed.
    float watermarkImageDisplayWidth() const;
    float watermarkImageDisplayHeight() const;
    bool setWatermarkImageDisplayWidth(float width);
    bool setWatermarkImageDisplayHeight(float height);
    float maxWatermarkPointX() const;
    float maxWatermarkPointY() const;
    float maxWatermarkImageDisplayWidth() const;
    float maxWatermarkImageDisplayHeight() const;
    // Where the watermark is drawn, and the picture it is made of.
    QRectF realWatermarkRect() const;
    QImage watermarkImage() const;
    // The four place fields (X, Y from the top, the drawn width and height), each field's maximum,
    // and a typed field written: Y from the top to the clip's upward corner; a text watermark's
    // size is measured, not typed, so its size fields write nothing (false).
    std::array<double, 4> watermarkFields() const;
    double watermarkFieldLimit(int field) const;
    bool commitWatermarkField(int field, double value);
    bool resetWatermark();
    // The picture at path made the watermark picture; false when it does not load (logged).
    bool setWatermarkPicture(const QString &path);
    // A text watermark's size is its text's in its font.
    bool measureWatermarkText();
    // The rendering dropped and handed to the movie again (the movie takes it on the next turn of
    // the loop).
    bool renderWatermark();
    // The clip's own watermark to the movie it is shown with, writing nothing.
    void showWatermarkIfNeeded();

private:
    std::shared_ptr<LMFFMovie> engineMovie() const;

    MediaDataRef m_clip;
    std::shared_ptr<VCMovie> m_movie;
};
