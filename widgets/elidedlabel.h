#pragma once

#include <QLabel>
#include <QRect>
#include <QSize>
#include <QString>

// A label that shows its text shortened with an ellipsis to its width; its size hint stays the
// full text's size. Set the text through ElidedLabel::setText, never QLabel::setText.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString fullText() const { return m_fullText; }
    QString elidedText() const { return m_elidedText; }
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_elideMode; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateElidedText();

    QString m_fullText;
    QString m_elidedText;
    QRect m_textRect;
    QSize m_fullTextSize;
    Qt::TextElideMode m_elideMode = Qt::ElideMiddle;
};
