#include "app/View/ReturnKeyGuard.h"

#include "platform/MainThread.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

ReturnKeyGuard::ReturnKeyGuard(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("returnKeyGuard"));
}

void ReturnKeyGuard::install(QWidget *window)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!window || window->findChild<ReturnKeyGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *guard = new ReturnKeyGuard(window);
    guard->demoteAutoDefaults();
    window->installEventFilter(guard);
}

bool ReturnKeyGuard::isTextField(const QWidget *w)
{
    for (const QWidget *part = w; part; part = part->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(part) || qobject_cast<const QAbstractSpinBox *>(part)
            || qobject_cast<const QPlainTextEdit *>(part) || qobject_cast<const QTextEdit *>(part))
            return true;
        if (const auto *combo = qobject_cast<const QComboBox *>(part))
            return combo->isEditable();
        if (part->isWindow())
            break;
    }
    return false;
}

void ReturnKeyGuard::demoteAutoDefaults() const
{
    for (QPushButton *button : m_window->findChildren<QPushButton *>())
        if (button->window() == m_window && !button->isDefault())
            button->setAutoDefault(false);
}

bool ReturnKeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Buttons made after install() are caught before the dialog picks its first auto-default
        // button as the default, which it does right after this event.
        demoteAutoDefaults();
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            break;
        // The field has had the key already (and ended its edit); what reaches the window would
        // press the default button.
        if (isTextField(m_window->focusWidget())) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
