/*
 * Builds one QMessageBox per alert and records it in m_open under the id from nextId, so that
 * update, answer, openAlerts and window can reach it while it is up. showModal runs the box with
 * exec and returns the clicked index. showSheet opens the box window-modal, deletes it on close
 * and passes the index to the answer callback. Either way the record is dropped on finished, and
 * also on destroyed, so a box torn down with its window leaves no entry behind.
 */
#include "app/Controller/Panels/MessageBoxAlerts.h"

#include "platform/MainThread.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace {

QMessageBox::Icon iconOf(Alert::Style style)
{
    switch (style) {
    case Alert::Style::Plain:
        return QMessageBox::NoIcon;
    case Alert::Style::Information:
        return QMessageBox::Information;
    case Alert::Style::Warning:
        return QMessageBox::Warning;
    case Alert::Style::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Picks the role for button index: the default accepts and the cancel rejects. Any other shown
// button is destructive when there is a default, and accepts when there is none. Example: Save
// (default 0), Cancel (cancel 1) and Don't Save (2) give Accept, Reject and Destructive.
QMessageBox::ButtonRole roleOf(const Alert &alert, int index)
{
    if (index == alert.defaultButton)
        return QMessageBox::AcceptRole;
    if (index == alert.cancelButton)
        return QMessageBox::RejectRole;
    // A third choice ("Don't Save"): the platform lays it apart from the other two.
    return alert.defaultButton == Alert::noButton ? QMessageBox::AcceptRole
                                                  : QMessageBox::DestructiveRole;
}

} // namespace

// Returns the installed presenter, and installs a MessageBoxAlerts only when none is installed.
AlertPresenter &MessageBoxAlerts::presenter()
{
    if (!installed())
        install(std::make_shared<MessageBoxAlerts>());
    return *installed();
}

QMessageBox *MessageBoxAlerts::make(int id, const Alert &alert, QWidget *window)
{
    auto *box = new QMessageBox(
        iconOf(alert.style), alert.title, alert.messageText, QMessageBox::NoButton, window);
    if (!alert.name.isEmpty())
        box->setObjectName(alert.name);
    box->setInformativeText(alert.informativeText);
    box->setDetailedText(alert.detailedText);
    // Keeps its own copy of the alert, so that update can change it and openAlerts can report the
    // current text and state.
    Shown shown{alert, box, {}};
    for (int index = 0; index < alert.buttons.size(); ++index) {
        // A hidden button still takes a null slot, so that positions in shown.buttons match
        // indexes in alert.buttons; answerOf and answer rely on this.
        if (!alert.shows(index)) {
            shown.buttons.append(nullptr);
            continue;
        }
        QPushButton *button = box->addButton(alert.buttons.at(index), roleOf(alert, index));
        shown.buttons.append(button);
        if (index == alert.defaultButton) {
            box->setDefaultButton(button);
            button->setEnabled(alert.defaultButtonEnabled);
        }
        if (index == alert.cancelButton)
            box->setEscapeButton(button);
    }
    m_open.insert(id, shown);
    // A window closed under its sheet takes the sheet with it, and no answer comes.
    QObject::connect(box, &QObject::destroyed, &m_context, [this, id] { m_open.remove(id); });
    return box;
}

// Looks up the clicked button's position in the recorded list. A box that ended with no button
// clicked, or a click on a button outside the list, gives Alert::noButton.
int MessageBoxAlerts::answerOf(int id) const
{
    const auto found = m_open.constFind(id);
    if (found == m_open.cend() || !found->box)
        return Alert::noButton;
    const QAbstractButton *clicked = found->box->clickedButton();
    const int index = clicked ? int(found->buttons.indexOf(clicked)) : -1;
    return index >= 0 ? index : Alert::noButton;
}

int MessageBoxAlerts::showModal(const Alert &alert, QWidget *window)
{
    const int id = nextId();
    QMessageBox *box = make(id, alert, window);
    // Without a window there is nothing to block but the whole application.
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    int button = Alert::noButton;
    // Read as the box ends: the record of it goes with the end.
    QObject::connect(box, &QDialog::finished, &m_context, [this, id, &button] {
        button = answerOf(id);
        m_open.remove(id);
    });
    const QPointer<QMessageBox> guard(box);
    box->exec();
    // If the window took the box with it during exec, guard is null and delete does nothing.
    delete guard.data();
    m_open.remove(id);
    return button;
}

int MessageBoxAlerts::showSheet(const Alert &alert, QWidget *window, Answer answer)
{
    const int id = nextId();
    QMessageBox *box = make(id, alert, window);
    // The box frees itself on close, and the destroyed connection made in make then clears any
    // record that is left.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Gone from the open alerts the moment it ends, before its answer runs: an answer that asks
    // again sees only what is still up.
    QObject::connect(box, &QDialog::finished, &m_context, [this, id, answer = std::move(answer)] {
        const int button = answerOf(id);
        m_open.remove(id);
        if (answer)
            answer(button);
    });
    // open returns at once; the returned id lets the caller update or answer the sheet later.
    box->open();
    return id;
}

// Updates both the stored copy, which openAlerts reports, and the box itself. buttons.value gives
// null for an index that is out of range or a hidden button, so the enable step is skipped then.
void MessageBoxAlerts::update(int id, const QString &informativeText, bool defaultButtonEnabled)
{
    DW_ASSERT_MAIN_THREAD(return );
    const auto found = m_open.find(id);
    if (found == m_open.end() || !found->box)
        return;
    found->alert.informativeText = informativeText;
    found->alert.defaultButtonEnabled = defaultButtonEnabled;
    if (found->box->informativeText() != informativeText)
        found->box->setInformativeText(informativeText);
    if (QAbstractButton *button = found->buttons.value(found->alert.defaultButton))
        button->setEnabled(defaultButtonEnabled);
}

// Ends the alert from code as if button were pressed. The click sets clickedButton, so answerOf
// reports it. If no button was clicked or the box is still shown, reject closes it, and finished
// then delivers the answer. box is a QPointer because the click may already have deleted a sheet.
bool MessageBoxAlerts::answer(int id, int button)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const auto found = m_open.constFind(id);
    if (found == m_open.cend() || !found->box)
        return false;
    const QPointer<QMessageBox> box = found->box;
    QAbstractButton *pressed = found->buttons.value(button);
    if (pressed) {
        // Pressed even when disabled: the answer is the owner's, not the person's.
        pressed->setEnabled(true);
        pressed->click();
    }
    if (box && box->isVisible())
        box->reject();
    return true;
}

// Lists only the boxes still visible, sorted by id so that the order does not depend on QHash's.
QList<AlertPresenter::OpenAlert> MessageBoxAlerts::openAlerts() const
{
    QList<OpenAlert> open;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it)
        if (it->box && it->box->isVisible())
            open.append({it.key(), it->alert});
    std::sort(open.begin(), open.end(), [](const OpenAlert &a, const OpenAlert &b) {
        return a.id < b.id;
    });
    return open;
}

// Null for an unknown id, or when the box is already gone.
QWidget *MessageBoxAlerts::window(int id) const
{
    const auto found = m_open.constFind(id);
    return found == m_open.cend() ? nullptr : found->box.data();
}
