#include "ui/PolicyConfirmDialog.h"

#include "assign/AssignmentEngine.h"
#include "assign/BoundQuery.h"
#include "assign/TransactionRow.h"
#include "base/ErrorMessage.h"
#include "html/HtmlBuilder.h"
#include "html/TemplateProducer.h"
#include "store/CodeLookups.h"
#include "store/Query.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSqlRecord>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace al3 {

namespace {

constexpr int paneHeight = 95;

QTextBrowser *makePane(QWidget *parent)
{
    auto *pane = new QTextBrowser(parent);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setOpenLinks(false);
    pane->setFocusPolicy(Qt::NoFocus);
    pane->setFixedHeight(paneHeight);
    QFont font(QStringLiteral("Calibri"));
    font.setPointSize(9);
    pane->document()->setDefaultFont(font);
    return pane;
}

QString shortDate(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

} // namespace

PolicyConfirmDialog::PolicyConfirmDialog(Connection &connection, const QString &htmlPath, QWidget *parent)
    : QDialog(parent), connection_(connection), htmlPath_(htmlPath)
{
    setWindowTitle(tr("Policy Confirm"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);

    kav_ = makePane(this);
    al3_ = makePane(this);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    QPalette red = problem_->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    problem_->setPalette(red);
    problem_->hide();

    auto *buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    for (QPushButton *b : {ok_, cancel})
        b->setMinimumSize(78, 24);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(kav_);
    layout->addWidget(al3_);
    layout->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 0, 0);
    bottom->addWidget(problem_, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    setFixedSize(575, 247);
}

QString PolicyConfirmDialog::problem() const
{
    return problem_->isHidden() ? QString() : problem_->text();
}

void PolicyConfirmDialog::prepare(int transactionId, int targetId, const QString &command)
{
    const bool newPolicy = command == QLatin1String("NP");
    kav_->setVisible(!newPolicy);
    setFixedSize(575, newPolicy ? 247 - paneHeight : 247);
    problem_->hide();
    ok_->setEnabled(true);

    Query lookup(connection_);
    QSqlQuery q = runBound(connection_,
                           QStringLiteral("select t.*, n.al3_company_name, n.kav_company_name from "
                                          "al3data\\al3transactions t left join naiccodes n on t.naic=n.naic_code "
                                          "where t.transaction_id=?"),
                           {transactionId});
    TransactionRow row;
    if (q.next())
        row = TransactionRow::fromRecord(q.record());
    q.finish();
    al3Values_ = {
        {QStringLiteral("policynumber"), row.policyNumber},
        {QStringLiteral("company"), row.kavCompanyName.trimmed().isEmpty() ? row.al3CompanyName : row.kavCompanyName},
        {QStringLiteral("line"), row.lobCode},
        {QStringLiteral("active"), lookupCodeDescription(lookup, QStringLiteral("CBPUR"), row.transactionType)},
        {QStringLiteral("premium"), QStringLiteral("$") + sqlFloatValue(row.premium)},
        {QStringLiteral("termenddate"), shortDate(row.periodEndDate)}};
    showCard(al3_, al3Values_, QStringLiteral("acordlogo.jpg"));

    kavValues_.clear();
    if (newPolicy)
        return;
    QSqlQuery policy = runBound(connection_, QStringLiteral("select * from cpolicy where id=?"), {targetId});
    const bool found = policy.next();
    const QSqlRecord p = found ? policy.record() : QSqlRecord();
    kavValues_ = {{QStringLiteral("policynumber"), p.value(QStringLiteral("policyno")).toString()},
                  {QStringLiteral("company"), p.value(QStringLiteral("company")).toString()},
                  {QStringLiteral("line"), p.value(QStringLiteral("type")).toString()},
                  {QStringLiteral("active"),
                   p.value(QStringLiteral("active")).toBool() ? tr("Active Policy") : tr("Terminated Policy")},
                  {QStringLiteral("premium"),
                   QStringLiteral("$") + (found && !p.isNull(QStringLiteral("premium"))
                                              ? sqlFloatValue(p.value(QStringLiteral("premium")).toDouble())
                                              : QString())},
                  {QStringLiteral("termenddate"), shortDate(dateFromVariant(p.value(QStringLiteral("periodend"))))}};
    showCard(kav_, kavValues_, QStringLiteral("pelmoralogo.jpg"));
    if (!found) {
        // Deleted or moved meanwhile: nothing to write into.
        problem_->setText(tr("This KAV policy no longer exists (deleted or moved meanwhile)."));
        problem_->show();
        ok_->setEnabled(false);
    } else if (row.policyNumber.trimmed().isEmpty()) {
        problem_->setText(tr("This transaction has no policy number: create a new policy for it instead."));
        problem_->show();
        ok_->setEnabled(false);
    }
}

int PolicyConfirmDialog::initializeComparison(int transactionId, int targetId, const QString &command)
{
    prepare(transactionId, targetId, command);
    return exec();
}

void PolicyConfirmDialog::showCard(QTextBrowser *pane, const QMap<QString, QString> &values, const QString &image)
{
    TemplateProducer producer(
        [this, values, image](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
            if (tag == QLatin1String("imagefile"))
                return buildImageSource(htmlPath_, image);
            if (const auto it = values.find(tag); it != values.end())
                return htmlEscape(*it);
            return std::nullopt;
        });
    producer.setTemplateFile(QDir(htmlPath_).filePath(QStringLiteral("policycompare.html")));
    try {
        pane->setHtml(producer.produce());
    } catch (const std::exception &e) {
        pane->setPlainText(errorMessage(e));
    }
}

} // namespace al3
