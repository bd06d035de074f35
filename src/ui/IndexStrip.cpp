/*
 * Paints a vertical column of index buttons, one "123" button followed by letter groups. The
 * number of buttons depends on the widget's height and font. layoutButtons() recomputes the button
 * height, count, rectangles and captions from the current size, and every query and paint calls it
 * first, so results always match the present geometry. Mouse press, move and release track a
 * single pressed button, and buttonClicked is emitted only when the button is released over the
 * button that was pressed.
 */
#include "ui/IndexStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

namespace al3 {

namespace {

// The first letter of every group, for 2 to 25 letter buttons: a group runs
// from its first letter to the letter before the next group's first.
const char *const groupStarts[] = {
    "AM",
    "AJS",
    "AHNT",
    "AGMRU",
    "AEINRU",
    "AEIMPTW",
    "ADGJMPTW",
    "ADGIKMPTW",
    "ADGIKMPRTW",
    "ACEGIKMPRTW",
    "ACEGIKMPRTWY",
    "ACEGIKMPRTUWY",
    "ACEGIKMNPRSUWY",
    "ACDEGIKMNPRSUWY",
    "ACDEGIKMNPRSTUWY",
    "ACDEGIKMNOPRSTUWY",
    "ABCDEGIKMNOPRSTUWY",
    "ABCDEGIKLMNOPRSTUWY",
    "ABCDEGHIKLMNOPRSTUWY",
    "ABCDEFGHIKLMNOPRSTUWY",
    "ABCDEFGHIJKLMNOPRSTUWY",
    "ABCDEFGHIJKLMNOPRSTUVWY",
    "ABCDEFGHIJKLMNOPRSTUVWYZ",
    "ABCDEFGHIJKLMNOPRSTUVWXYZ",
};

} // namespace

IndexStrip::IndexStrip(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    resize(35, 100);
    layoutButtons();
}

void IndexStrip::setButtonGap(int gap)
{
    // Both gap and border are clamped to 0–16, and an unchanged value skips the relayout and
    // repaint.
    gap = std::clamp(gap, 0, 16);
    if (gap == m_buttonGap)
        return;
    m_buttonGap = gap;
    layoutButtons();
    update();
}

void IndexStrip::setBorderWidth(int width)
{
    width = std::clamp(width, 0, 16);
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    layoutButtons();
    update();
}

void IndexStrip::setUpperCase(bool upper)
{
    if (upper == m_upperCase)
        return;
    m_upperCase = upper;
    layoutButtons();
    update();
}

int IndexStrip::buttonCount() const
{
    layoutButtons();
    return m_count;
}

int IndexStrip::buttonHeight() const
{
    layoutButtons();
    return m_height;
}

QRect IndexStrip::buttonRect(int index) const
{
    layoutButtons();
    // Rectangles exist for every index below maxButtons, including indexes past the current button
    // count.
    return index >= 0 && index < maxButtons ? m_rects[index] : QRect();
}

QString IndexStrip::caption(int index) const
{
    layoutButtons();
    return index >= 0 && index < m_captions.size() ? m_captions[index] : QString();
}

int IndexStrip::buttonHeightFor(int textHeight, int clientHeight)
{
    // One extra pixel is added per full 80 pixels of height, plus one more when the remainder
    // exceeds 70. With a text height of 16: a height of 150 gives 16+1=17, while a height of 151
    // gives 16+2=18.
    const int extra = clientHeight / 80 + (clientHeight % 80 > 70 ? 1 : 0);
    return textHeight + extra;
}

int IndexStrip::buttonCountFor(int clientHeight, int buttonGap, int borderWidth, int buttonHeight)
{
    const int step = buttonGap + buttonHeight;
    // Adding one gap to the height accounts for n buttons having only n−1 gaps between them.
    // Example: height 400, gap 0, border 0, button height 21 gives 400/21=19 before clamping. A
    // zero step cannot divide, so it yields the maximum.
    const int fit = step > 0 ? (clientHeight + buttonGap - 2 * borderWidth) / step : maxButtons;
    return std::clamp(fit, 2, maxButtons);
}

QStringList IndexStrip::captionsFor(int buttonCount, bool upperCase)
{
    // One button always goes to "123", so the letter count is one less than the button count. Two
    // buttons give "123" and "A-Z"; letters==26 gives one button per letter.
    const int letters = std::clamp(buttonCount, 2, maxButtons) - 1;
    QStringList captions{QStringLiteral("123")};
    auto cased = [upperCase](QString text) { return upperCase ? text : text.toLower(); };
    if (letters == 1) {
        captions << cased(QStringLiteral("A-Z"));
    } else if (letters == 26) {
        for (char c = 'A'; c <= 'Z'; ++c)
            captions << cased(QString(QLatin1Char(c)));
    } else {
        const char *starts = groupStarts[letters - 2];
        for (int g = 0; g < letters; ++g) {
            const char first = starts[g];
            // A group ends one letter before the next group's start, and the last group always
            // ends at 'Z'.
            const char last = g + 1 < letters ? char(starts[g + 1] - 1) : 'Z';
            QString text;
            // Up to seven letter groups are shown as a "first-last" range; with more groups, every
            // letter in the group is spelled out.
            if (letters <= 7) {
                text = QStringLiteral("%1-%2").arg(QLatin1Char(first)).arg(QLatin1Char(last));
            } else {
                for (char c = first; c <= last; ++c)
                    text += QLatin1Char(c);
            }
            captions << cased(text);
        }
    }
    return captions;
}

QChar IndexStrip::jumpCharacter(const QString &caption)
{
    return caption.isEmpty() ? QChar() : caption.front().toUpper();
}

QSize IndexStrip::sizeHint() const
{
    return {35, 100};
}
QSize IndexStrip::minimumSizeHint() const
{
    return {20, 40};
}

void IndexStrip::layoutButtons() const
{
    // This is const because it only refreshes mutable cached layout, and it runs before each query
    // so a font or size change is never missed.
    const int clientHeight = height();
    m_height = buttonHeightFor(fontMetrics().height(), clientHeight);
    m_count = buttonCountFor(clientHeight, m_buttonGap, m_borderWidth, m_height);
    const int left = m_borderWidth;
    const int right = width() - m_borderWidth;
    for (int k = 0; k < maxButtons; ++k) {
        const int top = m_borderWidth + k * (m_height + m_buttonGap);
        m_rects[k] = QRect(QPoint(left, top), QPoint(right - 1, top + m_height - 1));
    }
    m_captions = captionsFor(m_count, m_upperCase);
}

int IndexStrip::buttonAt(const QPoint &pos) const
{
    layoutButtons();
    for (int k = 0; k < m_count; ++k)
        if (m_rects[k].contains(pos))
            return k;
    return -1;
}

void IndexStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor background = palette().color(backgroundRole());
    painter.fillRect(rect(), background);
    layoutButtons();
    painter.setFont(font());
    for (int k = 0; k < m_count; ++k) {
        // A pressed button is drawn sunken, with its text shifted one pixel, only while the
        // pointer is still over it.
        const bool down = k == m_pressed && m_pressedShown;
        const QRect r = m_rects[k];
        qDrawShadePanel(&painter, r, palette(), down, 1);
        QRect text = r.adjusted(1, 1, -1, -1);
        if (down)
            text.translate(1, 1);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, m_captions.value(k));
    }
}

void IndexStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
    update();
}

void IndexStrip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layoutButtons();
        update();
    }
}

void IndexStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int k = buttonAt(event->position().toPoint());
    if (k < 0)
        return;
    m_pressed = k;
    m_tracking = true;
    m_pressedShown = true;
    update(m_rects[k]);
}

void IndexStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_tracking || m_pressed < 0)
        return;
    // Dragging off the pressed button raises it, and dragging back presses it again, repainting
    // only that button.
    const bool inside = m_rects[m_pressed].contains(event->position().toPoint());
    if (inside != m_pressedShown) {
        m_pressedShown = inside;
        update(m_rects[m_pressed]);
    }
}

void IndexStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressed < 0)
        return;
    const int k = m_pressed;
    const bool inside = m_rects[k].contains(event->position().toPoint());
    m_pressed = -1;
    m_tracking = false;
    m_pressedShown = false;
    update(m_rects[k]);
    // Releasing outside the pressed button cancels the click.
    if (inside)
        emit buttonClicked(k, caption(k));
}

} // namespace al3
