/*
 * Keeps the quality menu, the custom quality sheet, the disc type combo box and the capacity gauge
 * in step with the editing project. The person's choices go into the project through setDvdBitrate
 * and setDiscType. The project's change signals come back through scheduleCapacityValue, which
 * merges them into one changeCapacityValue per event-loop turn, while the custom sheet's own
 * actions call changeCapacityValue at once so its size text follows the slider. m_capacityPending
 * is the state both paths share: it is set when a recompute is queued and cleared by any
 * recompute.
 */
#include "app/Controller/QualityCapacityController.h"

#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/View/MainView/CustomCapacityView.h"
#include "app/View/MainView/CustomQualityWindow.h"
#include "app/View/MainView/MainWindowView.h"
#include "app/production/DiscQuality.h"
#include "app/production/DiscSizeEstimate.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

using namespace Discwright;

QualityCapacityController::QualityCapacityController(EditingProject &project, MainWindowView &view)
    : m_project(project)
    , m_view(view)
{
    DW_ASSERT_MAIN_THREAD();
    CustomQualityWindow *sheet = m_view.customQualityWnd();
    connect(sheet->slider(),
            &QSlider::valueChanged,
            this,
            &QualityCapacityController::customQualitySliderAction);
    connect(sheet->field(),
            &QLineEdit::editingFinished,
            this,
            &QualityCapacityController::customQualityFieldAction);
    connect(sheet->okButton(),
            &QPushButton::clicked,
            this,
            &QualityCapacityController::finishCustomQualityWindow);
    connect(m_view.dvdModelPopButton(),
            &QComboBox::activated,
            this,
            &QualityCapacityController::dvdModelChangedAction);

    // Everything the estimate reads: the titles and their clips, the pages, the rate and type.
    const auto gauge = [this] { scheduleCapacityValue(); };
    // Each of these goes through the scheduled path, so an edit that emits several of them, say
    // titlesInserted then pageItemsChanged, still costs one estimate.
    connect(&m_project, &EditingProject::titlesInserted, this, gauge);
    connect(&m_project, &EditingProject::titlesRemoved, this, gauge);
    connect(&m_project, &EditingProject::titleChanged, this, gauge);
    connect(&m_project, &EditingProject::pageItemsChanged, this, gauge);
    connect(&m_project, &EditingProject::pageAdded, this, gauge);
    connect(&m_project, &EditingProject::pageRemoved, this, gauge);
    // The disc type can change in the project without the combo box, so the box is brought to the
    // project's type as well as the gauge.
    connect(&m_project, &EditingProject::settingsChanged, this, [this] {
        showDiscType();
        scheduleCapacityValue();
    });
    // A replaced project brings its own rate and type, so the menu's selection and the custom rate
    // are read again, not just the gauge.
    connect(&m_project, &EditingProject::projectReplaced, this, [this] { loadFromProject(); });
}

void QualityCapacityController::initQualityPopBtn()
{
    QMenu *menu = m_view.qualityMenu();
    menu->clear();
    const QStringList titles = DiscQuality::qualityTitleKeys();
    // A fixed rate's tag is its index in qualityTitleKeys; chooseExistQualityAction maps the tag
    // back to a rate through bitrateForQualityTag.
    for (int tag = 0; tag < titles.size(); ++tag) {
        QAction *item = menu->addAction(platform::localizedString(titles[tag]));
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { chooseExistQualityAction(tag); });
    }
    menu->addSeparator();
    QAction *custom = menu->addAction(DiscQuality::customQualityTitle(m_customDvdBitrate));
    custom->setData(DiscQuality::kCustomQualityTag);
    connect(
        custom, &QAction::triggered, this, &QualityCapacityController::chooseCustomQualityAction);
    // Items whose tag equals m_selectedQualityTag are checked and name the button; when none
    // matches, the button keeps its previous text.
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            continue;
        item->setCheckable(true);
        item->setChecked(item->data().toInt() == m_selectedQualityTag);
        if (item->isChecked())
            m_view.dvdQualityPopBtn()->setText(item->text());
    }
}

void QualityCapacityController::loadFromProject()
{
    DW_ASSERT_MAIN_THREAD(return );
    // The custom item shows the opened project's own rate, not the last one typed.
    const qint64 rate = m_project.dvd()->dvdBitrate();
    m_customDvdBitrate = rate;
    m_selectedQualityTag = DiscQuality::qualityTagForBitrate(rate);
    initQualityPopBtn();
    showDiscType();
    changeCapacityValue();
}

void QualityCapacityController::chooseExistQualityAction(int tag)
{
    const qint64 rate = DiscQuality::bitrateForQualityTag(tag);
    // A tag without a positive rate leaves the selection and the project unchanged.
    DW_ASSERT(rate > 0, return );
    m_selectedQualityTag = tag;
    initQualityPopBtn();
    m_project.setDvdBitrate(rate);
}

