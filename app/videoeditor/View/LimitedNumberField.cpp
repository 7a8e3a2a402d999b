#include "app/videoeditor/View/LimitedNumberField.h"

#include "app/videoeditor/Controller/FieldCoordinates.h"
#include "platform/StringTable.h"

#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace {

// Wide enough that the spin box never corrects a typed value by itself: the limit is ours.
constexpr double kTypingRange = 1.0e7;

QString limitText(double limit)
{
    return platform::localizedString("at most %@", {QString::number(std::floor(limit + 1e-3))});
}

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

void LimitedNumberField::setLimit(double limit)
{
    m_limit = std::max(0.0, limit);
    if (m_limitLabel)
        m_limitLabel->setText(isReadOnly() ? QString() : limitText(m_limit));
    if (!m_refused)
        setToolTip(isReadOnly() ? QString() : limitText(m_limit));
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

void LimitedNumberField::setShownValue(double value)
{
    if (hasFocus() || m_refused)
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
    setValue(std::clamp(std::round(value()) + steps, 0.0, std::floor(m_limit + 1e-3)));
    emit committed(value());
}

void LimitedNumberField::editEnded()
{
    if (isReadOnly() || !m_typed)
        return;
    if (m_limitSource)
        setLimit(m_limitSource());
    const double typed = valueFromText(lineEdit()->text());
    if (!FieldCoordinates::fieldAccepts(typed, m_limit)) {
        setRefused(true);
        lineEdit()->selectAll();
        return;
    }
    setRefused(false);
    m_typed = false;
    emit committed(typed);
}

void LimitedNumberField::setRefused(bool refused)
{
    if (m_refused == refused)
        return;
    m_refused = refused;
    // Red text and frame on the field, the limit in red beside it.
    setStyleSheet(refused ? QStringLiteral("QDoubleSpinBox { color: #ff6b6b; border: 1px solid "
                                           "#ff4040; }")
                          : QString());
    if (m_limitLabel)
        m_limitLabel->setStyleSheet(refused ? QStringLiteral("color: #ff6b6b;") : QString());
    setToolTip(refused ? platform::localizedString("The value must be from 0 to %@.",
                                                   {QString::number(std::floor(m_limit + 1e-3))})
                       : limitText(m_limit));
}
