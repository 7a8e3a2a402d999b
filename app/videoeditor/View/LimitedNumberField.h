#pragma once

// A whole-number field with a limit that moves (a crop or watermark field whose maximum follows
// the other fields). The limit is shown beside the field; a typed value past it is refused where
// the person sees it: the typed text stays, selected and marked, with the limit in the tool tip,
// and nothing is written; a field that clamps (setClampsToLimit) hands on the limit instead and
// then shows what was stored. Only a value within the limit is handed on (committed). The arrows
// step within the limit. The rule is FieldCoordinates::fieldAccepts. The limit is shown, and
// judged, as the field shows a number (a whole one, rounded): a value at the limit never reads
// above the limit beside it, and the limit typed as it reads is taken, as the limit itself.
// Main thread only.

#include <QDoubleSpinBox>
#include <functional>

class QLabel;

class LimitedNumberField : public QDoubleSpinBox
{
    Q_OBJECT
public:
    // limitLabel (may be null) shows the current limit; the field does not own it.
    LimitedNumberField(QWidget *parent, QLabel *limitLabel);

    double limit() const { return m_limit; }
    void setLimit(double limit);
    // The limit as the field would show it as a value, and that number.
    QString shownLimitText() const;
    double shownLimit() const;
    // Where the limit comes from: asked again when an edit ends, so a value is judged against
    // the other fields as they are now, not as they were at the last refresh.
    void setLimitSource(std::function<double()> source) { m_limitSource = std::move(source); }
    // Shows value unless the person is typing in the field or a refused entry is still marked.
    void setShownValue(double value);
    bool isRefused() const { return m_refused; }
    // A typed value past the limit is handed on as the limit (a negative one as 0) rather than
    // refused: for a value whose setter clamps to the same limit.
    void setClampsToLimit(bool clamps) { m_clampsToLimit = clamps; }
    // Drops what the person typed and did not hand on, and the refusal's marks: what the field
    // showed belongs to the clip it was typed for. The next setShownValue shows the value.
    void clearEntry();
    // A field that only shows a value: read-only, without arrows or a limit.
    void setShowOnly(bool showOnly);
    // The text as typed, and its selection.
    QLineEdit *textField() const { return lineEdit(); }

    void stepBy(int steps) override;

signals:
    // A typed value within the limit, at the end of an edit.
    void committed(double value);

private:
    void editEnded();
    QString limitText() const;
    void setRefused(bool refused);

    QLabel *m_limitLabel = nullptr;
    std::function<double()> m_limitSource;
    double m_limit = 0.0;
    bool m_refused = false;
    bool m_clampsToLimit = false;
    // The person typed since the value was last shown or handed on; an edit that ends without
    // typing (the focus merely leaving) writes nothing, so it never puts back a stale value.
    bool m_typed = false;
};
