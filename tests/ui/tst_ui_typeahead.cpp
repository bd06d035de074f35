/*
 * Drives typeAheadSearch key by key against a three-row carrier umbrella table ordered by name.
 * After each press it checks the search text, the caption panel, the row the table sits on, the
 * five-second timer and the not-found label. The same QString, timer and labels are passed on
 * every call, so state carries from one press to the next. clearTypeAhead ends the session by
 * stopping the timer and emptying the caption.
 */
#include "TestDatabase.h"
#include "store/LiveTable.h"
#include "ui/TypeAheadSearch.h"

#include <QLabel>
#include <QTimer>
#include <QtTest>

using namespace al3;

class TestTypeAhead : public QObject {
    Q_OBJECT
private slots:
    void searchesAsTheUserTypes()
    {
        test::TestDatabase db; // the engine chosen for ui tests: the local one
        db.connection().execute("insert into carrierumbrellas (id, kav_umbrella_name, message_address) values "
                                "(1, 'Acme Mutual', 'A1'), (2, 'Baker Group', 'B1'), (3, 'Bakersfield Ins', 'B2')");
        LiveTable table(db.connection(), "carrierumbrellas");
        table.setOrder("kav_umbrella_name");
        table.open();
        QTimer timer;
        QLabel panel, notFound;
        notFound.hide();
        QString search;
        auto press = [&](int key, const QString &text) {
            typeAheadSearch(table, timer, panel, "kav_umbrella_name", key, text, search, notFound);
        };

        press(Qt::Key_B, "b");
        press(Qt::Key_A, "a");
        QCOMPARE(search, QStringLiteral("BA"));
        QCOMPARE(panel.text(), QStringLiteral(" BA"));
        // Both Baker Group and Bakersfield Ins begin with BA; the test expects the first of them
        // in name order, id 2.
        QCOMPARE(table.text("id"), QStringLiteral("2"));
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 5000);

        press(Qt::Key_Slash, "/"); // not a search character
        press(Qt::Key_NumberSign, "#");
        QCOMPARE(search, QStringLiteral("BA"));

        // BAX matches no name, so the not-found label shows; the backspace that follows must hide
        // it and leave the search at BA.
        press(Qt::Key_X, "x");
        QVERIFY(!notFound.isHidden());
        press(Qt::Key_Backspace, QString());
        QVERIFY(notFound.isHidden());
        QCOMPARE(search, QStringLiteral("BA"));

        // Return ends the search: the text empties and the caption keeps only its leading space.
        press(Qt::Key_Return, "\r");
        QCOMPARE(search, QString());
        QCOMPARE(panel.text(), QStringLiteral(" "));

        // Backspace on an empty search changes nothing but the caption.
        press(Qt::Key_Backspace, QString());
        QCOMPARE(search, QString());
        QCOMPARE(panel.text(), QStringLiteral(" "));

        clearTypeAhead(timer, panel, notFound, search);
        QVERIFY(!timer.isActive());
        QCOMPARE(panel.text(), QString());
    }
};

QTEST_MAIN(TestTypeAhead)
#include "tst_ui_typeahead.moc"
