#pragma once

// The text watermark's field: several lines, so Return starts a line and Tab inserts a tab, as in
// any text of several lines. Its text is taken when the field loses the focus (the sheet's close
// takes the focus from it too), not at each key. Main thread only.

#include <QPlainTextEdit>

class COMVEWatermarkTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit COMVEWatermarkTextView(QWidget *parent = nullptr);

    // Replaces the text without a signal; the cursor goes to the end.
    void setText(const QString &text);
    QString text() const { return toPlainText(); }

signals:
    // The field lost the focus: what it holds is the watermark's text.
    void editingFinished();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
