#include "app/videoeditor/View/LimitedNumberField.h"

#include "app/videoeditor/View/FieldCoordinates.h"
#include "platform/StringTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {

// Wide enough that the spin box never corrects a typed value by itself: the limit is ours.
constexpr double kTypingRange = 1.0e7;

// What a value computed just past the limit is taken for: the limit (the sums behind both are
// made in floats).
constexpr double kLimitTolerance = 1e-3;

} // namespace

LimitedNumberField::LimitedNumberField(QWidget *parent, QLabel *limitLabel)
    : QDoubleSpinBox(parent)
    , m_limitLabel(limitLabel)
{
    setDecimals(0);
    setRange(-kTypingRange, kTypingRange);
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(this, &QAbstractSpinBox::editingFinished, this, &LimitedNumberField::editEnded);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        m_typed = true;
        setRefused(false);
    });
    setLimit(0.0);
}

QString LimitedNumberField::shownLimitText() const
{
    return textFromValue(m_limit);
}

double LimitedNumberField::shownLimit() const
{
    return valueFromText(shownLimitText());
}

QString LimitedNumberField::limitText() const
{
    return platform::localizedString("at most %@", {shownLimitText()});
}

void LimitedNumberField::setLimit(double limit)
{
    m_limit = std::max(0.0, limit);
    if (m_limitLabel)
        m_limitLabel->setText(isReadOnly() ? QString() : limitText());
    if (!m_refused)
        setToolTip(isReadOnly() ? QString() : limitText());
}

void LimitedNumberField::setShowOnly(bool showOnly)
{
    if (showOnly == isReadOnly())
        return;
    setReadOnly(showOnly);
    setButtonSymbols(showOnly ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
    if (showOnly)
        setRefused(false);
    setLimit(m_limit);
}

void LimitedNumberField::clearEntry()
{
    setRefused(false);
    m_typed = false;
}

void LimitedNumberField::setShownValue(double value)
{
    // Typing is never overwritten, nor a refused entry; a field with the focus whose value was
    // handed on shows what was stored of it (a clamped value reads as kept).
    if ((hasFocus() && m_typed) || m_refused)
        return;
    // A value at the limit reads as the limit does, also when the sums behind the two differ in
    // their last bits.
    if (!isReadOnly() && value > m_limit && value <= m_limit + kLimitTolerance)
        value = m_limit;
    // The text the person is about to type over stays selected as it is.
    if (hasFocus() && textFromValue(value) == lineEdit()->text())
        return;
    const QSignalBlocker quiet(this);
    setValue(value);
    m_typed = false;
}

void LimitedNumberField::stepBy(int steps)
{
    setRefused(false);
    if (m_limitSource)
        setLimit(m_limitSource());
    setValue(std::clamp(std::round(value()) + steps, 0.0, shownLimit()));
    // The shown limit stands for the limit itself.
    emit committed(std::min(value(), m_limit));
}

void LimitedNumberField::editEnded()
{
    if (isReadOnly() || !m_typed)
        return;
    if (m_limitSource)
        setLimit(m_limitSource());
    double typed = valueFromText(lineEdit()->text());
    if (m_clampsToLimit)
        typed = std::clamp(typed, 0.0, m_limit);
    // The limit is judged as it reads: the limit typed as shown is taken, as the limit itself.
    if (!FieldCoordinates::fieldAccepts(typed, shownLimit())) {
        setRefused(true);
        lineEdit()->selectAll();
        return;
    }
    setRefused(false);
    m_typed = false;
    emit committed(std::min(typed, m_limit));
}

void LimitedNumberField::setRefused(bool refused)
{
    if (m_refused == refused)
        return;
    m_refused = refused;
    // Red text in the field and in the limit beside it. Through the palette, not a style sheet:
    // a sheet set and taken off again leaves the field and its label without the colours they
    // take from the window (a white field, a dark limit on the dark editor) long after.
    const QColor red(0xff, 0x6b, 0x6b);
    const auto mark = [&](QWidget &widget, QPalette::ColorRole role) {
        if (!refused) {
            // An empty palette takes the window's again.
            widget.setPalette(QPalette());
            return;
        }
        QPalette marked = widget.palette();
        marked.setColor(role, red);
        widget.setPalette(marked);
    };
    mark(*this, QPalette::Text);
    if (m_limitLabel)
        mark(*m_limitLabel, QPalette::WindowText);
    setToolTip(
        refused ? platform::localizedString("The value must be from 0 to %@.", {shownLimitText()})
                : limitText());
}
