#include "app/videoeditor/View/COMVEWatermarkTextView.h"

#include <QFontMetrics>

// A plain text field fixed at three visible lines that reports editing as finished when it loses
// the focus.
COMVEWatermarkTextView::COMVEWatermarkTextView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Three lines show; more scroll.
    const int line = fontMetrics().lineSpacing();
    // Three line spacings plus the frame and document margin on both top and bottom, and 2 more.
    setFixedHeight(3 * line + 2 * (frameWidth() + int(document()->documentMargin())) + 2);
}

void COMVEWatermarkTextView::setText(const QString &text)
{
    // Setting the same text again is skipped so the cursor and scroll stay where the person left
    // them.
    if (text == toPlainText())
        return;
    const QSignalBlocker blocker(this);
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

void COMVEWatermarkTextView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit editingFinished();
}
