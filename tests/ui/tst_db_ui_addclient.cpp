#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "store/LiveTable.h"
#include "store/RecordHelpers.h"
#include "ui/AddClientDialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace al3;
using namespace al3::test;

class TestAddClientDialog : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    // The dialog marks the box that holds the focus. Taken down with the focus
    // still inside it (on a box, or on OK after it was clicked), the focus
    // leaves while its parts are already gone: it must not react any more.
    void takenDownWithTheFocusInside_data()
    {
        QTest::addColumn<bool>("onOk");
        QTest::newRow("a box of a group") << false;
        QTest::newRow("OK") << true;
    }
    void takenDownWithTheFocusInside()
    {
        QFETCH(bool, onOk);
        TestDatabase db;
        RecordingPrompt prompt;
        for (int round = 0; round < 5; ++round) {
            LiveTable client(db.connection(), QStringLiteral("cinfo"));
            client.setFilter(QStringLiteral("id=-1"));
            QVERIFY(!appendRecord(QStringLiteral("Client"), client, prompt));
            auto dialog = std::make_unique<AddClientDialog>(client, db.connection(), prompt);
            dialog->show();
            QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
            QWidget *focus = dialog->edit(QStringLiteral("lastname"));
            if (onOk)
                for (QPushButton *button : dialog->findChildren<QPushButton *>())
                    if (button->text() == QLatin1String("OK"))
                        focus = button;
            focus->setFocus();
            QTRY_VERIFY(focus->hasFocus());
            dialog.reset();
            QVERIFY(!cancelRecord(QStringLiteral("Client"), client, prompt));
        }
        QVERIFY(prompt.all().isEmpty());
    }
};

QTEST_MAIN(TestAddClientDialog)
#include "tst_db_ui_addclient.moc"