void QualityCapacityController::chooseCustomQualityAction()
{
    CustomQualityWindow *sheet = m_view.customQualityWnd();
    // The sheet opens on the project's current rate, clamped into the custom range, and the
    // estimate is made now so the size label shows that rate's size.
    m_customDvdBitrate = DiscQuality::clampCustomBitrate(m_project.dvd()->dvdBitrate());
    changeCapacityValue();
    {
        // Positioning the slider must not run customQualitySliderAction, which would write the
        // rate into the project before the person moved anything.
        const QSignalBlocker blocker(sheet->slider());
        sheet->slider()->setValue(int(m_customDvdBitrate));
    }
    sheet->field()->setText(QString::number(m_customDvdBitrate));
    sheet->sizeLabel()->setText(m_customDvdWndSizeString);
    sheet->open();
    emit sheetOpened();
}

void QualityCapacityController::customQualitySliderAction(int value)
{
    CustomQualityWindow *sheet = m_view.customQualityWnd();
    m_customDvdBitrate = value;
    // The rate goes into the project on every slider step, so the estimate made next already reads
    // it.
    m_project.setDvdBitrate(m_customDvdBitrate);
    // The sheet shows the size of the rate under the slider at once.
    changeCapacityValue();
    sheet->field()->setText(QString::number(m_customDvdBitrate));
    sheet->sizeLabel()->setText(m_customDvdWndSizeString);
}

void QualityCapacityController::customQualityFieldAction()
{
    CustomQualityWindow *sheet = m_view.customQualityWnd();
    // Text that does not parse as a number reads as 0 and is clamped like any other value; the
    // clamped number is written back so the field shows what was kept.
    m_customDvdBitrate = DiscQuality::clampCustomBitrate(sheet->field()->text().toLongLong());
    m_project.setDvdBitrate(m_customDvdBitrate);
    changeCapacityValue();
    sheet->field()->setText(QString::number(m_customDvdBitrate));
    // The slider follows the field without running the slider action, which would write the rate a
    // second time.
    const QSignalBlocker blocker(sheet->slider());
    sheet->slider()->setValue(int(m_customDvdBitrate));
    sheet->sizeLabel()->setText(m_customDvdWndSizeString);
}

void QualityCapacityController::finishCustomQualityWindow()
{
    // A value typed but not yet committed counts, as it would when the field loses focus.
    customQualityFieldAction();
    // Custom becomes the selection only on OK; the rate itself went into the project with each
    // slider or field change.
    m_selectedQualityTag = DiscQuality::kCustomQualityTag;
    initQualityPopBtn();
    m_view.customQualityWnd()->accept();
}

void QualityCapacityController::dvdModelChangedAction()
{
    qCInfo(lcShell, "dvd model change");
    // showDiscType puts int(discType()) back as the index, so the combo box's items follow the
    // order discTypeForIndex maps.
    m_project.setDiscType(
        DiscSizeEstimate::discTypeForIndex(m_view.dvdModelPopButton()->currentIndex()));
}

void QualityCapacityController::showDiscType()
{
    const QSignalBlocker blocker(m_view.dvdModelPopButton());
    m_view.dvdModelPopButton()->setCurrentIndex(int(m_project.discType()));
}

qint64 QualityCapacityController::totalUsedSpace() const
{
    // While a recompute is queued the cached total may be old, so the project is asked directly;
    // the cache is left for the queued recompute to update.
    return m_capacityPending ? m_project.estimatedBytes() : m_totalUsedSpace;
}

void QualityCapacityController::scheduleCapacityValue()
{
    // Later changes in the same turn find the flag set and add no timer.
    if (m_capacityPending)
        return;
    m_capacityPending = true;
    // The timer is tied to this object, so it is dropped if the controller goes first; the flag is
    // checked again because a direct changeCapacityValue in the same turn, from a slider move for
    // example, has already cleared it and made the estimate.
    QTimer::singleShot(0, this, [this] {
        if (m_capacityPending)
            changeCapacityValue();
    });
}

void QualityCapacityController::changeCapacityValue()
{
    DW_ASSERT_MAIN_THREAD(return );
    // Cleared first, so any call, queued or direct, settles a pending queued one.
    m_capacityPending = false;
    const auto type = m_project.discType();
    m_totalUsedSpace = m_project.estimatedBytes();
    m_view.capacityLabel()->setText(DiscSizeEstimate::capacityLabel(m_totalUsedSpace, type));
    m_view.capacityView()->setCapacityValue(
        DiscSizeEstimate::capacityFraction(m_totalUsedSpace, type));
    m_view.capacityView()->update();
    m_customDvdWndSizeString = DiscSizeEstimate::customSizeText(m_totalUsedSpace);
    m_view.customQualityWnd()->sizeLabel()->setText(m_customDvdWndSizeString);
    emit capacityValueChanged();
}
