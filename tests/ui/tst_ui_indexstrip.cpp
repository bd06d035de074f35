/*
 * Tests IndexStrip's static layout and caption rules through data rows, then checks a real
 * widget's geometry and mouse handling. layoutRules feeds each row to buttonHeightFor and then to
 * buttonCountFor. The caption rows and everyGroupingCoversTheAlphabetOnce pin the letter groupings
 * for every button count from 2 up to maxButtons. widgetLaysOutAndClicks checks how a press and a
 * release pair up into one buttonClicked signal.
 */
#include "ui/IndexStrip.h"

#include <QSignalSpy>
#include <QtTest>

using namespace al3;

class TestIndexStrip : public QObject {
    Q_OBJECT
private slots:
    void layoutRules_data()
    {
        QTest::addColumn<int>("clientHeight");
        QTest::addColumn<int>("textHeight");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("count");
        // The counts agree with n buttons and n-1 gaps fitting in the height: 15*17 + 14*2 = 283
        // fits in 287, while 16 buttons would need 16*17 + 15*2 = 302.
        QTest::newRow("287 high, w 14 high") << 287 << 14 << 2 << 0 << 17 << 15;
        // This row and the next differ by one pixel of height and pin where the button height
        // steps from 16 to 17 for 14-pixel text.
        QTest::newRow("remainder over 70 adds one") << 231 << 14 << 2 << 0 << 17 << 12;
        QTest::newRow("remainder of 70 adds none") << 230 << 14 << 2 << 0 << 16 << 12;
        // Even 20 pixels gets two buttons, and the height does not drop below the text height of
        // 14.
        QTest::newRow("too short still two") << 20 << 14 << 2 << 0 << 14 << 2;
        // 39-pixel buttons with no gap would allow 51 in 2000 pixels; the count is capped at 27.
        QTest::newRow("tall strip stops at 27") << 2000 << 14 << 0 << 0 << 39 << 27;
        // A border of 10 at each end leaves 267 of the 287 pixels: 14*17 + 13*2 = 264 fits, but 15
        // buttons (283) do not.
        QTest::newRow("border on both ends") << 287 << 14 << 2 << 10 << 17 << 14;
    }
    void layoutRules()
    {
        QFETCH(int, clientHeight);
        QFETCH(int, textHeight);
        QFETCH(int, gap);
        QFETCH(int, border);
        QFETCH(int, height);
        QFETCH(int, count);
        // The expected height comes from the row, not from the first call, so each rule is checked
        // on its own.
        QCOMPARE(IndexStrip::buttonHeightFor(textHeight, clientHeight), height);
        QCOMPARE(IndexStrip::buttonCountFor(clientHeight, gap, border, height), count);
    }

    void captions_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("joined");
        // Every grouping starts with the 123 button; the rest split the alphabet, as dash ranges
        // in the short lists and as runs of letters in the longer ones, with upper choosing the
        // case.
        QTest::newRow("two") << 2 << true << "123 A-Z";
        QTest::newRow("three, lower") << 3 << false << "123 a-l m-z";
        QTest::newRow("eight") << 8 << true << "123 A-D E-H I-L M-O P-S T-V W-Z";
        QTest::newRow("nine") << 9 << true << "123 ABC DEF GHI JKL MNO PQRS TUV WXYZ";
        QTest::newRow("fifteen") << 15 << true << "123 AB CD EF GH IJ KL M NO PQ R ST UV WX YZ";
        QTest::newRow("twenty-three") << 23 << true << "123 A B C D E F G H I J K L M N O PQ R S T UV WX YZ";
        QTest::newRow("twenty-six") << 26 << true << "123 A B C D E F G H I J K L M N O PQ R S T U V W X Y Z";
        QTest::newRow("twenty-seven") << 27 << false << "123 a b c d e f g h i j k l m n o p q r s t u v w x y z";
    }
    void captions()
    {
        QFETCH(int, buttons);
        QFETCH(bool, upper);
        QFETCH(QString, joined);
        const QStringList list = IndexStrip::captionsFor(buttons, upper);
        QCOMPARE(list.size(), buttons);
        QCOMPARE(list.join(QLatin1Char(' ')), joined);
    }

    void everyGroupingCoversTheAlphabetOnce()
    {
        for (int buttons = 2; buttons <= IndexStrip::maxButtons; ++buttons) {
            const QStringList list = IndexStrip::captionsFor(buttons, true);
            QString letters;
            // Index 0 is the 123 button and is skipped. A three-character caption with a dash in
            // the middle is expanded letter by letter, so A-D adds ABCD. Any other caption is
            // taken as written.
            for (int k = 1; k < list.size(); ++k) {
                const QString &c = list[k];
                if (c.size() == 3 && c[1] == QLatin1Char('-')) {
                    for (QChar ch = c[0]; ch <= c[2]; ch = QChar(ch.unicode() + 1))
                        letters += ch;
                } else {
                    letters += c;
                }
            }
            // The joined letters must give the alphabet exactly once and in order, which catches
            // gaps, overlaps and misordered groups for every count.
            QCOMPARE(letters, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        }
    }

    void widgetLaysOutAndClicks()
    {
        IndexStrip strip;
        strip.setUpperCase(true);
        strip.setButtonGap(40); // limited to 16
        QCOMPARE(strip.buttonGap(), 16);
        strip.setButtonGap(2);
        strip.resize(25, 287);
        // The expected height applies the same rule to the widget's own font, so the check holds
        // whatever font the platform picks.
        const int h = IndexStrip::buttonHeightFor(strip.fontMetrics().height(), 287);
        QCOMPARE(strip.buttonHeight(), h);
        // Button 1 starts one button height plus the 2-pixel gap below the top and spans the full
        // 25-pixel width.
        QCOMPARE(strip.buttonRect(1), QRect(0, h + 2, 25, h));
        QCOMPARE(strip.caption(0), QStringLiteral("123"));
        // jumpCharacter gives a caption's first character in upper case: 123 gives '1', and a
        // lower-case group gives its capital.
        QCOMPARE(IndexStrip::jumpCharacter(strip.caption(0)), QLatin1Char('1'));
        QCOMPARE(IndexStrip::jumpCharacter(QStringLiteral("wxyz")), QLatin1Char('W'));

        strip.show();
        QSignalSpy clicks(&strip, &IndexStrip::buttonClicked);
        const QPoint inFirstLetter = strip.buttonRect(1).center();
        QTest::mousePress(&strip, Qt::LeftButton, {}, inFirstLetter);
        // A press only marks the button. The click is counted on release, which also resets the
        // pressed index to -1.
        QCOMPARE(strip.pressedButton(), 1);
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, inFirstLetter);
        QCOMPARE(strip.pressedButton(), -1);
        QCOMPARE(clicks.size(), 1);
        // The signal carries the button index and then its caption.
        QCOMPARE(clicks[0][0].toInt(), 1);
        QCOMPARE(clicks[0][1].toString(), strip.caption(1));

        // Released outside the pressed button: no click.
        QTest::mousePress(&strip, Qt::LeftButton, {}, inFirstLetter);
        // Press and release must land on the same button; releasing over button 3 emits nothing.
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, strip.buttonRect(3).center());
        QCOMPARE(clicks.size(), 1);
        // Other mouse buttons do nothing.
        QTest::mouseClick(&strip, Qt::RightButton, {}, inFirstLetter);
        QCOMPARE(clicks.size(), 1);
    }
};

QTEST_MAIN(TestIndexStrip)
#include "tst_ui_indexstrip.moc"
