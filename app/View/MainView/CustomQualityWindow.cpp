/*
 * Builds the custom-bitrate dialog as a window-modal sheet. It holds a horizontal slider spanning
 * DiscQuality's custom bitrate range in kbps, a text field of at most four characters with a
 * validator, an estimated-size label and a default OK button, laid out in a three-row grid. The
 * constructor only creates and places the widgets; it connects none of them and leaves the size
 * label empty.
 */
#include "app/View/MainView/CustomQualityWindow.h"

#include "app/AppExtention/Function/CustomDigitFomatter.h"
#include "app/View/ReturnKeyGuard.h"
#include "app/production/DiscQuality.h"
#include "platform/StringTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

CustomQualityWindow::CustomQualityWindow(QWidget *parent)
    : QDialog(parent)
{
    using namespace Discwright;
    setObjectName(QStringLiteral("customQualityWnd"));
    ReturnKeyGuard::install(this);
    setWindowTitle(platform::localizedString("Custom Quality"));
    setWindowModality(Qt::WindowModal);
    m_slider = new QSlider(Qt::Horizontal, this);
    // Slider values are kbps, bounded by DiscQuality's custom minimum and maximum.
    m_slider->setRange(int(DiscQuality::kMinimumCustomBitrateKbps),
                       int(DiscQuality::kMaximumCustomBitrateKbps));
    m_slider->setSingleStep(100);
    m_slider->setPageStep(500);
    m_slider->setMinimumWidth(260);
    m_field = new QLineEdit(this);
    // The field is the formatter's parent, so the formatter is deleted with it.
    m_formatter = new CustomDigitFomatter(m_field);
    m_formatter->setMaxLength(4);
    // The validator and the field's own limit both cap input at four characters, so at most 9999.
    m_field->setValidator(m_formatter);
    m_field->setMaxLength(4);
    m_field->setFixedWidth(64);
    m_sizeLabel = new QLabel(this);
    m_ok = new QPushButton(platform::localizedString("OK"), this);
    m_ok->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(platform::localizedString("Video Bitrate:"), this), 0, 0);
    grid->addWidget(m_slider, 0, 1);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->addWidget(m_field);
    fieldRow->addWidget(new QLabel(QStringLiteral("kbps"), this));
    grid->addLayout(fieldRow, 0, 2);
    grid->addWidget(new QLabel(platform::localizedString("Estimated Size:"), this), 1, 0);
    // The size label spans columns 1 and 2, under the slider and the field.
    grid->addWidget(m_sizeLabel, 1, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    grid->addLayout(buttons, 2, 0, 1, 3);
}
