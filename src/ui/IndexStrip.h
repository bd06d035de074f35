#pragma once

#include <QRect>
#include <QStringList>
#include <QWidget>

#include <array>

namespace al3 {

// The narrow alphabetic index beside a list: a button "123", then the letters
// grouped so that every button fits the strip's height. A click reports the
// button's index and caption; jumpCharacter() gives the character a list
// should move to for that caption.
class IndexStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxButtons = 27;

    explicit IndexStrip(QWidget *parent = nullptr);

    int buttonGap() const { return m_buttonGap; }
    void setButtonGap(int gap); // limited to 0-16
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width); // limited to 0-16
    bool upperCase() const { return m_upperCase; }
    void setUpperCase(bool upper);

    // Layout for the current size and font.
    int buttonCount() const;
    int buttonHeight() const;
    QRect buttonRect(int index) const;
    QString caption(int index) const;
    int pressedButton() const { return m_pressed; }

    // The layout rules, for any height and text height.
    static int buttonHeightFor(int textHeight, int clientHeight);
    static int buttonCountFor(int clientHeight, int buttonGap, int borderWidth, int buttonHeight);
    static QStringList captionsFor(int buttonCount, bool upperCase);
    static QChar jumpCharacter(const QString &caption);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void buttonClicked(int index, const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The layout follows the size and font; worked out again whenever asked,
    // since a hidden strip gets no resize events.
    void layoutButtons() const;
    int buttonAt(const QPoint &pos) const;

    int m_buttonGap = 2;
    int m_borderWidth = 0;
    bool m_upperCase = false;
    mutable int m_height = 0; // button height
    mutable int m_count = 2;  // buttons shown
    mutable std::array<QRect, maxButtons> m_rects;
    mutable QStringList m_captions;
    int m_pressed = -1;
    bool m_tracking = false;
    bool m_pressedShown = false;
};

} // namespace al3
