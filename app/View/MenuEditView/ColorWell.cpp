/*
 * A swatch button. A click opens a colour dialog that allows alpha and does not block; a colour
 * chosen there is stored, repainted and reported through colorChosen, while setColor only stores
 * and repaints.
 */
#include "app/View/MenuEditView/ColorWell.h"

#include <QColorDialog>
#include <QPainter>

ColorWell::ColorWell(QWidget *parent)
    : QToolButton(parent)
{
    setFixedSize(44, 22);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QToolButton::clicked, this, &ColorWell::openColorDialog);
}

void ColorWell::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ColorWell::openColorDialog()
{
    auto *dialog = new QColorDialog(m_color, this);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    // The dialog deletes itself once closed, so each click makes a new one, parented to the well
    // until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor &chosen) {
        setColor(chosen);
        emit colorChosen(chosen);
    });
    dialog->open();
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(1, 1, -2, -2);
    // A chequer under the colour shows its transparency.
    painter.fillRect(frame, QBrush(Qt::lightGray, Qt::Dense4Pattern));
    // The fill is inset 2 more on the top-left and 1 on the bottom-right, which leaves a rim of
    // the chequer showing inside the outline.
    painter.fillRect(frame.adjusted(2, 2, -1, -1), m_color);
    painter.setPen(isEnabled() ? palette().color(QPalette::Mid) : palette().color(QPalette::Dark));
    painter.drawRect(frame);
    if (!isEnabled())
        painter.fillRect(frame, QColor(0, 0, 0, 120));
}
